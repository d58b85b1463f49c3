/*
 * Turns one suggestion's row state, read from the model, into one of three trailing widgets (a
 * quiet button, a spinner or a status badge) and sends a button click back to the model or to the
 * caller's confirmFree. rowButtonTitle gives the button text, and an empty title is also how
 * showState decides that no button shows. showState reads the state again on each model signal,
 * caches it in state_ and sets which of the three widgets is visible. clicked dispatches on that
 * cached state, so a click acts on the state last shown.
 */
#include "ZephaltUI/FindSpace/RowButton.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/FindSpace/FindSpaceText.h"

namespace zephalt {

namespace {

// Merges the lambdas into one visitor so std::visit picks the lambda for each RowState
// alternative; both visits here give every alternative its own lambda.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

// Checking, Uploading and DriveNotConnected return an empty title, and that emptiness is what
// hides the button and leaves room for the spinner or badge; Free with bytes b gives
// FindSpaceText::freeBytes(b).
QString rowButtonTitle(const FindSpaceModel::RowState& state) {
  using M = FindSpaceModel;
  return std::visit(
      Overloaded{
          [](const M::BackUpNewFiles& s) { return QString::fromStdString(FindSpaceText::backUpNewFiles(s.count)); },
          [](const M::Free& s) { return QString::fromStdString(FindSpaceText::freeBytes(s.bytes)); },
          [](const M::Checking&) { return QString(); },
          [](const M::BackUp&) { return QStringLiteral("Back up"); },
          [](const M::Uploading&) { return QString(); },
          [](const M::ExportFirst&) { return QStringLiteral("Export first"); },
          [](const M::DriveNotConnected&) { return QString(); },
      },
      state);
}

RowButton::RowButton(FindSpaceModel& model, SpaceSuggestion suggestion,
                     std::function<void(const SpaceSuggestion&)> confirmFree, QWidget* parent)
    : QWidget(parent),
      model_(model),
      suggestion_(std::move(suggestion)),
      confirmFree_(std::move(confirmFree)),
      state_(model_.rowState(suggestion_)) {
  setMinimumWidth(minimumWidth);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The leading stretch pushes whichever widget is visible against the right edge.
  layout->addStretch();
  button_ = new QPushButton;
  QuietButtonStyle::apply(button_, zpPrimary);
  // Without this the button could become the dialog's default when focused, and Return in an
  // enclosing dialog would press it.
  button_->setAutoDefault(false);
  connect(button_, &QPushButton::clicked, this, &RowButton::clicked);
  spinner_ = new BusySpinner;
  // Created empty; showState gives it text, symbol and colour only for the two badge states.
  badge_ = new StatusBadge(QString(), QString(), zpPrimary);
  badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  // All three widgets are added once; later state changes only toggle their visibility.
  for (QWidget* part : {static_cast<QWidget*>(button_), static_cast<QWidget*>(spinner_), static_cast<QWidget*>(badge_)})
    layout->addWidget(part, 0, Qt::AlignVCenter | Qt::AlignRight);
  // A row state depends on the suggestions as well as on the row states, so both signals make it
  // read the state again.
  connect(&model_, &FindSpaceModel::rowStatesChanged, this, &RowButton::showState);
  connect(&model_, &FindSpaceModel::suggestionsChanged, this, &RowButton::showState);
  // state_ is already set in the initializer list, but the widgets' visibility and texts are only
  // set here.
  showState();
}

// isVisibleTo(this) checks visibility relative to this widget, so the answer is right even before
// the RowButton itself is shown.
QPushButton* RowButton::button() const { return button_->isVisibleTo(this) ? button_ : nullptr; }

QString RowButton::badgeText() const { return badge_->isVisibleTo(this) ? badge_->text() : QString(); }

bool RowButton::isSpinning() const { return spinner_->isVisibleTo(this); }

void RowButton::showState() {
  using M = FindSpaceModel;
  state_ = model_.rowState(suggestion_);
  const QString title = rowButtonTitle(state_);
  button_->setVisible(!title.isEmpty());
  if (!title.isEmpty()) {
    button_->setText(title);
    button_->setAccessibleName(title);
  }
  spinner_->setVisible(std::holds_alternative<M::Checking>(state_));
  // Only these two states set the badge; in other states it keeps its old text but is hidden
  // below.
  if (std::holds_alternative<M::Uploading>(state_)) {
    badge_->setStatus(QStringLiteral("Uploading\u2026"), QStringLiteral("arrow.up.circle"), zpPrimary);
  } else if (std::holds_alternative<M::DriveNotConnected>(state_)) {
    badge_->setStatus(QStringLiteral("Drive not connected"), QStringLiteral("externaldrive.badge.xmark"), zpWarning);
  }
  badge_->setVisible(std::holds_alternative<M::Uploading>(state_) ||
                     std::holds_alternative<M::DriveNotConnected>(state_));
}

// Acts on state_ as last shown, not on a fresh model read. Free goes to confirmFree_ (nothing
// happens if it is empty); the three back-up states all call model_.backUp. The empty lambdas
// cover states whose button is hidden.
void RowButton::clicked() {
  using M = FindSpaceModel;
  std::visit(Overloaded{
                 [this](const M::Free&) {
                   if (confirmFree_) confirmFree_(suggestion_);
                 },
                 [this](const M::BackUpNewFiles&) { model_.backUp(suggestion_); },
                 [this](const M::BackUp&) { model_.backUp(suggestion_); },
                 [this](const M::ExportFirst&) { model_.backUp(suggestion_); },
                 [](const M::Checking&) {},
                 [](const M::Uploading&) {},
                 [](const M::DriveNotConnected&) {},
             },
             state_);
}

}  // namespace zephalt

#include "ZephaltUI/FindSpace/MoveToTrashSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/FindSpace/FindSpaceText.h"

namespace zephalt {

std::int64_t trashAmount(const std::map<std::string, FindSpaceModel::RowState>& states, const std::string& path) {
  const auto found = states.find(path);
  if (found == states.end()) return 0;
  if (const auto* free = std::get_if<FindSpaceModel::Free>(&found->second)) return free->bytes;
  return 0;
}

MoveToTrashSheet::MoveToTrashSheet(FindSpaceModel& model, SpaceSuggestion suggestion, std::function<void()> cancel,
                                   std::function<void()> move, QWidget* parent)
    : QDialog(parent),
      model_(model),
      suggestion_(std::move(suggestion)),
      cancelAction_(std::move(cancel)),
      moveAction_(std::move(move)) {
  setWindowTitle("Move to Trash?");
  setWindowModality(Qt::WindowModal);
  setFixedWidth(sheetWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(spacing);
  layout->addWidget(new BrandText("Move to Trash?", ZPFont::heading(), zpText));
  question_ = new Help(QString());
  layout->addWidget(question_);
  amazon_ = new Help("Photos sent to Amazon Photos stay on this computer.");
  amazon_->setVisible(model_.amazonPathwayOn());
  layout->addWidget(amazon_);

  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch();
  cancel_ = new QPushButton("Cancel");
  QuietButtonStyle::apply(cancel_, zpPrimary);
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &MoveToTrashSheet::reject);
  move_ = new QPushButton("Move to Trash");
  PrimaryButtonStyle::apply(move_);
  move_->setDefault(true);
  connect(move_, &QPushButton::clicked, this, [this] { moveAction_(); });
  row->addWidget(cancel_);
  row->addWidget(move_);
  layout->addWidget(buttons);
  ReturnKey::install(this, [this] { return move_; });

  connect(&model_, &FindSpaceModel::rowStatesChanged, this, &MoveToTrashSheet::showAmount);
  showAmount();
  fitHeight();
}

QString MoveToTrashSheet::question() const { return question_->text(); }

bool MoveToTrashSheet::showsAmazonLine() const { return amazon_->isVisibleTo(this); }

void MoveToTrashSheet::showAmount() {
  question_->setText(QString::fromStdString(
      FindSpaceText::trashQuestion(trashAmount(model_.rowStates(), suggestion_.path), suggestion_.path)));
}

void MoveToTrashSheet::reject() { cancelAction_(); }

void MoveToTrashSheet::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

bool MoveToTrashSheet::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::LayoutRequest) fitHeight();
  return handled;
}

void MoveToTrashSheet::fitHeight() {
  // A window's height does not follow its layout's height for width, so the sheet sets it.
  const int height = layout()->totalHeightForWidth(sheetWidth);
  if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

}  // namespace zephalt

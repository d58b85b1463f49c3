#include "ZephaltUI/Wizard/WizardView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandScrollBars.h"
#include "ZephaltUI/Brand/Layouts.h"
#include "ZephaltUI/Brand/PrimaryButtonStyle.h"
#include "ZephaltUI/Brand/QuietButtonStyle.h"
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Wizard/AmazonSetupStep.h"
#include "ZephaltUI/Wizard/CreateAccountStep.h"
#include "ZephaltUI/Wizard/DoneStep.h"
#include "ZephaltUI/Wizard/PhotosChoiceStep.h"
#include "ZephaltUI/Wizard/SetupProgressStep.h"
#include "ZephaltUI/Wizard/SignInStep.h"
#include "ZephaltUI/Wizard/StepDots.h"
#include "ZephaltUI/Wizard/WelcomeStep.h"

namespace zephalt {
namespace {

/// A plain area in one brand colour: the divider and the button bar's ground.
class Fill : public QWidget {
 public:
  explicit Fill(BrandColor color) : color_(color) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_.current()); }

 private:
  BrandColor color_;
};

QPushButton* barButton(const QString& title) {
  auto* button = new QPushButton(title);
  // Inside a dialog Qt would move the default mark to the button that has the focus; ReturnKey
  // decides what Return presses.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

WizardView::WizardView(WizardModel& model, std::function<void()> onFinish, std::function<void()> onCancel,
                       OpenURL openURL, QWidget* parent)
    : QWidget(parent),
      model_(&model),
      onFinish_(std::move(onFinish)),
      onCancel_(std::move(onCancel)),
      openURL_(std::move(openURL)) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addWidget(makeDots());
  stack->addWidget(makeContentArea(), 1);
  auto* divider = new Fill(zpBorder);
  divider->setFixedHeight(1);
  stack->addWidget(divider);
  stack->addWidget(makeButtonBar());
  installKeys();

  showStep();
  refresh();
  connect(&model, &WizardModel::stepChanged, this, &WizardView::showStep);
  connect(&model, &WizardModel::changed, this, &WizardView::refresh);
  connect(&model, &QObject::destroyed, this, &WizardView::modelGone);
}

QString WizardView::continueTitle(Step step, Mode mode) {
  switch (step) {
    case Step::welcome:
      return QStringLiteral("Get started");
    case Step::createAccount:
      return QStringLiteral("I've made my account");
    case Step::done:
      switch (mode) {
        case Mode::amazonOnly:
          return QStringLiteral("Turn on Amazon Photos");
        case Mode::full:
          return QStringLiteral("Start using Zephalt");
      }
      break;
    case Step::signIn:
    case Step::setup:
    case Step::photosChoice:
    case Step::amazonSetup:
      break;
  }
  return QStringLiteral("Continue");
}

QWidget* WizardView::makeDots() {
  auto* area = new QWidget;
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, spaceAboveDots, 0, 0);
  dots_ = new StepDots(model_->visibleSteps(), model_->step());
  layout->addWidget(dots_);
  return area;
}

QWidget* WizardView::makeContentArea() {
  // The page's column: at most 560 wide plus its insets, centred by the stretches either side.
  auto* column = new QWidget;
  column->setMaximumWidth(columnWidth + 2 * columnSideInset);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  stepSlot_ = new QVBoxLayout(column);
  stepSlot_->setContentsMargins(columnSideInset, columnVerticalInset, columnSideInset, columnVerticalInset);
  stepSlot_->setSpacing(0);
  stepSlot_->addStretch(1);

  auto* page = new QWidget;
  auto* centring = row(page, 0);
  centring->addStretch(1);
  centring->addWidget(column, 1000);
  centring->addStretch(1);

  // The window's own background shows through.
  scroll_ = makeVerticalScrollArea(page);
  return scroll_;
}

QWidget* WizardView::makeButtonBar() {
  auto* bar = new Fill(zpSurface);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(barSideInset, barVerticalInset, barSideInset, barVerticalInset);
  row->setSpacing(barSpacing);
  if (onCancel_) {
    cancel_ = barButton(QStringLiteral("Cancel"));
    QuietButtonStyle::apply(cancel_, zpPrimary);
    connect(cancel_, &QPushButton::clicked, this, &WizardView::cancelPressed);
    row->addWidget(cancel_);
  }
  back_ = barButton(QStringLiteral("Back"));
  QuietButtonStyle::apply(back_, zpPrimary);
  connect(back_, &QPushButton::clicked, this, [this] {
    if (model_) model_->back();
  });
  row->addWidget(back_);
  row->addStretch(1);
  continue_ = barButton(continueTitle(model_->step(), model_->mode()));
  PrimaryButtonStyle::apply(continue_);
  connect(continue_, &QPushButton::clicked, this, &WizardView::continuePressed);
  row->addWidget(continue_);
  return bar;
}

void WizardView::installKeys() {
  ReturnKey::install(this, [this] { return continue_; });
  if (onCancel_) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &WizardView::cancelPressed);
  }
}

QWidget* WizardView::makeStepView(Step step) {
  WizardModel& model = *model_;
  switch (step) {
    case Step::welcome:
      return new WelcomeStep;
    case Step::createAccount:
      return new CreateAccountStep(openURL_);
    case Step::signIn:
      return new SignInStep(model);
    case Step::setup:
      return new SetupProgressStep(model);
    case Step::photosChoice:
      return new PhotosChoiceStep(model);
    case Step::amazonSetup:
      return new AmazonSetupStep(model, openURL_);
    case Step::done:
      return new DoneStep(model.mode());
  }
  return new QWidget;
}

void WizardView::showStep() {
  if (!model_) return;
  const bool focusInPage = stepView_ != nullptr && stepView_->isAncestorOf(window()->focusWidget());
  // The old page goes at once, so nothing it started from the event loop (the setup page's
  // automatic start) can run after it was left.
  delete stepView_;
  stepView_ = makeStepView(model_->step());
  stepSlot_->insertWidget(0, stepView_);
  // A layout shows a new child only from the event loop; the page is there at once instead.
  if (isVisible()) stepView_->show();
  scroll_->verticalScrollBar()->setValue(0);
  // The focus went with its page, which would leave the window none: Return would reach no button.
  if (focusInPage) focusFirstControl();
}

void WizardView::focusFirstControl() {
  // A page's widgets follow it in the focus chain, as they were made after it.
  for (QWidget* widget = stepView_->nextInFocusChain(); stepView_->isAncestorOf(widget);
       widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && widget->isVisible())
      return widget->setFocus(Qt::OtherFocusReason);
  }
  continue_->setFocus(Qt::OtherFocusReason);
}

void WizardView::refresh() {
  if (!model_) return;
  dots_->set(model_->visibleSteps(), model_->step());
  back_->setVisible(model_->canGoBack());
  continue_->setText(continueTitle(model_->step(), model_->mode()));
  continue_->setEnabled(model_->canContinue() && !finished_);
}

void WizardView::continuePressed() {
  if (!model_ || finished_) return;
  if (model_->step() != Step::done) return model_->next();
  finished_ = true;
  continue_->setEnabled(false);
  model_->finish();
  // The host may destroy this view in the callback: it runs from a copy, and nothing after it
  // touches the view.
  const auto finish = onFinish_;
  if (finish) finish();
}

void WizardView::cancelPressed() {
  const auto cancel = onCancel_;
  if (cancel) cancel();
}

void WizardView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), zpBackground.current()); }

void WizardView::modelGone() {
  delete stepView_;
  stepView_ = nullptr;
  back_->hide();
  continue_->setEnabled(false);
  if (cancel_) cancel_->setEnabled(false);
}

}  // namespace zephalt

#include "ZephaltUI/Wizard/WizardDialog.h"

#include <QPointer>
#include <QVBoxLayout>

#include "ZephaltUI/Wizard/WizardView.h"

namespace zephalt {

WizardDialog::WizardDialog(WizardModel& model, std::function<void()> onFinish, std::function<void()> onCancel,
                           QWidget* parent, OpenURL openURL)
    : QDialog(parent),
      onFinish_(std::move(onFinish)),
      onCancel_(std::move(onCancel)),
      view_(new WizardView(
          model, [this] { finished(); }, [this] { cancelled(); }, std::move(openURL))) {
  setWindowModality(Qt::WindowModal);
  setFixedSize(width, height);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

WizardDialog* WizardDialog::open(WizardModel& model, std::function<void()> onFinish, std::function<void()> onCancel,
                                 QWidget* parent, OpenURL openURL) {
  auto* dialog = new WizardDialog(model, std::move(onFinish), std::move(onCancel), parent, std::move(openURL));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->QDialog::open();
  return dialog;
}

void WizardDialog::finished() {
  if (ended_) return;
  ended_ = true;
  // Run from copies, so a callback that drops the last reference to anything here stays safe.
  const QPointer<WizardDialog> self(this);
  const auto finish = onFinish_;
  if (finish) finish();
  if (self) accept();
}

void WizardDialog::cancelled() {
  if (ended_) return;
  ended_ = true;
  const QPointer<WizardDialog> self(this);
  const auto cancel = onCancel_;
  if (cancel) cancel();
  if (self) QDialog::reject();
}

void WizardDialog::reject() {
  if (ended_) return QDialog::reject();
  cancelled();
}

}  // namespace zephalt

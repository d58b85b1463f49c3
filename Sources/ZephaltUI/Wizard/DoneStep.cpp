#include "ZephaltUI/Wizard/DoneStep.h"

#include <QVBoxLayout>

#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Wizard/StepHeader.h"

namespace zephalt {
namespace {

StepHeader* headerFor(WizardModel::Mode mode) {
  switch (mode) {
    case WizardModel::Mode::amazonOnly:
      return new StepHeader(QStringLiteral("Amazon Photos is ready"),
                            QStringLiteral("From now on, photos in folders you drag in go to Amazon Photos. Videos "
                                           "and other files still go to cold storage."));
    case WizardModel::Mode::full:
      break;
  }
  return new StepHeader(QStringLiteral("You're all set"),
                        QStringLiteral("Drag a folder onto Zephalt to see what it would cost to store. Nothing "
                                       "uploads until you say so."));
}

}  // namespace

DoneStep::DoneStep(WizardModel::Mode mode, QWidget* parent) : QWidget(parent), header_(headerFor(mode)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SymbolView(QStringLiteral("checkmark.seal.fill"), ZPFont::system(sealSize), zpSuccess), 0,
                    Qt::AlignLeft);
  column->addSpacing(spaceBelowSeal);
  column->addWidget(header_);
}

}  // namespace zephalt

#include "ZephaltUI/Wizard/StepHeader.h"

#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

StepHeader::StepHeader(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent),
      title_(new BrandText(title, ZPFont::title(), zpText)),
      text_(new BrandText(text, ZPFont::system(14), zpTextSecondary)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, spaceBelow);
  column->setSpacing(spacing);
  column->addWidget(title_);
  column->addWidget(text_);
}

QString StepHeader::title() const { return title_->text(); }
QString StepHeader::text() const { return text_->text(); }

void StepHeader::removeSpaceBelow() { layout()->setContentsMargins(0, 0, 0, 0); }

}  // namespace zephalt

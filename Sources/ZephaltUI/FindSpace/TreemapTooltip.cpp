#include "ZephaltUI/FindSpace/TreemapTooltip.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {
namespace {

constexpr int padding = 8;
constexpr int lineSpacing = 2;
constexpr qreal cornerRadius = 8;

}  // namespace

TreemapTooltip::TreemapTooltip(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  column_->setContentsMargins(padding, padding, padding, padding);
  column_->setSpacing(lineSpacing);
  column_->setSizeConstraint(QLayout::SetFixedSize);
}

void TreemapTooltip::setLines(const QString& title, const QStringList& details) {
  if (title == title_ && details == details_ && column_->count() > 0) return;
  title_ = title;
  details_ = details;
  while (QLayoutItem* item = column_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  column_->addWidget(new BrandText(title, ZPFont::system(12, QFont::DemiBold), zpText, TextFlow::oneLine));
  for (const QString& line : details)
    column_->addWidget(new BrandText(line, ZPFont::caption(), zpText, TextFlow::oneLine));
  column_->activate();
  adjustSize();
}

void TreemapTooltip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  drawCardShape(painter, QRectF(rect()), cornerRadius, zpSurface.current(), zpBorder.current(), 1);
}

}  // namespace zephalt

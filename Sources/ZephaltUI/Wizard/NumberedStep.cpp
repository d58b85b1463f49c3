#include "ZephaltUI/Wizard/NumberedStep.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {
namespace {

/// The number on its disc.
class NumberDisc : public QWidget {
 public:
  explicit NumberDisc(long long n) : label_(QString::asprintf("%lld", n)) {
    setFixedSize(NumberedStep::discSize, NumberedStep::discSize);
    setFont(ZPFont::system(12, QFont::Bold, FontDesign::rounded));
    setAccessibleName(label_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(zpPrimary.current());
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(zpOnPrimary.current());
    painter.drawText(rect(), Qt::AlignCenter, label_);
  }

 private:
  QString label_;
};

}  // namespace

NumberedStep::NumberedStep(long long n, const QString& text, const std::vector<QWidget*>& accessories, QWidget* parent)
    : QWidget(parent), n_(n), text_(new BrandText(text, ZPFont::system(13.5), zpText)) {
  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(lineSpacing);
  lines->addWidget(text_);
  // Wrapping text takes the column's width; anything else (a button, a row) its own width.
  for (QWidget* accessory : accessories)
    lines->addWidget(accessory, 0, accessory->hasHeightForWidth() ? Qt::Alignment() : Qt::AlignLeft);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  row->addWidget(new NumberDisc(n), 0, Qt::AlignTop);
  row->addLayout(lines, 1);
}

QString NumberedStep::text() const { return text_->text(); }

}  // namespace zephalt

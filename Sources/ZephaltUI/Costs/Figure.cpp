/*
 * Builds one large figure for the costs page: a value text above a label text, stacked with
 * `spacing` between them and no margins, then wrapped in a card filled zpPrimarySoft. `value()`
 * and `label()` read the texts back from the two BrandText children.
 */
#include "ZephaltUI/Costs/Figure.h"

#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

Figure::Figure(const QString& value, const QString& label, QWidget* parent)
    : QWidget(parent),
      value_(new BrandText(value, ZPFont::system(valueSize, QFont::DemiBold, FontDesign::rounded), zpPrimary,
                           TextFlow::figure)),
      label_(new BrandText(label, ZPFont::body(), zpText)) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  column->addWidget(value_);
  column->addWidget(label_);
  // With zero outer margins the card fills the whole widget.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card(content, zpPrimarySoft));
  // Lets the figure take all the width its layout offers while keeping its preferred height.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString Figure::value() const { return value_->text(); }
QString Figure::label() const { return label_->text(); }

}  // namespace zephalt

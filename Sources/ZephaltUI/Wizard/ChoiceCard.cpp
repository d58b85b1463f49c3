#include "ZephaltUI/Wizard/ChoiceCard.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandPainting.h"
#include "ZephaltUI/Brand/FocusRing.h"
#include "ZephaltUI/Brand/Help.h"
#include "ZephaltUI/Brand/ReturnKey.h"
#include "ZephaltUI/Brand/SymbolLabel.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {
namespace {

QString markSymbol(bool selected) {
  return selected ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
}
BrandColor markColor(bool selected) { return selected ? zpPrimary : zpTextSecondary; }

}  // namespace

ChoiceCard::ChoiceCard(bool selected, const QString& symbol, const QString& title, const QString& text,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      selected_(selected),
      mark_(new SymbolView(markSymbol(selected), ZPFont::system(16), markColor(selected))) {
  setText(title);  // for accessibility; the card paints its own label
  setAccessibleDescription(text);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  auto* words = new QVBoxLayout;
  words->setSpacing(textSpacing);
  words->addWidget(new SymbolLabel(symbol, title, ZPFont::heading(), zpText));
  words->addWidget(new Help(text));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(padding, padding, padding, padding);
  row->setSpacing(markSpacing);
  row->addWidget(mark_, 0, Qt::AlignTop);
  row->addLayout(words, 1);

  // The parts only draw: every click lands on the card itself.
  for (QWidget* part : findChildren<QWidget*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (action) connect(this, &QAbstractButton::clicked, this, std::move(action));
  FocusRing::attach(this, cornerRadius);
  // A choice, as a radio button is: Return on it goes to its sheet's default button.
  ReturnKey::leaveToDefault(this);
}

void ChoiceCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  mark_->setSymbol(markSymbol(selected));
  mark_->setColor(markColor(selected));
  update();
}

void ChoiceCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (selected_)
    drawCardShape(painter, rect(), cornerRadius, zpPrimarySoft.current(), zpPrimary.current(), 1.5);
  else
    drawCardShape(painter, rect(), cornerRadius, zpSurface.current(), zpBorder.current(), 1);
}

}  // namespace zephalt

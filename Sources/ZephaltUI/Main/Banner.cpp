/*
 * Builds a message card of symbol, wrapping text and dismiss button, and passes the button's click
 * on to the given callback.
 */
#include "ZephaltUI/Main/Banner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/PlainButton.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"

namespace zephalt {

Banner::Banner(const QString& text, const QString& symbol, BrandColor color, std::function<void()> onClose,
               QWidget* parent)
    : QWidget(parent),
      text_(new BrandText(text, ZPFont::body(), zpText)),
      close_(new PlainButton("xmark", {}, ZPFont::body(), zpTextSecondary)) {
  close_->setAccessibleName("Dismiss");
  close_->setToolTip("Dismiss");
  // The callback is moved into the handler; an empty function makes the click do nothing.
  connect(close_, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
    if (onClose) onClose();
  });
  // The row goes inside a card, and the outer layout has no margins, so the card fills the whole
  // banner.
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  // Top alignment keeps the symbol and the button on the text's first line when the text wraps.
  row->addWidget(new SymbolView(symbol, ZPFont::body(), color), 0, Qt::AlignTop);
  row->addWidget(text_, 1);
  row->addWidget(close_, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card(content, zpSurface));
}

QString Banner::text() const { return text_->text(); }

}  // namespace zephalt

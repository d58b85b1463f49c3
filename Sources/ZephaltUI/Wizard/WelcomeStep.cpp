#include "ZephaltUI/Wizard/WelcomeStep.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ZephaltUI/Brand/AppMark.h"
#include "ZephaltUI/Brand/BrandText.h"
#include "ZephaltUI/Brand/CardModifier.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Brand/ZPFont.h"
#include "ZephaltUI/Wizard/StepHeader.h"

namespace zephalt {
namespace {

constexpr int pointSymbolWidth = 18;
constexpr int pointSpacing = 10;

/// The mark with its square on the leading edge and the top, like the text below it: the widget's
/// margin for the shadow sticks out past the slot's left and top edges (cut off there, where the
/// shadow, cast downwards, is faintest), and the margin below counts towards the space under it.
QWidget* markAtLeadingEdge() {
  const int margin = AppMark::shadowMargin;
  auto* mark = new AppMark(WelcomeStep::markSize);
  auto* slot = new QWidget;
  slot->setFixedSize(mark->width() - margin, mark->height() - margin);
  mark->setParent(slot);
  mark->move(-margin, -margin);
  return slot;
}

QWidget* pointsCard() {
  auto* points = new QWidget;
  auto* column = new QVBoxLayout(points);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(WelcomeStep::pointSpacing);
  column->addWidget(makePoint(QStringLiteral("person.crop.circle"),
                              QStringLiteral("Your files go into your own storage account. Nobody else can see them, "
                                             "including the people who made this app.")));
  column->addWidget(makePoint(QStringLiteral("dollarsign.circle"),
                              QStringLiteral("You always see the price before anything costs money.")));
  column->addWidget(
      makePoint(QStringLiteral("tray.and.arrow.up"),
                QStringLiteral("Drag a folder in, check the price, and Zephalt packs and uploads it for you.")));
  return card(points, zpSurface);
}

}  // namespace

QWidget* makePoint(const QString& symbol, const QString& text) {
  const QFont font = ZPFont::system(13.5);
  auto* point = new QWidget;
  auto* row = new QHBoxLayout(point);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(pointSpacing);
  auto* image = new SymbolView(symbol, font, zpPrimary);
  image->setFixedWidth(pointSymbolWidth);
  row->addWidget(image, 0, Qt::AlignTop);
  row->addWidget(new BrandText(text, font, zpText), 1);
  return point;
}

WelcomeStep::WelcomeStep(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(markAtLeadingEdge());
  column->addSpacing(spaceBelowMark - AppMark::shadowMargin);
  column->addWidget(new StepHeader(QStringLiteral("Welcome to Zephalt"),
                                   QStringLiteral("Zephalt keeps files you rarely open safe in Amazon's cold storage, "
                                                  "for about $1 per terabyte each month. Setup takes about 15 "
                                                  "minutes.")));
  column->addWidget(pointsCard());
}

}  // namespace zephalt

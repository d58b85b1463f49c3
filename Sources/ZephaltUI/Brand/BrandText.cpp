#include "ZephaltUI/Brand/BrandText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace zephalt {
namespace {

constexpr int longestMinimumInAverageCharacters = 12;

QTextOption wrappingOption() {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  return option;
}

// Lays `layout` out in lines of `width`; returns the number of lines.
int layOut(QTextLayout& layout, qreal width, qreal lineSpacing) {
  layout.setTextOption(wrappingOption());
  layout.beginLayout();
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, lines * lineSpacing));
    ++lines;
  }
  layout.endLayout();
  return std::max(lines, 1);
}

// QTextLayout breaks lines only at the Unicode line separator.
QString layoutText(const QString& text) {
  QString result = text;
  return result.replace(u'\n', QChar::LineSeparator);
}

bool isFigureDigit(QChar c) { return c >= u'0' && c <= u'9'; }

qreal digitCell(const QFontMetricsF& metrics) {
  qreal widest = 0;
  for (char16_t d = u'0'; d <= u'9'; ++d) widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
  return widest;
}

// Calls draw(run, x, isDigit) for each run of the text: single digits and stretches of other characters.
template <typename Draw>
qreal forEachFigureRun(const QString& text, const QFontMetricsF& metrics, Draw draw) {
  const qreal cell = digitCell(metrics);
  qreal x = 0;
  for (qsizetype i = 0; i < text.size();) {
    if (isFigureDigit(text[i])) {
      draw(text.mid(i, 1), x + (cell - metrics.horizontalAdvance(text[i])) / 2);
      x += cell;
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && !isFigureDigit(text[end])) ++end;
    const QString run = text.mid(i, end - i);
    draw(run, x);
    x += metrics.horizontalAdvance(run);
    i = end;
  }
  return x;
}

}  // namespace

BrandText::BrandText(const QString& text, const QFont& font, BrandColor color, TextFlow flow, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), flow_(flow) {
  setFont(font);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(flow == TextFlow::wrap);
  setSizePolicy(policy);
  setAccessibleName(text);
}

void BrandText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text);
  textChanged();
}

void BrandText::setColor(BrandColor color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void BrandText::textChanged() {
  cachedWidth_ = -1;
  updateGeometry();
  update();
}

void BrandText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) cachedWidth_ = -1;
  QWidget::changeEvent(event);
}

qreal BrandText::figureWidth(const QString& text, const QFont& font) {
  return forEachFigureRun(text, QFontMetricsF(font), [](const QString&, qreal) {});
}

void BrandText::drawFigure(QPainter& painter, QPointF baseline, const QString& text, const QFont& font) {
  painter.setFont(font);
  forEachFigureRun(text, QFontMetricsF(font), [&](const QString& run, qreal x) {
    painter.drawText(QPointF(baseline.x() + x, baseline.y()), run);
  });
}

qreal BrandText::naturalWidth() const {
  if (flow_ == TextFlow::figure) return figureWidth(text_, font());
  const QFontMetricsF metrics(font());
  qreal widest = 0;
  for (const QString& line : text_.split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

int BrandText::lineCount(qreal width) const {
  if (flow_ != TextFlow::wrap) return 1;
  QTextLayout layout(layoutText(text_), font());
  return layOut(layout, width, QFontMetricsF(font()).lineSpacing());
}

QSize BrandText::sizeHint() const {
  const qreal natural = naturalWidth();
  const qreal lines = flow_ == TextFlow::wrap ? lineCount(natural + 1) : 1;
  return QSize(qCeil(natural), qCeil(lines * QFontMetricsF(font()).lineSpacing()));
}

QSize BrandText::minimumSizeHint() const {
  const QFontMetricsF metrics(font());
  const int oneLine = qCeil(metrics.lineSpacing());
  if (flow_ != TextFlow::wrap) return QSize(qCeil(std::min(naturalWidth(), metrics.horizontalAdvance(u'…'))), oneLine);
  // Compiled once: layouts ask for the minimum size again and again.
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  qreal longestWord = 0;
  for (const QString& word : text_.split(whitespace, Qt::SkipEmptyParts))
    longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
  const qreal cap = metrics.averageCharWidth() * longestMinimumInAverageCharacters;
  return QSize(qCeil(std::min(longestWord, cap)), oneLine);
}

bool BrandText::hasHeightForWidth() const { return flow_ == TextFlow::wrap; }

int BrandText::heightForWidth(int width) const {
  if (flow_ != TextFlow::wrap) return sizeHint().height();
  if (width != cachedWidth_) {
    cachedHeight_ = qCeil(lineCount(width) * QFontMetricsF(font()).lineSpacing());
    cachedWidth_ = width;
  }
  return cachedHeight_;
}

void BrandText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_.current());
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  switch (flow_) {
    case TextFlow::wrap: {
      QTextLayout layout(layoutText(text_), font());
      layOut(layout, width(), metrics.lineSpacing());
      layout.draw(&painter, QPointF(0, 0));
      break;
    }
    case TextFlow::oneLine:
      painter.drawText(QPointF(0, metrics.ascent()), metrics.elidedText(text_, Qt::ElideRight, width()));
      break;
    case TextFlow::oneLineMiddle:
      painter.drawText(QPointF(0, metrics.ascent()), metrics.elidedText(text_, Qt::ElideMiddle, width()));
      break;
    case TextFlow::figure:
      forEachFigureRun(text_, metrics,
                       [&](const QString& run, qreal x) { painter.drawText(QPointF(x, metrics.ascent()), run); });
      break;
  }
}

}  // namespace zephalt

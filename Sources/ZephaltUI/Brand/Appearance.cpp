#include "ZephaltUI/Brand/Appearance.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/PortalColorScheme.h"

namespace zephalt {
namespace {

/// The property that marks a window drawn in the brand palette by the monitor.
constexpr char brandWindow[] = "zephaltBrandWindow";

/// Whether `widget`, about to be shown for the first time, is a window the style would draw in
/// the desktop's palette and that should take the brand palette instead: a dialog, or a window
/// opened from one such window, that has no palette of its own.
bool takesBrandPalette(const QWidget& widget) {
  if (!widget.isWindow() || widget.testAttribute(Qt::WA_SetPalette)) return false;
  if (qobject_cast<const QDialog*>(&widget) != nullptr) return true;
  const QWidget* opener = widget.parentWidget();
  return opener != nullptr && opener->window()->property(brandWindow).toBool();
}

}  // namespace

FixedColorScheme::FixedColorScheme(std::optional<Appearance> preference, QObject* parent)
    : ColorSchemeSource(parent), preference_(preference) {}

void FixedColorScheme::setPreference(std::optional<Appearance> preference) {
  if (preference == preference_) return;
  preference_ = preference;
  emit preferenceChanged();
}

Appearance appearanceOfPalette(const QPalette& palette) {
  const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
  const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
  return window < text ? Appearance::dark : Appearance::light;
}

AppearanceMonitor& AppearanceMonitor::shared() {
  static QPointer<AppearanceMonitor> instance;
  if (!instance) {
    Q_ASSERT(qApp);
    instance = new AppearanceMonitor(qApp);
    instance->setSource(std::make_unique<PortalColorScheme>(QDBusConnection::sessionBus()));
  }
  return *instance;
}

AppearanceMonitor::AppearanceMonitor(QObject* parent) : QObject(parent) {
  // Palette changes reach only the application object and widgets; a filter on the application
  // object is the one place that sees them without a widget of our own.
  qApp->installEventFilter(this);
  current_ = appearanceOfPalette(QGuiApplication::palette());
  // Windows shown before the first brand colour was drawn were polished before the filter was in.
  for (QWidget* window : QApplication::topLevelWidgets()) takeIn(*window);
}

void AppearanceMonitor::setSource(std::unique_ptr<ColorSchemeSource> source) {
  delete source_;
  source_ = source.release();
  source_->setParent(this);
  connect(source_, &ColorSchemeSource::preferenceChanged, this, &AppearanceMonitor::update);
  update();
}

bool AppearanceMonitor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) update();
  // A widget is polished once, before it is first shown: the one moment to reach every dialog.
  if (event->type() == QEvent::Polish && watched->isWidgetType()) takeIn(*static_cast<QWidget*>(watched));
  return false;
}

void AppearanceMonitor::takeIn(QWidget& window) {
  if (!takesBrandPalette(window)) return;
  window.setProperty(brandWindow, true);
  window.setPalette(brandPalette(current_));
}

void AppearanceMonitor::update() {
  const auto preferred = source_ ? source_->preference() : std::nullopt;
  const Appearance now = preferred.value_or(appearanceOfPalette(QGuiApplication::palette()));
  if (now == current_) return;
  current_ = now;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->property(brandWindow).toBool()) window->setPalette(brandPalette(now));
  // Brand colours are resolved while painting, so a repaint is all a widget needs to follow.
  for (QWidget* widget : QApplication::allWidgets()) widget->update();
  emit changed(now);
}

}  // namespace zephalt

#pragma once

#include <QObject>
#include <QPalette>
#include <memory>
#include <optional>

class QWidget;

namespace zephalt {

/// The light or dark look the interface draws in. Every brand colour has one value for each.
enum class Appearance { light, dark };

/// Where the desktop's light/dark preference comes from: the real one reads the desktop portal
/// (PortalColorScheme), the fake one is set by hand (FixedColorScheme). Lives on the GUI thread.
class ColorSchemeSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  /// The preferred appearance, or nullopt when the desktop states none (or cannot be asked).
  virtual std::optional<Appearance> preference() const = 0;

 signals:
  /// Emitted after `preference()` changed its value.
  void preferenceChanged();
};

/// A preference set by hand: the stand-in for the desktop in tests, screenshots and demo runs.
class FixedColorScheme final : public ColorSchemeSource {
  Q_OBJECT
 public:
  explicit FixedColorScheme(std::optional<Appearance> preference = std::nullopt, QObject* parent = nullptr);

  std::optional<Appearance> preference() const override { return preference_; }

  /// Changes the preference; emits preferenceChanged() only when it really changed.
  void setPreference(std::optional<Appearance> preference);

 private:
  std::optional<Appearance> preference_;
};

/// Dark when the palette's window colour is darker than its window text, light otherwise: how a
/// desktop without a stated preference shows which look its theme has.
Appearance appearanceOfPalette(const QPalette& palette);

/// The appearance every brand colour resolves against when it is drawn: the source's preference
/// when it states one, else the lightness of the application palette. When either changes to a
/// different appearance, it emits changed() and schedules a repaint of every widget, so the
/// interface switches without a restart.
///
/// Dialogs are drawn in the appearance too: every dialog window (Qt's message boxes and file
/// dialogs, which the style draws from their palette, as well as our sheets) and every window
/// opened from one (a list that drops down, a menu) takes `brandPalette()` of the appearance when it
/// is first shown, and again at each change, unless it was given a palette of its own. The
/// application palette is left to the desktop, whose lightness decides without a preference.
///
/// There is one per process (the appearance is a property of the desktop, like the application
/// palette); it lives on the GUI thread as a child of the application object.
class AppearanceMonitor final : public QObject {
  Q_OBJECT
 public:
  /// The process's monitor, made on first use over a PortalColorScheme on the session bus.
  /// Needs the QGuiApplication; call on the GUI thread only.
  static AppearanceMonitor& shared();

  /// The appearance in effect now.
  Appearance current() const { return current_; }

  /// Replaces the preference source (the monitor owns it) and applies its preference at once.
  void setSource(std::unique_ptr<ColorSchemeSource> source);

 signals:
  /// Emitted after the appearance changed, with the new one.
  void changed(Appearance appearance);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit AppearanceMonitor(QObject* parent);
  void update();
  /// Gives `window` the brand palette of the current appearance, and again at each change, when
  /// it is a dialog or opened from one and has no palette of its own.
  void takeIn(QWidget& window);

  ColorSchemeSource* source_ = nullptr;  // child of this monitor
  Appearance current_ = Appearance::light;
};

}  // namespace zephalt

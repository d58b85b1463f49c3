#pragma once

// What the wizard window's tests share: a first-run or Amazon-only wizard model on the fakes and a
// temporary store, shown in a WizardView (embedded in a plain window, or in its dialog), with a
// URL opener that records the pages instead of opening a browser, and small helpers that click
// and type the way a user does.

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "WizardTesting.h"
#include "ZephaltUI/Brand/BusySpinner.h"
#include "ZephaltUI/Brand/SymbolView.h"
#include "ZephaltUI/Wizard/SetupProgressStep.h"
#include "ZephaltUI/Wizard/WizardView.h"

namespace zephalt::test {

/// Records every page a view asked to open.
struct RecordedURLs {
  std::shared_ptr<std::vector<QString>> pages = std::make_shared<std::vector<QString>>();
  OpenURL opener() const {
    return [pages = pages](const QUrl& url) { pages->push_back(url.toString()); };
  }
};

/// A window with a wizard in it, as the main window hosts the first-run wizard: the view fills the
/// window; `finishes` and `cancels` count the callbacks.
class WizardWindow {
 public:
  static constexpr int width = 860;
  static constexpr int height = 600;

  /// A view of `model` in a shown window; with `cancellable` it gets a cancel callback.
  WizardWindow(WizardModel& model, bool cancellable = false) {
    view = new WizardView(
        model, [this] { ++finishes; }, cancellable ? std::function<void()>([this] { ++cancels; }) : nullptr,
        urls.opener());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(width, height);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(&window);
  }

  /// The current page's view as `T`, or null when another page shows.
  template <class T>
  T* page() const {
    return qobject_cast<T*>(view->stepView());
  }

  QWidget window;
  WizardView* view = nullptr;
  RecordedURLs urls;
  int finishes = 0;
  int cancels = 0;
};

/// Clicks `button` with the left mouse button in its middle, as a user does; fails when the
/// button is hidden (a hidden button cannot be clicked).
inline ::testing::AssertionResult click(QAbstractButton* button) {
  if (!button) return ::testing::AssertionFailure() << "no button";
  if (!button->isVisible()) return ::testing::AssertionFailure() << qPrintable(button->text()) << " is hidden";
  QTest::mouseClick(button, Qt::LeftButton);
  return ::testing::AssertionSuccess();
}

/// Whether `button` is shown (its window is shown and nothing above it is hidden).
inline bool shown(const QWidget* widget) { return widget && widget->isVisible(); }

/// Presses `key` on the window's focus widget (or the window when nothing has focus).
inline void press(QWidget& window, Qt::Key key) {
  QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
  QTest::keyClick(target, key);
}

/// The ten rows of the setup page as the user sees them, one letter per row in display order:
/// "d" a green check, "f" a red cross, "p" a grey circle, "r" a spinner.
inline std::string shownRows(const SetupProgressStep& page) {
  std::string text;
  for (const SetupStepUI step : allSetupStepsUI) {
    const auto& row = page.row(step);
    const QString symbol = row.symbol->symbol();
    if (row.spinner->isVisible() && !row.symbol->isVisible()) {
      text += 'r';
    } else if (!row.symbol->isVisible() || row.spinner->isVisible()) {
      text += '?';
    } else if (symbol == "checkmark.circle.fill" && row.symbol->color() == zpSuccess) {
      text += 'd';
    } else if (symbol == "xmark.circle.fill" && row.symbol->color() == zpDanger) {
      text += 'f';
    } else if (symbol == "circle" && row.symbol->color() == zpBorder) {
      text += 'p';
    } else {
      text += '?';
    }
  }
  return text;
}

/// Ten rows: the ones before `step` (display order) done, `step` in `mark`, the rest pending.
inline std::string rowsStoppedAt(SetupStepUI step, char mark) {
  std::string text;
  for (const SetupStepUI each : allSetupStepsUI) {
    text += each == step ? mark : (static_cast<int>(each) < static_cast<int>(step) ? 'd' : 'p');
  }
  return text;
}

}  // namespace zephalt::test

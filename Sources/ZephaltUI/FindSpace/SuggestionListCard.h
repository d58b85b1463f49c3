#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/SpaceSuggestions.h"
#include "ZephaltUI/Brand/BrandColors.h"

namespace zephalt {

class BrandText;
class FindSpaceModel;
class Help;
class RowButton;

/// The content of the Find-space screen's list card (the screen puts it in a card on zpSurface),
/// its items 12 apart: the title "Folders you could move to cold storage", the summary line
/// (FindSpaceText::listSummary), the iCloud line when the list left iCloud bytes out, and then, for
/// every suggestion in list order and without limit, a divider and its row:
/// - the symbol "photo.stack" for a Photos library, else "folder", in zpPrimary;
/// - the folder's name (13.5 semibold), its parent folder home-relative (caption, one line,
///   shortened in the middle), and, only when it frees less than its size, the kept-photos line;
/// - a trailing column at least 120 wide: what it frees (figure), its age at the model's clock and
///   its cost a month (captions);
/// - its RowButton.
/// The rows are made again when the suggestions or the stale period change; each row's control
/// follows the row states by itself. `home` is the text the home-relative paths replace with "~".
/// The model must outlive it. GUI thread only.
class SuggestionListCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int spacing = 12;
  static constexpr int rowSpacing = 12;
  static constexpr int rowPadding = 2;
  static constexpr int figuresWidth = 120;

  SuggestionListCard(FindSpaceModel& model, QString home, Calendar calendar,
                     std::function<void(const SpaceSuggestion&)> confirmFree, QWidget* parent = nullptr);

  /// The summary line's text.
  QString summary() const;
  /// The iCloud line's text, or empty when none shows.
  QString iCloudLine() const;
  /// The rows' controls, in list order.
  const std::vector<RowButton*>& rowButtons() const { return buttons_; }
  /// The rows, in list order.
  const std::vector<QWidget*>& rows() const { return rows_; }

 private:
  void rebuild();
  QWidget* makeRow(const SpaceSuggestion& suggestion);

  FindSpaceModel& model_;
  QString home_;
  Calendar calendar_;
  std::function<void(const SpaceSuggestion&)> confirmFree_;
  Help* summary_;
  Help* iCloud_;
  QWidget* list_;
  std::vector<QWidget*> rows_;
  std::vector<RowButton*> buttons_;
};

/// One line of text in `font` and `color` that, when narrower than its text, drops characters from
/// the middle ("~/Projects/…/Archive"). Colour resolved at paint time. GUI thread only.
class MiddleElidedText : public QWidget {
  Q_OBJECT
 public:
  MiddleElidedText(const QString& text, const QFont& font, BrandColor color, QWidget* parent = nullptr);
  QString text() const { return text_; }
  /// The text as drawn at the current width.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  BrandColor color_;
};

}  // namespace zephalt

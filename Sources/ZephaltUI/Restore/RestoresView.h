#pragma once

#include <map>
#include <string>

#include "ZephaltUI/Main/SectionPage.h"

namespace zephalt {

class ErrorNote;
class RestoreRow;
class RestoresModel;

/// The "Getting files back" section of the main window, in the section-page frame: the header,
/// the tracker's error (while it has one), and either the empty card or one `RestoreRow` per
/// restore, newest first. It keeps no state of its own and follows the tracker's signals: a
/// changed list adds, drops and reorders rows (a row is kept by the restore's id), a download that
/// starts or ends updates the rows' actions only. The tracker must outlive the page. GUI thread
/// only.
class RestoresView : public SectionPage {
  Q_OBJECT
 public:
  explicit RestoresView(RestoresModel& restores, QWidget* parent = nullptr);

  /// For tests: the error line (hidden without an error), the empty card (hidden while there are
  /// restores), and the row of a restore id (null when it has none).
  ErrorNote* errorNote() const { return errorNote_; }
  QWidget* emptyCard() const { return emptyCard_; }
  RestoreRow* row(const std::string& id) const;
  /// The rows, top to bottom.
  std::vector<RestoreRow*> rows() const;

 private:
  QWidget* buildEmptyCard();
  void showError();
  void showRows();
  void refreshRows();

  RestoresModel& restores_;
  ErrorNote* errorNote_ = nullptr;
  QWidget* emptyCard_ = nullptr;
  QWidget* rowsWidget_ = nullptr;
  std::map<std::string, RestoreRow*> rows_;
};

}  // namespace zephalt

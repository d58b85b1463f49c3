#pragma once

#include <QDialog>
#include <functional>

#include "ZephaltUI/Services/Services.h"

class QPushButton;
class QVBoxLayout;

namespace zephalt {

class ChoiceCard;
class ErrorNote;
class RestoreModel;
class RestoresModel;

/// The sheet in which the user confirms getting files back from one archive: what the picked rows
/// amount to, the two thaw speeds with their prices as choice cards, what keeping the thawed copy
/// costs, whether the download fits the free allowance, and the request itself. Everything it
/// shows is read from `model`, and it follows the model's signals (tier, request on its way,
/// error, accepted); it keeps no state of its own.
///
/// A dialog 500 wide whose height follows its content, 22 of inset and 16 between parts, on
/// zpBackground: the header ("Get files back from" and the archive's name on tape); the body,
/// which is the accepted note once the request was accepted, a help line when none of the picked
/// items is stored, or else the summary, the cards (economy, then standard), the thawed-copy help
/// and the download note; the photos row when Amazon Photos entries were picked; the error line
/// when the model has one; and the buttons: "Done" once accepted, else "Cancel" and "Get them
/// back for $x", the latter disabled unless the model can request. Return presses the focused
/// button, and while the focus is on none (a tier card) the main button (when enabled) or "Done"
/// (ReturnKey); Escape cancels. "Done" takes the focus when the request is accepted, as the parts
/// around it go.
///
/// Closing the sheet in any way ("Cancel", "Done", Escape, the window's close button) calls
/// `onClose` once, after the sheet has hidden and let go of the model: a request still on its way
/// is not stopped and, when accepted, is recorded by `restores` alone; nothing of the closed sheet
/// changes when its answer lands. `onClose` may destroy the model and schedule the sheet's deletion
/// (deleteLater), but must not delete the sheet directly.
///
/// The archive detail page opens it over a fresh model:
///
///   auto* sheet = new RestoreSheet(*restoreModel, app.restores(), [this] { closeRestore(); }, this);
///   sheet->open();
///
/// `model` and `restores` must outlive the sheet or its closing, whichever comes first. GUI thread only.
class RestoreSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int sheetWidth = 500;
  static constexpr int inset = 22;
  static constexpr int spacing = 16;
  static constexpr int cardSpacing = 10;

  RestoreSheet(RestoreModel& model, RestoresModel& restores, std::function<void()> onClose, QWidget* parent = nullptr);

  /// The tier card for `tier`, or null while the quote is not shown. For tests and the page.
  ChoiceCard* tierCard(RestoreTierUI tier) const;
  /// "Get them back for $x" (hidden once the request was accepted).
  QPushButton* requestButton() const { return requestButton_; }
  /// "Cancel" (hidden once the request was accepted).
  QPushButton* cancelButton() const { return cancelButton_; }
  /// "Done" (shown once the request was accepted).
  QPushButton* doneButton() const { return doneButton_; }
  /// The error line (hidden while the model has no error).
  ErrorNote* errorNote() const { return errorNote_; }

  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildHeader();
  QWidget* buildBody();
  QWidget* buildQuote();
  ChoiceCard* buildTierCard(RestoreTierUI tier);
  QWidget* buildPhotosRow();
  QWidget* buildButtons();

  void showBody();
  /// Shows "Done" and gives it the focus, with the ring when the focus showed it or came by key.
  void giveDoneTheFocus();
  void showTier();
  void showRequestState();
  void showError();
  /// Sets the fixed height to what the content needs at the sheet's width.
  void fitHeight();

  RestoreModel* model_;
  RestoresModel* restores_;
  std::function<void()> onClose_;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  ChoiceCard* economyCard_ = nullptr;
  ChoiceCard* standardCard_ = nullptr;
  ErrorNote* errorNote_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* requestButton_ = nullptr;
  QPushButton* doneButton_ = nullptr;
  bool closed_ = false;
};

}  // namespace zephalt

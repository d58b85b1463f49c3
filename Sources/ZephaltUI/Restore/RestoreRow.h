#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <string>

#include "ZephaltUI/Brand/BrandColors.h"

class QPushButton;

namespace zephalt {

class ActivitySpinner;
class BrandText;
class RestoresModel;
class StatusBadge;
class TapeLabel;
struct PendingRestore;

/// What a restore row's badge shows.
struct RestoreBadgeLook {
  QString text;
  QString symbol;
  BrandColor color;

  bool operator==(const RestoreBadgeLook&) const = default;
};

/// The badge of `restore`: the tracker's `statusText`, with the first matching of downloaded
/// (checkmark.circle.fill, zpSuccess), expired by the tracker's clock (clock.badge.exclamationmark,
/// zpWarning), ready (arrow.down.circle.fill, zpSuccess) and still thawing (snowflake, zpPrimary).
RestoreBadgeLook restoreBadgeLook(const PendingRestore& restore, const RestoresModel& restores);

/// What a restore row offers on its right.
enum class RestoreAction {
  spinner,        ///< its download runs
  download,       ///< ready, not expired, not downloaded: the download button
  none,           ///< thawing, or expired before it was downloaded
  removeFromList  ///< downloaded
};

/// The action of `restore`, chosen in that order: spinner while downloading; else, not yet
/// downloaded, the download button when ready and unexpired, otherwise nothing; else "Remove from
/// list". An expired request that was never downloaded therefore has no button at all.
RestoreAction restoreAction(const PendingRestore& restore, const RestoresModel& restores);

/// One restore on the restores page, in a card filled zpSurface: the archive's name on tape (13),
/// "<n> file(s), <size>" (caption, zpTextSecondary) and the badge in a column 8 apart; then, at
/// the trailing edge, the action: a spinner, the `downloadButtonTitle` button (primary) that calls
/// `chooseFolder()`, nothing, or "Remove from list" (quiet, zpTextSecondary) that removes the
/// request from the tracker. The row shows the request with its id as the tracker holds it now;
/// `refresh()` shows the tracker's current state, and a row whose thawed copy has yet to expire
/// refreshes itself once it has (by the tracker's clock), so it never offers a download that can no
/// longer run. The tracker must outlive the row. GUI thread only.
class RestoreRow : public QWidget {
  Q_OBJECT
 public:
  RestoreRow(const std::string& id, RestoresModel& restores, QWidget* parent = nullptr);

  const std::string& id() const { return id_; }

  /// Shows the request's current state (badge, counts, action); does nothing once the request left
  /// the tracker.
  void refresh();

  /// Opens the folder dialog (not the desktop's native one): folders only, new folders allowed,
  /// accept button "Download here", titled "Pick where your files from "<name>" should go.". It is
  /// window-modal and returns at once; when the user confirms a folder the tracker downloads the
  /// request into it, and cancelling does nothing. Does nothing while the dialog is open.
  void chooseFolder();

  /// For tests: the badge, the shown action and its widgets.
  StatusBadge* badge() const { return badge_; }
  RestoreAction action() const { return action_; }
  QPushButton* downloadButton() const { return downloadButton_; }
  QPushButton* removeButton() const { return removeButton_; }
  ActivitySpinner* spinner() const { return spinner_; }
  /// The folder dialog while it is open, else null.
  QFileDialog* folderDialog() const { return dialog_; }
  QString detailText() const;

 private:
  QWidget* buildActions();

  std::string id_;
  RestoresModel& restores_;
  TapeLabel* name_ = nullptr;
  BrandText* detail_ = nullptr;
  StatusBadge* badge_ = nullptr;
  ActivitySpinner* spinner_ = nullptr;
  QPushButton* downloadButton_ = nullptr;
  QPushButton* removeButton_ = nullptr;
  RestoreAction action_ = RestoreAction::none;
  QPointer<QFileDialog> dialog_;
  QTimer expiry_;  ///< runs while the shown request's thawed copy has yet to expire
};

}  // namespace zephalt

#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QVariantAnimation;

namespace zephalt {

class BrandText;

/// What a drop or a pick of items becomes: the items that are folders, in their order, and the
/// note for the others.
struct DropSplit {
  std::vector<std::filesystem::path> folders;  ///< existing directories, links to folders included
  std::optional<std::string> note;             ///< absent when nothing was left out

  bool operator==(const DropSplit&) const = default;
};

/// Splits dropped or picked `paths`: keeps each path at which a directory exists, following
/// symbolic links (an unreadable, missing or empty path is left out, never an error). For n items
/// left out the note is "Zephalt stores whole folders. Put the file in a folder and drag that
/// in." (n = 1) or "… Put the <n> files in a folder …" with n in plain digits; for n = 0 it is
/// absent. Reads the file system only; any thread.
DropSplit splitDrop(const std::vector<std::filesystem::path>& paths);

/// The place where folders enter the application: a framed zone on the archive list page onto
/// which folders are dragged from the file manager, with a "Choose folders…" link that opens a
/// folder dialog. It keeps only folders and hands them on as one list; items that are not folders
/// are refused with a note inside the zone. It analyses, uploads and stores nothing itself.
///
/// Layout, centred, top to bottom: the "tray.and.arrow.down" symbol in zpPrimary, the title "Drag
/// folders here to see what they cost to store" in zpText, the line "Nothing uploads until you say
/// so." (ZPFont::body(), zpTextSecondary) with the link, and the note (ZPFont::caption(),
/// zpWarning) while there is one. The compact layout spaces them 6 apart under a 22-point symbol
/// and a ZPFont::heading() title with 18 above and below; the full layout 12, a 34-point symbol,
/// a 19-point rounded semibold title and 44. The zone takes the full width on a rounded rectangle
/// (radius 14) of zpSunken framed by a dashed line (1.5 wide, 6 on and 5 off) of zpBorder; while a
/// drag of local files hovers over it, the fill turns zpPrimarySoft and the line zpPrimary, both
/// easing over 0.15 s.
///
/// The archive list page makes it with the application model's analyze() as `onFolders`:
///
///   auto* zone = new DropZone(!app.archives().empty(), [&app](const auto& folders) { app.analyze(folders); });
///
/// GUI thread only; the folder dialog is window-modal and does not block the caller.
class DropZone : public QWidget {
  Q_OBJECT
 public:
  /// Receives the folders of one drop or pick: never empty, in the order given.
  using FoldersCallback = std::function<void(const std::vector<std::filesystem::path>& folders)>;

  static constexpr qreal cornerRadius = 14;
  static constexpr qreal borderWidth = 1.5;
  static constexpr qreal dashOn = 6;    ///< points of line in each dash
  static constexpr qreal dashOff = 5;   ///< points of gap after it
  static constexpr int animationMilliseconds = 150;
  /// Space between the content and the dashed frame at the sides, so text never meets it.
  static constexpr int sideInset = 16;

  /// A zone in the compact (smaller) or the full layout that hands accepted folders to `onFolders`.
  DropZone(bool compact, FoldersCallback onFolders, QWidget* parent = nullptr);

  bool isCompact() const { return compact_; }
  /// Whether a drag of local files hovers over the zone now.
  bool isTargeted() const { return targeted_; }
  /// The refusal note shown under the zone's text; absent when the last drop or pick left nothing
  /// out (and before any).
  const std::optional<QString>& note() const { return note_; }

  /// Takes dropped or picked items: sets the note from what was left out (clearing it when
  /// nothing was), hands the folders to `onFolders` when there is at least one, and returns
  /// whether there was.
  bool accept(const std::vector<std::filesystem::path>& paths);

  /// Opens the folder dialog (several folders at once, confirm button "Check the price") and
  /// returns at once; the folders picked go to accept() when the user confirms. Cancelling
  /// changes nothing, not even the note. Does nothing while the dialog is already open.
  void choose();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* buildChooseRow();
  void setTargeted(bool targeted);
  void setNote(std::optional<QString> note);

  const bool compact_;
  FoldersCallback onFolders_;
  bool targeted_ = false;
  std::optional<QString> note_;
  BrandText* noteText_;
  /// How far the look has moved from resting (0) to targeted (1); eased by `animation_`.
  qreal highlight_ = 0;
  QVariantAnimation* animation_;
  QPointer<QFileDialog> dialog_;  ///< the folder dialog, until it is deleted after closing
};

}  // namespace zephalt

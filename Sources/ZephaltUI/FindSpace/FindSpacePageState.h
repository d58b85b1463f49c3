#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "ZephaltCore/FileKind.h"
#include "ZephaltCore/SpaceSuggestions.h"

namespace zephalt {

/// The Find-space screen's own four values, kept apart from the model and never stored: the folder
/// the treemap is zoomed into, the kind the legend highlights, the suggestion whose Move-to-Trash
/// sheet is open, and the note after the last trash pass. They live as long as the screen; a new
/// scan result keeps them (the card reads a zoom the new scan lacks as none). Each setter signals
/// only a real change. GUI thread only.
class FindSpacePageState : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  /// The zoomed folder's index in the scan's folders; none when not zoomed.
  const std::optional<std::int64_t>& zoom() const { return zoom_; }
  void setZoom(std::optional<std::int64_t> zoom);
  /// The kind picked in the legend; none when none is.
  const std::optional<FileKind>& highlight() const { return highlight_; }
  void setHighlight(std::optional<FileKind> kind);
  /// The suggestion whose Move-to-Trash sheet is open; none while no sheet is.
  const std::optional<SpaceSuggestion>& confirming() const { return confirming_; }
  void setConfirming(std::optional<SpaceSuggestion> suggestion);
  /// The line under the header after a trash pass; nothing clears it, the next pass replaces it.
  const std::optional<std::string>& note() const { return note_; }
  void setNote(std::optional<std::string> note);

 signals:
  void zoomChanged();
  void highlightChanged();
  void confirmingChanged();
  void noteChanged();

 private:
  std::optional<std::int64_t> zoom_;
  std::optional<FileKind> highlight_;
  std::optional<SpaceSuggestion> confirming_;
  std::optional<std::string> note_;
};

}  // namespace zephalt

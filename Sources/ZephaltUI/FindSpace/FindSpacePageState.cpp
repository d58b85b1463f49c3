/*
 * Setters of the screen's four optional values, each comparing with std::optional's == (two empty
 * values are equal), storing, then emitting that value's signal.
 */
#include "ZephaltUI/FindSpace/FindSpacePageState.h"

namespace zephalt {

void FindSpacePageState::setZoom(std::optional<std::int64_t> zoom) {
  if (zoom_ == zoom) return;
  zoom_ = zoom;
  // Emitted after the store, so a slot that reads zoom() sees the new value.
  emit zoomChanged();
}

void FindSpacePageState::setHighlight(std::optional<FileKind> kind) {
  if (highlight_ == kind) return;
  highlight_ = kind;
  emit highlightChanged();
}

void FindSpacePageState::setConfirming(std::optional<SpaceSuggestion> suggestion) {
  if (confirming_ == suggestion) return;
  confirming_ = std::move(suggestion);
  emit confirmingChanged();
}

void FindSpacePageState::setNote(std::optional<std::string> note) {
  if (note_ == note) return;
  note_ = std::move(note);
  emit noteChanged();
}

}  // namespace zephalt

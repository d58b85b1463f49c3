/*
 * Maps an archive's status and the contents of its catalog to the text, symbol and colour of its
 * badge, and builds the badge from that look.
 */
#include "ZephaltUI/Main/ArchiveStatusBadge.h"

namespace zephalt {

ArchiveBadgeLook archiveBadgeLook(ArchiveStatus status, bool hasFiles, bool hasPhotos) {
  switch (status) {
    case ArchiveStatus::uploading:
      return {"Uploading", "arrow.up.circle", zpPrimary};
    case ArchiveStatus::failed:
      return {"Failed", "exclamationmark.triangle", zpDanger};
    case ArchiveStatus::complete:
      // Files take precedence over photos, so an archive with both shows "Stored" with the seal.
      if (hasFiles) return {"Stored", "checkmark.seal.fill", zpSuccess};
      if (hasPhotos) return {"Handed to Amazon Photos, not verified", "photo.on.rectangle", zpAccent};
      return {"Stored", "photo.on.rectangle", zpAccent};
  }
  // Reached only for a value outside the listed statuses; it gives an empty look.
  return {};
}

ArchiveBadgeLook archiveBadgeLook(const ArchiveRecord& record) {
  return archiveBadgeLook(record.status, !record.files.empty(), !record.amazonPhotos.empty());
}

ArchiveStatusBadge::ArchiveStatusBadge(const ArchiveRecord& record, QWidget* parent)
    : ArchiveStatusBadge(archiveBadgeLook(record), parent) {}

ArchiveStatusBadge::ArchiveStatusBadge(const ArchiveBadgeLook& look, QWidget* parent)
    : StatusBadge(look.text, look.symbol, look.color, parent) {}

}  // namespace zephalt

#pragma once

#include <QString>

#include "ZephaltCore/Catalog.h"
#include "ZephaltUI/Brand/BrandColors.h"
#include "ZephaltUI/Brand/StatusBadge.h"

namespace zephalt {

/// What an archive's status badge shows.
struct ArchiveBadgeLook {
  QString text;
  QString symbol;
  BrandColor color;

  bool operator==(const ArchiveBadgeLook&) const = default;
};

/// The badge for an archive in `status` whose catalog lists files (`hasFiles`) and photos handed
/// to Amazon Photos (`hasPhotos`): "Uploading" (arrow.up.circle, zpPrimary) and "Failed"
/// (exclamationmark.triangle, zpDanger) whatever the lists hold; a complete archive with files
/// "Stored" (checkmark.seal.fill, zpSuccess); one with photos only "Handed to Amazon Photos, not
/// verified" (photo.on.rectangle, zpAccent); one with neither "Stored" (photo.on.rectangle,
/// zpAccent). Only the catalog's files count, not its stored objects. Pure; any thread.
ArchiveBadgeLook archiveBadgeLook(ArchiveStatus status, bool hasFiles, bool hasPhotos);

/// `archiveBadgeLook` of `record`'s status, files and photos.
ArchiveBadgeLook archiveBadgeLook(const ArchiveRecord& record);

/// One archive's state as a `StatusBadge`, beside its name in the archive list and on the detail
/// page. Keeps no state; a changed record needs a new badge. GUI thread only.
class ArchiveStatusBadge : public StatusBadge {
  Q_OBJECT
 public:
  explicit ArchiveStatusBadge(const ArchiveRecord& record, QWidget* parent = nullptr);

 private:
  ArchiveStatusBadge(const ArchiveBadgeLook& look, QWidget* parent);
};

}  // namespace zephalt

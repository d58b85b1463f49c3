#pragma once

#include <QAbstractButton>
#include <cstdint>

#include "ZephaltCore/Catalog.h"

namespace zephalt {

class StatusBadge;

/// One stored archive in the archive list, the whole row one button: the name on tape (13) over
/// "<day>, <size>" (caption, zpTextSecondary), where the size counts the catalog's files and the
/// photos handed to Amazon Photos; at the trailing edge the status badge over, when
/// `amazonPhotosNote` gives one, the photo note badge (photo.on.rectangle, zpTextSecondary); then a
/// "chevron.right" (11, semibold, zpTextSecondary). Padded 16 at the sides and 12 above and below,
/// parts 14 apart. Clicking anywhere in it, or Space or Return while it has the focus, emits
/// clicked(); keyboard focus shows the focus ring around the row (FocusRing). GUI thread only.
class ArchiveRow : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ArchiveRow(const ArchiveRecord& record, QWidget* parent = nullptr);

  const std::string& archiveID() const { return id_; }
  /// The sizes of the catalog's files plus those of its photos handed to Amazon Photos.
  static std::int64_t totalBytes(const ArchiveRecord& record);

  /// For tests: the day-and-size line and the photo note badge (null without one).
  QString detailText() const;
  StatusBadge* photoNote() const { return photoNote_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string id_;
  QString detail_;
  StatusBadge* photoNote_ = nullptr;
};

}  // namespace zephalt

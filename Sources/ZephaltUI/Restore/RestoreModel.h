#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/Decimal.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Services/Services.h"

namespace zephalt {

class LocalStore;
class RestoresModel;

/// A restore quote for the rows picked in an archive's file tree and, on confirmation, the
/// restore request: which catalog files they stand for, which stored objects must thaw (a bundle
/// once, however many of its files are wanted), what each thaw speed costs, and what the download
/// costs against this month's free allowance. `request` asks the storage service to thaw the
/// objects and records the accepted request in the restore tracker.
///
/// The restore sheet makes one model each time the user asks for files back. Lives on the GUI
/// thread; the request runs on a worker. Money is exact decimal dollars with 1 GB = 2^30 bytes;
/// only `downloadNote` rounds (to cents, for display). Figures that depend on the store (the days
/// setting, the download ledger) are read afresh on every call; the rest depends only on what the
/// model was made with and is worked out once.
class RestoreModel : public QObject {
  Q_OBJECT

 public:
  /// The quote for `paths` of `record`: a path ending in "/" (a folder row) picks every catalog
  /// file whose relative path begins with it, any other path the file with exactly that relative
  /// path. Files whose object was deleted from storage are left out (a file whose key names no
  /// object at all stays). `now` is the moment the sheet was opened: it picks the month of the
  /// free allowance and becomes the request's time. The model keeps no reference to `record`.
  RestoreModel(const ArchiveRecord& record, const std::set<std::string>& paths, std::shared_ptr<LocalStore> store,
               std::shared_ptr<StorageService> service, PriceTable prices, Date now, QObject* parent = nullptr);

  /// The archive's id and name.
  const std::string& archiveID() const { return archiveID_; }
  const std::string& archiveName() const { return archiveName_; }

  /// The catalog files to bring back, sorted by path (Unicode scalar values after NFC, stable).
  const std::vector<CatalogFile>& selectedFiles() const { return selectedFiles_; }
  /// The picked photos that went to Amazon Photos instead of storage, in catalog order; only
  /// counted for the sheet, never requested.
  const std::vector<AmazonPhotosFile>& amazonPhotos() const { return amazonPhotos_; }

  /// The object key of each selected file, each once, in order of first use.
  const std::vector<std::string>& objectKeys() const { return objectKeys_; }
  /// The bytes that thaw: every stored object whose key is in `objectKeys`, whole.
  std::int64_t thawBytes() const { return thawBytes_; }
  /// The bytes a download brings home: the sizes of the selected files.
  std::int64_t downloadBytes() const { return downloadBytes_; }

  /// Days the thawed copies stay readable: the store's current "restoreDays" setting.
  int restoreDays() const;

  /// Thawing at `tier`: the per-GB retrieval price of the tier for `thawBytes`, plus its request
  /// price per 1,000 for each object key.
  Decimal retrievalCost(RestoreTierUI tier) const;
  /// The thawed copies, billed at the standard storage rate for `restoreDays` days (a thirtieth
  /// of the monthly rate a day).
  Decimal temporaryCopyCost() const;
  /// `retrievalCost(tier)` + `temporaryCopyCost()`; the download is not part of it.
  Decimal totalCost(RestoreTierUI tier) const;
  /// What downloading `downloadBytes` costs beyond what is left of this month's free allowance.
  Decimal downloadCost() const;
  /// Whether less of this month's free allowance is left than `downloadBytes`.
  bool overFreeAllowance() const;
  /// The sheet's line on the download's price: free, or about what, against the allowance left.
  std::string downloadNote() const;

  /// "Standard, about 12 hours" or "Economy, about 2 to 3 days".
  static std::string speedText(RestoreTierUI tier);

  /// The thaw speed picked; `economy` at first. May change at any time; it changes the quoted
  /// costs and the tier of a later request.
  RestoreTierUI tier() const { return tier_; }
  void setTier(RestoreTierUI tier);

  /// A request is on its way.
  bool isRequesting() const { return isRequesting_; }
  /// The last request's failure text, for the sheet; absent when none.
  const std::optional<std::string>& error() const { return error_; }
  /// The request was accepted and recorded; final.
  bool requested() const { return requested_; }
  /// Files are selected, and no request is on its way or was accepted.
  bool canRequest() const;

  /// Asks the storage service, on a worker, to thaw `objectKeys` at `tier` for `restoreDays`
  /// days. Does nothing unless `canRequest()`. While it runs `isRequesting` is set and `error`
  /// cleared. Accepted: a `PendingRestore` (a fresh id, the days setting read again, `now` as its
  /// time) goes to `restores.add`, then `requested` is set. Refused: `error` is the error's text
  /// when it needs a new sign-in, else "Zephalt couldn't ask for your files. Check your internet
  /// connection and try again. Nothing was charged.", and nothing is recorded. `isRequesting` is
  /// cleared last. The request belongs to `restores`, not to this model: when the sheet and its
  /// model are gone before the answer comes, an accepted request is still recorded (nothing is
  /// recorded only when `restores` itself is gone by then).
  void request(RestoresModel& restores);

 signals:
  void tierChanged();
  void isRequestingChanged();
  void errorChanged();
  void requestedChanged();

 private:
  void setIsRequesting(bool requesting);
  void setError(std::optional<std::string> error);
  void finishRequest(std::optional<std::string> failure);
  /// The free allowance used and left this month, from the store's ledger.
  std::pair<std::int64_t, std::int64_t> freeAllowance() const;

  std::string archiveID_;
  std::string archiveName_;
  std::vector<CatalogFile> selectedFiles_;
  std::vector<AmazonPhotosFile> amazonPhotos_;
  std::vector<std::string> objectKeys_;
  std::int64_t thawBytes_ = 0;
  std::int64_t downloadBytes_ = 0;
  std::shared_ptr<LocalStore> store_;
  std::shared_ptr<StorageService> service_;
  PriceTable prices_;
  Date now_;
  RestoreTierUI tier_ = RestoreTierUI::economy;
  bool isRequesting_ = false;
  std::optional<std::string> error_;
  bool requested_ = false;
};

}  // namespace zephalt

#include "ZephaltUI/Main/ArchiveDetailModel.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <numeric>
#include <stdexcept>
#include <string_view>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Coverage.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/SourceKind.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Main/PathSearch.h"
#include "ZephaltUI/Main/StoredFileCheck.h"
#include "ZephaltUI/SystemTrash.h"
#include "ZephaltUI/TrashRefusals.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

namespace {

/// Blanks (Unicode space separators) and tabs; line breaks are not.
bool isBlankOrTab(UChar32 c) { return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); }

/// `text` without blanks and tabs at either end; everything else, invalid UTF-8 included, kept.
std::string trimmedOfBlanks(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (!isBlankOrTab(c)) break;
    start = next;
  }
  std::int32_t end = length;
  while (end > start) {
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (!isBlankOrTab(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

/// Calls `take` with each stored file of `record` that `check` finds still in its folder exactly
/// as uploaded, in catalog order; each file is checked just before `take` gets it. Ends before
/// the next file once `stop` is requested.
template <class Take>
void forEachRemovable(const ArchiveRecord& record, const ArchiveDetailModel::MakeCheck& check, std::stop_token stop,
                      Take take) {
  const std::vector<CatalogFile> candidates = storedFiles(record);
  if (candidates.empty()) return;
  const StoredFileTest unchanged = check(record.sourcePath);
  for (const CatalogFile& file : candidates) {
    if (stop.stop_requested()) return;
    if (unchanged(file)) take(file);
  }
}

/// How many stored files of `record` are removable, and their catalog bytes. Throws
/// `OperationCancelled` once `stop` is requested, before the next file.
RemovableSummary summarizeRemovable(const ArchiveRecord& record, const ArchiveDetailModel::MakeCheck& check,
                                    std::stop_token stop) {
  RemovableSummary summary;
  forEachRemovable(record, check, stop, [&](const CatalogFile& file) {
    ++summary.count;
    summary.bytes += file.size;
  });
  throwIfCancelled(stop);
  return summary;
}

/// Moves the removable files of `record` to the Trash, one after another in catalog order, each
/// checked again just before it moves; returns how many moved. The files the Trash refused go to
/// `log`, one line per reason, also after a stop, which ends the pass before the next file.
int moveRemovableFiles(const ArchiveRecord& record, const ArchiveDetailModel::Trash& trash,
                       const ArchiveDetailModel::MakeCheck& check, ActivityLog& log, std::stop_token stop) {
  int moved = 0;
  TrashRefusals refusals;
  forEachRemovable(record, check, stop, [&](const CatalogFile& file) {
    const auto path = joinRelativePath(record.sourcePath, file.relativePath);
    if (!path) return;  // never the case: a removable file's path was joined already
    try {
      trash(*path);
      ++moved;
    } catch (const std::exception& error) {
      refusals.add(*path, error);  // it stays where it is; the others still go
    }
  });
  refusals.write(log);
  return moved;
}

}  // namespace

void ArchiveDetailModel::moveToSystemTrash(const std::filesystem::path& file) { moveToTrash(file); }

ArchiveDetailModel::ArchiveDetailModel(ArchiveRecord record, PriceTable prices, Date now, Trash trash, MakeCheck check,
                                       ActivityLog* log, QObject* parent)
    : QObject(parent),
      record_(std::make_shared<const ArchiveRecord>(std::move(record))),
      prices_(std::move(prices)),
      now_(now),
      trash_(trash ? std::move(trash) : Trash(moveToSystemTrash)),
      check_(check ? std::move(check) : MakeCheck(storedFileTest)),
      log_(log != nullptr ? log : &ActivityLog::shared()) {
  // The search index of a large catalog takes a while; made ahead on a worker, the first typed
  // letter does not wait for it.
  indexing_ = startWorker(
      this, "search index",
      [record = record_](std::stop_token stop) { return std::make_shared<const PathSearch>(record->files, stop); },
      [this](Outcome<std::shared_ptr<const PathSearch>> outcome) {
        if (!pathSearch_ && outcome.succeeded()) pathSearch_ = outcome.value();
      });
}

ArchiveDetailModel::~ArchiveDetailModel() {
  indexing_.request_stop();
  removableCheck_.request_stop();
  removal_.request_stop();
}

void ArchiveDetailModel::setSearch(std::string text) {
  if (text == search_) return;
  search_ = std::move(text);
  emit searchChanged();
}

bool ArchiveDetailModel::isSearching() const { return !trimmedOfBlanks(search_).empty(); }

void ArchiveDetailModel::setSelection(std::set<std::string> paths) {
  if (paths == selection_) return;
  selection_ = std::move(paths);
  emit selectionChanged();
}

const FileTree& ArchiveDetailModel::tree() const {
  if (!tree_) tree_ = std::make_unique<FileTree>(record_->files);
  return *tree_;
}

std::vector<std::uint32_t> ArchiveDetailModel::matchingFiles() const {
  const std::string text = trimmedOfBlanks(search_);
  if (text.empty()) {
    std::vector<std::uint32_t> all(record_->files.size());
    std::iota(all.begin(), all.end(), 0U);
    return all;
  }
  if (!pathSearch_) pathSearch_ = std::make_shared<const PathSearch>(record_->files);  // not made ahead yet
  return pathSearch_->matching(text);
}

std::optional<std::string> ArchiveDetailModel::paidThroughText() const {
  if (record_->objects.empty()) return std::nullopt;
  return "Minimum paid through " + Format::day(minimumPaidThrough(*record_, prices_));
}

std::optional<std::string> ArchiveDetailModel::commitmentText() const {
  const Decimal owed = remainingCommitment(record_->objects, now_, prices_);
  if (owed.sign() <= 0) return std::nullopt;
  return "Still owed under the 6-month minimum: " + Format::money(owed);
}

std::optional<std::string> ArchiveDetailModel::removalUnavailableReason() const {
  if (record_->sourceKind == SourceKind::iCloudDrive)
    return "This folder is in iCloud Drive. Moving it to the Trash would delete it from all your devices, so "
           "Zephalt won't offer it.";
  if (record_->status != ArchiveStatus::complete)
    return "You can remove files from this computer once the upload is finished and checked.";
  if (record_->files.empty())
    return "Photos sent to Amazon Photos stay on this computer, because Zephalt can't check that Amazon has them.";
  return std::nullopt;
}

std::vector<CatalogFile> ArchiveDetailModel::removableFiles() const {
  std::vector<CatalogFile> removable;
  forEachRemovable(*record_, check_, {}, [&](const CatalogFile& file) { removable.push_back(file); });
  return removable;
}

void ArchiveDetailModel::checkRemovableFiles() {
  removableCheck_.request_stop();
  const std::uint64_t run = ++removableCheckRun_;
  checkingRemovable_ = true;
  removableSummary_.reset();
  emit removableCheckChanged();
  // One look at the disk per stored file: a million of them would hold up the window for seconds.
  removableCheck_ = startWorker(
      this, "check files",
      [record = record_, check = check_](std::stop_token stop) { return summarizeRemovable(*record, check, stop); },
      [this, run](Outcome<RemovableSummary> outcome) {
        if (run != removableCheckRun_) return;  // stopped, or a later check took its place
        checkingRemovable_ = false;
        // Only a stop or a lack of memory make it fail, and a stop was dealt with above.
        removableSummary_ = outcome.succeeded() ? outcome.value() : RemovableSummary{};
        emit removableCheckChanged();
      });
}

void ArchiveDetailModel::stopCheckingRemovableFiles() {
  if (!checkingRemovable_) return;
  removableCheck_.request_stop();
  ++removableCheckRun_;
  checkingRemovable_ = false;
  emit removableCheckChanged();
}

void ArchiveDetailModel::removeFromMac(std::function<void(int moved)> done) {
  if (removing_) return;
  removing_ = true;
  emit removingChanged();
  // A million files take minutes to check and move: the window goes on answering meanwhile.
  removal_ = startWorker(
      this, "move to Trash",
      [record = record_, trash = trash_, check = check_, log = log_](std::stop_token stop) {
        return moveRemovableFiles(*record, trash, check, *log, stop);
      },
      [this, done = std::move(done)](Outcome<int> outcome) {
        removing_ = false;
        emit removingChanged();
        if (done) done(outcome.succeeded() ? outcome.value() : 0);
      });
}

std::optional<std::string> amazonPhotosNote(const ArchiveRecord& record) {
  if (record.files.empty() || record.amazonPhotos.empty()) return std::nullopt;
  return Format::count(static_cast<std::int64_t>(record.amazonPhotos.size()), "photo") +
         " handed to Amazon Photos, not verified";
}

}  // namespace zephalt

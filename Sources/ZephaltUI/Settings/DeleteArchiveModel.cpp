#include "ZephaltUI/Settings/DeleteArchiveModel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/Ledger.h"
#include "ZephaltCore/PathOrder.h"
#include "ZephaltUI/Format/Format.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

bool hasLiveObject(const ArchiveRecord& record) {
  return std::any_of(record.objects.begin(), record.objects.end(),
                     [](const StoredObject& object) { return !object.deletedAt; });
}

DeleteArchiveModel::DeleteArchiveModel(std::shared_ptr<const ArchiveRecord> record, std::shared_ptr<LocalStore> store,
                                       std::shared_ptr<StorageService> service, PriceTable prices, Date now,
                                       QObject* parent)
    : QObject(parent),
      record_(std::move(record)),
      store_(std::move(store)),
      service_(std::move(service)),
      prices_(std::move(prices)),
      now_(now) {}

DeleteArchiveModel::~DeleteArchiveModel() {
  if (count_) count_->request_stop();
}

template <class T>
void DeleteArchiveModel::assign(T& field, T value, void (DeleteArchiveModel::*signal)()) {
  if (field == value) return;
  field = std::move(value);
  emit(this->*signal)();
  emit changed();
}

void DeleteArchiveModel::setTypedName(std::string name) {
  assign(typedName_, std::move(name), &DeleteArchiveModel::typedNameChanged);
}

// MARK: Derived

Decimal DeleteArchiveModel::earlyDeleteCharge() const {
  // Deleted objects owe nothing more, so all objects give what the live ones owe.
  return remainingCommitment(record_->objects, now_, prices_);
}

std::string DeleteArchiveModel::chargeText(const Decimal& charge) {
  if (charge > Decimal(0)) {
    return "Deleting now still costs " + Format::money(charge) +
           ", because Amazon charges for 6 months of storage even if you delete sooner.";
  }
  return "Deleting now costs nothing. These files are past their 6-month minimum.";
}

std::vector<std::shared_ptr<const ArchiveRecord>> DeleteArchiveModel::dependentArchives() const {
  std::vector<std::shared_ptr<const ArchiveRecord>> dependents = store_->sharedArchives();
  std::erase_if(dependents, [&](const auto& archive) {
    return archive->previousArchiveID != record_->id || !hasLiveObject(*archive);
  });
  return dependents;
}

std::vector<std::string> DeleteArchiveModel::warnings() const {
  std::vector<std::string> sentences;
  if (const std::int64_t missing = missingFromMacCount_.value_or(0); missing > 0) {
    sentences.push_back(Format::count(missing, "file") + " from this archive " + (missing == 1 ? "isn't" : "aren't") +
                        " on this computer anymore. After deleting, there's no other copy.");
  }
  for (const auto& dependent : dependentArchives()) {
    sentences.push_back("\"" + dependent->name +
                        "\" only stored what changed after this archive. Its other files live here, so deleting "
                        "this removes them from storage too.");
  }
  return sentences;
}

bool DeleteArchiveModel::canDelete() const {
  // The path order's key is the NFC form: equal keys are canonically equivalent texts.
  return !isDeleting_ && !deleted_ && !isCounting_ && pathSortKey(typedName_) == pathSortKey(record_->name);
}

// MARK: Counting missing files

std::int64_t DeleteArchiveModel::countMissing(const ArchiveRecord& record, std::stop_token stop) {
  const std::filesystem::path folder(record.sourcePath);
  std::int64_t missing = 0;
  for (const auto& file : record.files) {
    throwIfCancelled(stop);
    const auto path = joinRelativePath(folder, file.relativePath);
    std::error_code error;
    // `exists` follows links; an error (a folder on the way that cannot be searched) leaves the
    // file unreachable, which for the user is the same as gone.
    if (!path || !std::filesystem::exists(*path, error)) ++missing;
  }
  return missing;
}

void DeleteArchiveModel::countMissingFiles() {
  if (count_) return;
  assign(isCounting_, true, &DeleteArchiveModel::isCountingChanged);
  // One query per catalog file: a million of them would hold up the window for seconds.
  count_ = startWorker(
      this, "count missing", [record = record_](std::stop_token stop) { return countMissing(*record, stop); },
      [this](Outcome<std::int64_t> outcome) {
        // Only a stop, which comes with this model's end, or a lack of memory make it fail; the
        // sheet then shows the warnings it can.
        if (outcome.succeeded()) {
          assign(missingFromMacCount_, std::optional<std::int64_t>(outcome.value()),
                 &DeleteArchiveModel::missingFromMacCountChanged);
        }
        assign(isCounting_, false, &DeleteArchiveModel::isCountingChanged);
      });
}

// MARK: Deleting

ArchiveRecord DeleteArchiveModel::stamped(ArchiveRecord record, Date date) {
  for (auto& object : record.objects) {
    if (!object.deletedAt) object.deletedAt = date;
  }
  return record;
}

void DeleteArchiveModel::deleteArchive() {
  if (!canDelete()) return;
  assign(isDeleting_, true, &DeleteArchiveModel::isDeletingChanged);
  assign(error_, std::optional<std::string>(), &DeleteArchiveModel::errorChanged);
  // The stamp is saved by the worker itself, so it never depends on this model (or its sheet)
  // still existing when the service returns.
  startWorker(
      this, "delete archive",
      [service = service_, store = store_, record = record_, now = now_](std::stop_token stop) {
        service->deleteArchive(*record, stop);
        store->save(stamped(*record, now));
      },
      [this](Outcome<void> outcome) {
        if (outcome.succeeded()) {
          assign(deleted_, true, &DeleteArchiveModel::deletedChanged);
        } else {
          bool incomplete = false;
          try {
            std::rethrow_exception(outcome.error());
          } catch (const DeleteIncomplete&) {
            incomplete = true;
          } catch (...) {
          }
          const std::string_view message = incomplete ? incompleteMessage : nothingDeletedMessage;
          assign(error_, std::optional<std::string>(message), &DeleteArchiveModel::errorChanged);
        }
        assign(isDeleting_, false, &DeleteArchiveModel::isDeletingChanged);
      });
}

}  // namespace zephalt

#include "ZephaltUI/Settings/DeleteArchiveModel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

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

DeleteArchiveModel::DeleteArchiveModel(ArchiveRecord record, std::shared_ptr<LocalStore> store,
                                       std::shared_ptr<StorageService> service, PriceTable prices, Date now,
                                       QObject* parent)
    : QObject(parent),
      record_(std::move(record)),
      store_(std::move(store)),
      service_(std::move(service)),
      prices_(std::move(prices)),
      now_(now) {}

DeleteArchiveModel::~DeleteArchiveModel() = default;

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

std::vector<StoredObject> DeleteArchiveModel::liveObjects() const {
  std::vector<StoredObject> live;
  for (const auto& object : record_.objects) {
    if (!object.deletedAt) live.push_back(object);
  }
  return live;
}

Decimal DeleteArchiveModel::earlyDeleteCharge() const { return remainingCommitment(liveObjects(), now_, prices_); }

std::string DeleteArchiveModel::chargeText() const {
  const Decimal charge = earlyDeleteCharge();
  if (charge > Decimal(0)) {
    return "Deleting now still costs " + Format::money(charge) +
           ", because Amazon charges for 6 months of storage even if you delete sooner.";
  }
  return "Deleting now costs nothing. These files are past their 6-month minimum.";
}

std::int64_t DeleteArchiveModel::missingFromMacCount() const {
  const std::filesystem::path folder(record_.sourcePath);
  std::int64_t missing = 0;
  for (const auto& file : record_.files) {
    const auto path = joinRelativePath(folder, file.relativePath);
    std::error_code error;
    // `exists` follows links; an error (a folder on the way that cannot be searched) leaves the
    // file unreachable, which for the user is the same as gone.
    if (!path || !std::filesystem::exists(*path, error)) ++missing;
  }
  return missing;
}

std::vector<ArchiveRecord> DeleteArchiveModel::dependentArchives() const {
  std::vector<ArchiveRecord> dependents;
  for (auto& archive : store_->archives()) {
    if (archive.previousArchiveID == record_.id && hasLiveObject(archive)) dependents.push_back(std::move(archive));
  }
  return dependents;
}

std::vector<std::string> DeleteArchiveModel::warnings() const {
  std::vector<std::string> sentences;
  if (const std::int64_t missing = missingFromMacCount(); missing > 0) {
    sentences.push_back(Format::count(missing, "file") + " from this archive " + (missing == 1 ? "isn't" : "aren't") +
                        " on this Mac anymore. After deleting, there's no other copy.");
  }
  for (const auto& dependent : dependentArchives()) {
    sentences.push_back("\"" + dependent.name +
                        "\" only stored what changed after this archive. Its other files live here, so deleting "
                        "this removes them from storage too.");
  }
  return sentences;
}

bool DeleteArchiveModel::canDelete() const {
  // The path order's key is the NFC form: equal keys are canonically equivalent texts.
  return !isDeleting_ && !deleted_ && pathSortKey(typedName_) == pathSortKey(record_.name);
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
      [service = service_, store = store_, record = record_, now = now_](std::stop_token stop) mutable {
        service->deleteArchive(record, stop);
        store->save(stamped(std::move(record), now));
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

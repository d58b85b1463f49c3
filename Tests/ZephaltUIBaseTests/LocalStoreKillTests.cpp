// A store killed (SIGKILL) at any moment of a long run of assignments leaves every file with its
// old or its new content, never a mix or an empty file, and the next start loads it and clears
// away the temporary file of the cut-short write. The writing
// runs in a child process, this same test program started on the one disabled test below, which
// kills itself after a random delay while it writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <random>
#include <thread>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::utc;

// Version v of each value, large enough that a write takes a while. Each value carries its
// version in a text ("v<version>…"), so a value read back tells which one it is.

std::string tag(std::int64_t version) { return "v" + std::to_string(version); }

std::vector<ScannedFile> filesOf(std::int64_t version, int count) {
  std::vector<ScannedFile> files;
  for (int i = 0; i < count; ++i)
    files.push_back({"Album " + std::to_string(i / 50) + "/IMG_" + std::to_string(i) + ".jpg", (version + i) % 5000,
                     utc(2023, 1, 1) + milliseconds{version * 7 + i}, false});
  return files;
}

AppSettings settingsVersion(std::int64_t version) {
  AppSettings settings;
  settings.bucket = tag(version);
  settings.restoreDays = static_cast<int>(version % 30);
  settings.budgetUSD = Decimal(version) / Decimal(100);
  settings.findSpaceDrives = {"/media/" + tag(version)};
  return settings;
}

std::vector<QueuedUpload> queueVersion(std::int64_t version) {
  std::vector<QueuedUpload> queue;
  for (int k = 0; k <= version % 3; ++k) {
    auto files = filesOf(version, 400);
    auto plan = planArchive(files, PlanMode::smartBundling, 4000, 100'000, 100);
    queue.push_back({.archiveID = tag(version) + "-" + std::to_string(k),
                     .name = "Photos",
                     .rootPath = "/home/ana/Photos",
                     .files = std::move(files),
                     .plan = std::move(plan),
                     .createdAt = utc(2024, 1, 1) + milliseconds{version},
                     .progress = 0.25});
  }
  return queue;
}

std::vector<PendingRestore> restoresVersion(std::int64_t version) {
  std::vector<PendingRestore> restores;
  for (int k = 0; k <= version % 2; ++k) {
    PendingRestore restore{.id = tag(version) + "-" + std::to_string(k), .archiveID = "a", .archiveName = "A"};
    for (const auto& file : filesOf(version, 300)) restore.paths.push_back(file.relativePath);
    restore.objectKeys = {"k"};
    restore.requestedAt = utc(2024, 2, 1) + milliseconds{version};
    restores.push_back(std::move(restore));
  }
  return restores;
}

DownloadLog ledgerVersion(std::int64_t version) {
  DownloadLog log;
  for (int i = 0; i < 200; ++i) log.entries.push_back({utc(2024, 3, 1) + milliseconds{i}, version});
  return log;
}

ArchiveRecord recordVersion(std::int64_t version) {
  ArchiveRecord record;
  record.id = "kill/test";
  record.name = tag(version);
  record.sourcePath = "/home/ana/Photos";
  record.createdAt = utc(2024, 1, 1);
  record.status = ArchiveStatus::complete;
  for (const auto& file : filesOf(version, 3000))
    record.files.push_back(
        {file.relativePath, file.size, file.modified, StoredLocation::object("o/" + file.relativePath)});
  return record;
}

/// The version in a text made by `tag`.
std::int64_t versionIn(const std::string& text) {
  if (text.empty() || text[0] != 'v') throw std::runtime_error("no version in " + text);
  return std::stoll(text.substr(1));
}

TEST(LocalStoreKillChild, DISABLED_WritesUntilKilled) {
  std::string folder;
  std::int64_t base = 0, delayMicros = 0;
  std::getline(std::cin, folder);
  std::cin >> base >> delayMicros;
  LocalStore store(folder);
  std::thread([delayMicros] {
    std::this_thread::sleep_for(microseconds{delayMicros});
    ::kill(::getpid(), SIGKILL);
  }).detach();
  for (std::int64_t version = base; version < base + 1'000'000; ++version) {
    store.setSettings(settingsVersion(version));
    store.setUploadQueue(queueVersion(version));
    store.setPendingRestores(restoresVersion(version));
    store.setDownloadLog(ledgerVersion(version));
    store.save(recordVersion(version));
  }
}

/// The version the file holds, or -1 when it does not exist; the file must decode strictly and
/// hold exactly that version's value.
template <typename T>
std::int64_t checkedVersion(const fs::path& file, T (*decode)(std::string_view), std::int64_t (*versionOf)(const T&),
                            T (*make)(std::int64_t)) {
  if (!fs::exists(file)) return -1;
  const auto text = readFileContents(file);
  EXPECT_FALSE(text.empty()) << file;
  T value;
  try {
    value = decode(text);
  } catch (const std::exception& error) {
    ADD_FAILURE() << file << " does not decode: " << error.what();
    return -1;
  }
  const auto version = versionOf(value);
  EXPECT_TRUE(value == make(version)) << file << " holds a mix of versions";
  return version;
}

TEST(LocalStore, KilledWritersLeaveOldOrNewFilesNeverAMix) {
  const auto program = fs::read_symlink("/proc/self/exe");
  test::TemporaryFolder temporary;
  const auto folder = temporary / "Zephalt";
  std::mt19937 random(2024);
  for (int round = 0; round < 12; ++round) {
    const std::int64_t base = round * 1'000'000;
    const auto delay = std::uniform_int_distribution<std::int64_t>(0, 250'000)(random);
    const auto result =
        test::runProcess({program.string(), "--gtest_filter=LocalStoreKillChild.DISABLED_WritesUntilKilled",
                          "--gtest_also_run_disabled_tests"},
                         folder.string() + "\n" + std::to_string(base) + " " + std::to_string(delay) + "\n");
    ASSERT_EQ(result.exitCode, 128 + SIGKILL) << result.standardOutput << result.standardError;

    const auto settings = checkedVersion<AppSettings>(
        folder / "settings.json",
        [](std::string_view text) {
          // Reading settings never fails; a file it could not read gives defaults, without a bucket.
          auto settings = decodeSettings(text);
          if (!settings.bucket) throw std::runtime_error("read as defaults");
          return settings;
        },
        [](const AppSettings& s) { return versionIn(s.bucket.value_or("")); }, settingsVersion);
    const auto queue = checkedVersion<std::vector<QueuedUpload>>(
        folder / "upload-queue.json", decodeStoreJson<std::vector<QueuedUpload>>,
        [](const std::vector<QueuedUpload>& q) { return versionIn(q.at(0).archiveID); }, queueVersion);
    const auto restores = checkedVersion<std::vector<PendingRestore>>(
        folder / "restores.json", decodeStoreJson<std::vector<PendingRestore>>,
        [](const std::vector<PendingRestore>& r) { return versionIn(r.at(0).id); }, restoresVersion);
    const auto ledger = checkedVersion<DownloadLog>(
        folder / "downloads.json", decodeStoreJson<DownloadLog>,
        [](const DownloadLog& log) { return log.entries.at(0).bytes; }, ledgerVersion);
    const auto catalog = checkedVersion<ArchiveRecord>(
        folder / "archives/kill_test.json", [](std::string_view text) { return CatalogCodec::decode(text); },
        [](const ArchiveRecord& r) { return versionIn(r.name); }, recordVersion);
    // Files are written in this order for each version, one after another.
    EXPECT_GE(settings, queue);
    EXPECT_GE(queue, restores);
    EXPECT_GE(restores, ledger);
    EXPECT_GE(ledger, catalog);

    const LocalStore store(folder);
    // The temporary file of the write the kill cut short is gone once the store has opened.
    for (const auto& inside : {folder, folder / "archives"})
      for (const auto& entry : fs::directory_iterator(inside))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    if (settings >= 0) {
      EXPECT_EQ(store.settings(), settingsVersion(settings));
    }
    if (queue >= 0) {
      EXPECT_TRUE(store.uploadQueue() == queueVersion(queue));
    }
    if (restores >= 0) {
      EXPECT_TRUE(store.pendingRestores() == restoresVersion(restores));
    }
    if (ledger >= 0) {
      EXPECT_EQ(store.downloadLog(), ledgerVersion(ledger));
    }
    if (catalog >= 0) {
      EXPECT_TRUE(store.archives().at(0) == recordVersion(catalog));
    }
  }
}

}  // namespace
}  // namespace zephalt

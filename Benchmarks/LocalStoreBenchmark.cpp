// The local store against the catalog codec alone, in one run. Run: Benchmarks/local_store.sh.
//   LocalStoreBenchmark load DIR   fills DIR with 200 catalogs of 10,000 files and a queue of 100
//                                  uploads of 1,000 files, then times (best of 5, alternating)
//                                  reading and decoding the catalogs with the codec alone, and
//                                  making a LocalStore on DIR, which loads all of it
//   LocalStoreBenchmark save DIR   times CatalogCodec::encode of a 1,000,000-file record and one
//                                  atomic write of its text, against LocalStore::save of the same
//                                  record (best of 5, alternating), and the memory save needs
//                                  beyond the record itself
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CatalogRecords.h"
#include "MemoryProbe.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"

using namespace zephalt;
namespace fs = std::filesystem;

namespace {

constexpr int catalogCount = 200;
constexpr int filesPerCatalog = 10'000;
constexpr int queueLength = 100;
constexpr int filesPerUpload = 1'000;

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

std::string archiveID(int index) {
  char id[48];
  std::snprintf(id, sizeof id, "2024-01-%02d-%06d", index % 28 + 1, index);
  return id;
}

QueuedUpload queuedUpload(int index) {
  std::vector<ScannedFile> files;
  for (int i = 0; i < filesPerUpload; ++i)
    files.push_back({"Documents/Project " + std::to_string(i / 100) + "/file-" + std::to_string(i) + ".pdf", 1000 + i,
                     Date{std::chrono::milliseconds{1'650'000'000'000 + i}}, false});
  auto plan = planArchive(files, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                          standardMaxFilesPerBundle);
  return {.archiveID = "queued-" + std::to_string(index),
          .name = "Documents",
          .rootPath = "/home/ana/Documents " + std::to_string(index),
          .files = std::move(files),
          .plan = std::move(plan),
          .createdAt = Date{std::chrono::milliseconds{1'700'000'000'000 + index}}};
}

/// Writes the catalogs and the queue into `dir` unless an earlier run left them there.
std::size_t prepare(const fs::path& dir) {
  fs::create_directories(dir / "archives");
  std::size_t bytes = 0;
  for (int c = 0; c < catalogCount; ++c) {
    const auto file = dir / "archives" / (archiveID(c) + ".json");
    if (!fs::exists(file))
      writeFileAtomically(file, CatalogCodec::encode(bench::photoLibraryRecord(archiveID(c), filesPerCatalog, c)));
    bytes += fs::file_size(file);
  }
  const auto queueFile = dir / "upload-queue.json";
  if (!fs::exists(queueFile)) {
    std::vector<QueuedUpload> queue;
    for (int i = 0; i < queueLength; ++i) queue.push_back(queuedUpload(i));
    writeFileAtomically(queueFile, encodeStoreJson(queue));
  }
  std::printf("store folder: %d catalogs, %.1f MB of catalog JSON; queue of %d uploads, %.1f MB\n", catalogCount,
              megabytes(bytes), queueLength, megabytes(fs::file_size(queueFile)));
  return bytes;
}

/// What the codec alone does for the same catalogs: list them, read each file and decode it,
/// keeping the records as the store does.
std::vector<ArchiveRecord> decodeAlone(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir / "archives")) files.push_back(entry.path());
  std::vector<ArchiveRecord> records;
  records.reserve(files.size());
  for (const auto& file : files) records.push_back(CatalogCodec::decode(readFileContents(file)));
  return records;
}

void load(const fs::path& dir) {
  const std::size_t bytes = prepare(dir);
  double codec = 1e9, store = 1e9;
  for (int round = 0; round < 5; ++round) {
    std::vector<ArchiveRecord> records;
    codec = std::min(codec, bench::secondsFor([&] { records = decodeAlone(dir); }));
    if (records.size() != catalogCount) std::printf("codec read %zu catalogs\n", records.size());
    records.clear();
    std::optional<LocalStore> loaded;
    store = std::min(store, bench::secondsFor([&] { loaded.emplace(dir); }));
    if (loaded->archives().size() != catalogCount || loaded->uploadQueue().size() != queueLength)
      std::printf("store loaded %zu catalogs and %zu uploads\n", loaded->archives().size(),
                  loaded->uploadQueue().size());
  }
  std::printf("codec alone: read and decode %d catalogs, best of 5: %.3f s = %.0f MB/s\n", catalogCount, codec,
              megabytes(bytes) / codec);
  std::printf(
      "LocalStore construction (catalogs, queue and the rest), best of 5: %.3f s = %.2f x the codec alone "
      "(target at most 1.3)\n",
      store, store / codec);
}

void save(const fs::path& dir) {
  const auto record = bench::photoLibraryRecord("2F1E0C4A-8E34-4C1B-9B8E-5A3F6D7E8C9B", 1'000'000, 3);
  double encode = 1e9, encodeAndWrite = 1e9, saved = 1e9;
  std::int64_t extra = 0;
  for (int round = 0; round < 5; ++round) {
    const auto folder = dir / std::to_string(round);
    fs::create_directories(folder);
    // The codec's part: encode, then one atomic write of the text, outside the store. Like save,
    // it works on a fresh copy of the record (save keeps the record it is given), made before the
    // timing, so both meet the same state of memory.
    {
      const auto copy = record;
      std::string text;
      const double encoding = bench::secondsFor([&] { text = CatalogCodec::encode(copy); });
      const double writing = bench::secondsFor([&] { writeFileAtomically(folder / "codec.json", text); });
      encode = std::min(encode, encoding);
      encodeAndWrite = std::min(encodeAndWrite, encoding + writing);
    }
    // A fresh store each round, so no earlier record is freed inside the timing.
    LocalStore store(folder / "store");
    auto copy = record;
    const auto baseline = bench::resetPeak();
    // The store writes in the background: the save counts until its file is on disk.
    saved = std::min(saved, bench::secondsFor([&] {
                       store.save(std::move(copy));
                       store.flush();
                     }));
    extra = std::max(extra, bench::statusBytes("VmHWM") - baseline);
  }
  const auto size = fs::file_size(dir / "0/codec.json");
  std::printf("encode alone: %zu files, %.1f MB of JSON, best of 5: %.3f s = %.0f MB/s\n", record.files.size(),
              megabytes(size), encode, megabytes(size) / encode);
  std::printf("encode, then an atomic write of the text (write, fsync, rename), best of 5: %.3f s = %.0f MB/s\n",
              encodeAndWrite, megabytes(size) / encodeAndWrite);
  std::printf("LocalStore::save, best of 5: %.3f s = %.0f MB/s = %.2f x encode and write outside the store\n", saved,
              megabytes(size) / saved, saved / encodeAndWrite);
  std::printf("save's peak memory above the record it keeps: %.2f x the JSON's size (one buffer is 1.0)\n",
              static_cast<double>(extra) / static_cast<double>(size));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "load") {
    load(argv[2]);
  } else if (mode == "save") {
    save(argv[2]);
  } else {
    std::fprintf(stderr, "usage: %s load|save DIR\n", argv[0]);
    return 2;
  }
}

// Catalog encode and decode of a 1,000,000-file record: throughput in MB of JSON per second, and
// the peak memory of decoding against the JSON's size. Decoding is measured in a fresh process
// so that nothing of the encoding is left in the allocator. Run: Benchmarks/catalog_codec.sh.
//   CatalogCodecBenchmark encode FILE   builds the record, encodes it (best of 3), writes FILE
//   CatalogCodecBenchmark decode FILE   reads FILE, decodes it once for memory, then best of 3
#include <cstdio>
#include <string>

#include "CatalogRecords.h"
#include "MemoryProbe.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"

using namespace zephalt;

namespace {

constexpr const char* archiveID = "2F1E0C4A-8E34-4C1B-9B8E-5A3F6D7E8C9B";

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

void encode(const char* file) {
  const auto record = bench::photoLibraryRecord(archiveID, 1'000'000, 3);
  std::string text;
  double best = 1e9;
  for (int round = 0; round < 3; ++round)
    best = std::min(best, bench::secondsFor([&] { text = CatalogCodec::encode(record); }));
  writeFileAtomically(file, text);
  std::printf("encode: %zu files, %.1f MB of JSON, best of 3: %.3f s = %.0f MB/s (target at least 100)\n",
              record.files.size(), megabytes(text.size()), best, megabytes(text.size()) / best);
}

void decode(const char* file) {
  const std::string text = readFileContents(file);
  const auto baseline = bench::resetPeak();
  std::size_t files = 0;
  double best = bench::secondsFor([&] { files = CatalogCodec::decode(text).files.size(); });
  const auto peak = bench::statusBytes("VmHWM");
  for (int round = 1; round < 3; ++round) best = std::min(best, bench::secondsFor([&] { CatalogCodec::decode(text); }));
  const double size = static_cast<double>(text.size());
  std::printf("decode: %zu files, best of 3: %.3f s = %.0f MB/s (target at least 100)\n", files, best,
              megabytes(text.size()) / best);
  std::printf(
      "decode peak memory: %.2f x the JSON's size for the whole process with the JSON text itself, "
      "%.2f x above it (target at most 2.5)\n",
      static_cast<double>(peak) / size, static_cast<double>(peak - baseline) / size);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  if (mode == "encode") {
    encode(argv[2]);
  } else if (mode == "decode") {
    decode(argv[2]);
  } else {
    std::fprintf(stderr, "usage: %s encode|decode FILE\n", argv[0]);
    return 2;
  }
}

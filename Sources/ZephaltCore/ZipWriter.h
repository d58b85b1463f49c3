#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/ScanResult.h"

namespace zephalt {

/// Where one written entry's bytes lie inside the zip: one byte range from `dataOffset` of
/// `length` bytes is the file, unchanged, and `crc32` checks it.
struct ZipEntryLocation {
  std::string relativePath;
  std::int64_t dataOffset = 0;  ///< from the start of the zip to the entry's first data byte
  std::int64_t length = 0;      ///< number of data bytes (the file's size; entries are stored)
  std::uint32_t crc32 = 0;      ///< CRC-32 of the data

  bool operator==(const ZipEntryLocation&) const = default;
};

/// JSON form of an entry: an object with the keys "crc32", "dataOffset", "length" and
/// "relativePath" (the field names), all required on reading. Nothing stores it; it is there for
/// callers that report entries.
void writeJson(JsonWriter& writer, const ZipEntryLocation& entry, DateForm form);
template <>
ZipEntryLocation readJson<ZipEntryLocation>(JsonReader& reader, DateForm form);

/// The result of writing one bundle.
struct BundleWriteResult {
  std::vector<ZipEntryLocation> entries;  ///< in entry order
  std::vector<SkippedFile> skipped;       ///< files gone (`vanished`) or unreadable (`unreadable`)
  std::int64_t totalBytes = 0;            ///< everything emitted: entries, central directory, end record

  bool operator==(const BundleWriteResult&) const = default;
};

/// A file of the bundle was not as the scan saw it. Callers word it for people; `what()` is a
/// diagnostic only. Equal when kind and path are equal.
class ZipWriteError : public std::runtime_error {
 public:
  enum class Kind {
    fileChanged,      ///< its size or modification time (to the millisecond) differs from the scan
    fileUnavailable,  ///< it vanished or cannot be read, and the caller asked not to skip
  };

  static ZipWriteError fileChanged(std::string relativePath) { return {Kind::fileChanged, std::move(relativePath)}; }
  static ZipWriteError fileUnavailable(std::string relativePath) {
    return {Kind::fileUnavailable, std::move(relativePath)};
  }

  Kind kind() const { return kind_; }
  const std::string& relativePath() const { return relativePath_; }
  bool operator==(const ZipWriteError& other) const {
    return kind_ == other.kind_ && relativePath_ == other.relativePath_;
  }

 private:
  ZipWriteError(Kind kind, std::string relativePath);
  Kind kind_;
  std::string relativePath_;
};

/// The bundle does not fit the plain zip format (a name of 65,536 bytes or more, an entry or an
/// offset or size of 4 GiB or more, more than 65,535 entries). Raised before any byte of the
/// record that would overflow reaches the sink; the planner's limits never lead here.
class ZipFormatLimitError : public std::length_error {
 public:
  using std::length_error::length_error;
};

/// Takes the bytes of a zip as they are produced. `write` blocks until the bytes are taken (an
/// upload sink sends a part before it returns) and throws to stop the writer; the writer calls it
/// from one thread, one call at a time, in order. The uploader's multipart sink and byte counter
/// implement it.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

/// Blocking calls on worker threads stand in for asynchronous writes, so the one interface
/// serves both uses.
using AsyncByteSink = ByteSink;

/// A sink that keeps everything in memory (tests, small bundles).
struct DataSink final : ByteSink {
  std::vector<std::uint8_t> data;
  void write(std::span<const std::uint8_t> bytes) override { data.insert(data.end(), bytes.begin(), bytes.end()); }
};

/// Writes one bundle as a stored zip into `sink`: for each file of `bundle`, in order, a local
/// header and the file's bytes (two sink writes), then the central directory and the end record
/// in one write. Names are UTF-8 (flag 0x0800), nothing is compressed, no zip64, no extra
/// fields, no comments; times are DOS times in the local time zone. The bytes depend only on the
/// files' names, bytes and scanned modification times and on the time zone.
///
/// Each file (below `root`, joined with `joinRelativePath`) is read whole once; its size and
/// modification time (to the millisecond) must still match the scan, else `ZipWriteError`
/// `fileChanged`. A file that has vanished or cannot be read is listed in `skipped` and left out,
/// or, with `stopOnSkip`, ends the write with `fileUnavailable`. Memory: the largest file plus the
/// central directory.
///
/// Throws `ZipWriteError`, `ZipFormatLimitError`, `OperationCancelled` (checked before each
/// file), `std::system_error` when a file's attributes cannot be read, and whatever the sink
/// throws, unchanged. After a failure nothing more reaches the sink.
BundleWriteResult writeBundle(const BundlePlan& bundle, const std::filesystem::path& root, ByteSink& sink,
                              bool stopOnSkip, std::stop_token stop = {});

/// The same with the DOS times in `zone` instead of the local time zone. The uploader writes a
/// bundle in one fixed offset kept with its resume state, so a bundle continued after a change of
/// zone still has one date per entry in its local headers and its central directory.
BundleWriteResult writeBundle(const BundlePlan& bundle, const std::filesystem::path& root, ByteSink& sink,
                              bool stopOnSkip, TimeZone zone, std::stop_token stop = {});

/// The same, always skipping files that vanished or cannot be read.
BundleWriteResult writeBundle(const BundlePlan& bundle, const std::filesystem::path& root, ByteSink& sink);

/// The DOS form of a modification date, as zip headers store it.
struct DOSDateTime {
  std::uint16_t time = 0;  ///< hour × 2048 + minute × 32 + second ÷ 2
  std::uint16_t date = 0;  ///< (year − 1980) × 512 + month × 32 + day, the year clamped to 1980…2107
  bool operator==(const DOSDateTime&) const = default;
};

/// `modified` broken down in `calendar` (the writer uses the local time zone) into DOS form.
/// Odd seconds round down; years before 1980 are written as 1980 and after 2107 as 2107, with
/// the month, day and time unchanged.
DOSDateTime dosDateTime(Date modified, const Calendar& calendar);

}  // namespace zephalt

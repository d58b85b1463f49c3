#include "ZephaltCore/ZipWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

#include "ZephaltCore/CRC32.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltCore/ZipLayout.h"

namespace zephalt {

namespace {

constexpr auto zipEntryLocationMembers = std::tuple{
    jsonMember("crc32", &ZipEntryLocation::crc32),
    jsonMember("dataOffset", &ZipEntryLocation::dataOffset),
    jsonMember("length", &ZipEntryLocation::length),
    jsonMember("relativePath", &ZipEntryLocation::relativePath),
};

}  // namespace

void writeJson(JsonWriter& writer, const ZipEntryLocation& entry, DateForm form) {
  writeJsonMembers(writer, entry, form, zipEntryLocationMembers);
}

template <>
ZipEntryLocation readJson<ZipEntryLocation>(JsonReader& reader, DateForm form) {
  return readJsonMembers<ZipEntryLocation>(reader, "ZipEntryLocation", form, zipEntryLocationMembers);
}

namespace fs = std::filesystem;

ZipWriteError::ZipWriteError(Kind kind, std::string relativePath)
    : std::runtime_error(
          std::string(kind == Kind::fileChanged ? "file changed since the scan: " : "file unavailable: ") +
          relativePath),
      kind_(kind),
      relativePath_(std::move(relativePath)) {}

DOSDateTime dosDateTime(Date modified, const Calendar& calendar) {
  const DateComponents c = calendar.components(modified);
  const int year = std::clamp(c.year - 1980, 0, 127);
  return {static_cast<std::uint16_t>(c.hour * 2048 + c.minute * 32 + c.second / 2),
          static_cast<std::uint16_t>(year * 512 + c.month * 32 + c.day)};
}

namespace {

constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionMadeBy = 0x0314;  // Unix, zip 2.0
constexpr std::uint16_t kUTF8Names = 0x0800;
constexpr std::uint32_t kRegularFileMode644 = 0x81A40000;
constexpr std::int64_t kMax32 = 0xFFFFFFFF;
constexpr std::size_t kMaxEntries = 0xFFFF;
constexpr std::size_t kMaxNameBytes = 0xFFFF;
// Files are read in slices this large and each slice is checksummed while it is still in the
// processor's cache; the slices land one after another in the file's buffer.
constexpr std::size_t kReadSlice = 256 * 1024;

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putName(std::vector<std::uint8_t>& out, const std::string& name) {
  out.insert(out.end(), name.begin(), name.end());
}

/// One entry's fields shared by its local header and its central record.
struct EntryFields {
  const std::string& name;
  DOSDateTime when;
  std::uint32_t crc;
  std::uint32_t length;
};

void putCommonFields(std::vector<std::uint8_t>& out, const EntryFields& e) {
  put16(out, kVersionNeeded);
  put16(out, kUTF8Names);
  put16(out, 0);  // stored
  put16(out, e.when.time);
  put16(out, e.when.date);
  put32(out, e.crc);
  put32(out, e.length);  // compressed size
  put32(out, e.length);  // uncompressed size
  put16(out, static_cast<std::uint16_t>(e.name.size()));
  put16(out, 0);  // extra field length
}

std::vector<std::uint8_t> localHeader(const EntryFields& e) {
  std::vector<std::uint8_t> out;
  out.reserve(ZipLayout::localHeaderBytes + e.name.size());
  put32(out, 0x04034B50);
  putCommonFields(out, e);
  putName(out, e.name);
  return out;
}

void appendCentralRecord(std::vector<std::uint8_t>& out, const EntryFields& e, std::uint32_t headerOffset) {
  put32(out, 0x02014B50);
  put16(out, kVersionMadeBy);
  putCommonFields(out, e);
  put16(out, 0);  // comment length
  put16(out, 0);  // disk number start
  put16(out, 0);  // internal attributes
  put32(out, kRegularFileMode644);
  put32(out, headerOffset);
  putName(out, e.name);
}

void appendEndRecord(std::vector<std::uint8_t>& out, std::size_t entries, std::int64_t directoryBytes,
                     std::int64_t directoryOffset) {
  put32(out, 0x06054B50);
  put16(out, 0);  // this disk
  put16(out, 0);  // disk of the central directory
  put16(out, static_cast<std::uint16_t>(entries));
  put16(out, static_cast<std::uint16_t>(entries));
  put32(out, static_cast<std::uint32_t>(directoryBytes));
  put32(out, static_cast<std::uint32_t>(directoryOffset));
  put16(out, 0);  // comment length
}

/// The one buffer a bundle's files are read into, grown to exactly the largest file so far (the
/// old buffer is freed first, and nothing is zero-filled).
class FileBuffer {
 public:
  void makeRoom(std::size_t bytes) {
    if (bytes <= capacity_) return;
    bytes_.reset();
    bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
    capacity_ = bytes;
  }
  std::uint8_t* data() { return bytes_.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
};

/// A file read whole into the writer's buffer, or the reason it was left out.
struct ReadOutcome {
  std::optional<SkipReason> skipped;
  std::size_t length = 0;
  std::uint32_t crc = 0;
};

ReadOutcome skippedBecause(SkipReason reason) { return {reason}; }

/// Reads `file` into the front of `buffer` (grown to the scanned size when needed) and
/// checksums it on the way. Throws `fileChanged` when the bytes or the fresh attributes do not
/// match the scan, `std::system_error` when the attributes cannot be read.
ReadOutcome readScannedFile(const ScannedFile& file, const fs::path& root, FileBuffer& buffer) {
  const auto path = joinRelativePath(root, file.relativePath);
  if (!path) return skippedBecause(SkipReason::unreadable);
  // O_NONBLOCK keeps a FIFO put in a file's place from blocking the open.
  FileDescriptor fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.isOpen())
    return skippedBecause(errno == ENOENT || errno == ENOTDIR ? SkipReason::vanished : SkipReason::unreadable);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throw std::system_error(errno, std::generic_category(), path->string());
  if (!S_ISREG(status.st_mode)) return skippedBecause(SkipReason::unreadable);
  if (file.size < 0) throw ZipWriteError::fileChanged(file.relativePath);

  const auto expected = static_cast<std::size_t>(file.size);
  buffer.makeRoom(expected);
  ReadOutcome outcome;
  bool grew = false;
  for (;;) {
    // Once the scanned size is in, one more byte tells whether the file grew.
    std::uint8_t extra;
    std::uint8_t* into = outcome.length < expected ? buffer.data() + outcome.length : &extra;
    const std::size_t want = outcome.length < expected ? std::min(kReadSlice, expected - outcome.length) : 1;
    const ssize_t got = ::read(fd.get(), into, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return skippedBecause(SkipReason::unreadable);
    if (got == 0) break;
    if (into == &extra) {
      grew = true;
      break;
    }
    outcome.crc = crc32(std::span<const std::uint8_t>(into, static_cast<std::size_t>(got)), outcome.crc);
    outcome.length += static_cast<std::size_t>(got);
  }

  if (::fstat(fd.get(), &status) != 0) throw std::system_error(errno, std::generic_category(), path->string());
  const bool unchanged = !grew && outcome.length == expected && status.st_size == file.size &&
                         CatalogDates::truncate(modificationDate(status)) == file.modified;
  if (!unchanged) throw ZipWriteError::fileChanged(file.relativePath);
  return outcome;
}

/// The state of one bundle being written.
class BundleWriter {
 public:
  BundleWriter(const BundlePlan& bundle, const fs::path& root, ByteSink& sink, bool stopOnSkip, TimeZone zone)
      : root_(root), sink_(sink), stopOnSkip_(stopOnSkip), calendar_(zone) {
    // The directory's final size is known from the plan; reserving it keeps the memory to exactly
    // that instead of up to twice as much from growing by doubling.
    std::size_t directoryBytes = ZipLayout::endRecordBytes;
    for (const ScannedFile& file : bundle.files)
      directoryBytes += ZipLayout::centralRecordBytes + file.relativePath.size();
    directory_.reserve(directoryBytes);
    result_.entries.reserve(bundle.files.size());
  }

  void add(const ScannedFile& file) {
    checkEntryFits(file);
    const ReadOutcome read = readScannedFile(file, root_, buffer_);
    if (read.skipped) {
      if (stopOnSkip_) throw ZipWriteError::fileUnavailable(file.relativePath);
      result_.skipped.push_back({file.relativePath, *read.skipped});
      return;
    }
    const EntryFields fields{file.relativePath, dosDateTime(file.modified, calendar_), read.crc,
                             static_cast<std::uint32_t>(read.length)};
    const std::vector<std::uint8_t> header = localHeader(fields);
    const std::int64_t headerOffset = offset_;
    const std::int64_t dataOffset = headerOffset + static_cast<std::int64_t>(header.size());
    offset_ = dataOffset + static_cast<std::int64_t>(read.length);
    result_.entries.push_back({file.relativePath, dataOffset, static_cast<std::int64_t>(read.length), read.crc});
    appendCentralRecord(directory_, fields, static_cast<std::uint32_t>(headerOffset));
    sink_.write(header);
    sink_.write(std::span<const std::uint8_t>(buffer_.data(), read.length));
  }

  BundleWriteResult finish() {
    const auto directoryBytes = static_cast<std::int64_t>(directory_.size());
    if (offset_ > kMax32 || directoryBytes > kMax32)
      throw ZipFormatLimitError("the zip's central directory would lie or reach beyond 4 GiB");
    appendEndRecord(directory_, result_.entries.size(), directoryBytes, offset_);
    sink_.write(directory_);
    result_.totalBytes = offset_ + static_cast<std::int64_t>(directory_.size());
    return std::move(result_);
  }

 private:
  // Checked before the file is read, so nothing of a record that would overflow is emitted.
  void checkEntryFits(const ScannedFile& file) const {
    if (result_.entries.size() >= kMaxEntries)
      throw ZipFormatLimitError("a zip holds at most 65,535 entries: " + file.relativePath);
    if (file.relativePath.size() > kMaxNameBytes)
      throw ZipFormatLimitError("a zip entry's name has at most 65,535 bytes: " + file.relativePath);
    if (file.size > kMax32) throw ZipFormatLimitError("a zip entry holds less than 4 GiB: " + file.relativePath);
    if (offset_ > kMax32) throw ZipFormatLimitError("a zip entry would begin beyond 4 GiB: " + file.relativePath);
  }

  const fs::path& root_;
  ByteSink& sink_;
  bool stopOnSkip_;
  Calendar calendar_;
  std::int64_t offset_ = 0;
  std::vector<std::uint8_t> directory_;
  FileBuffer buffer_;
  BundleWriteResult result_;
};

}  // namespace

BundleWriteResult writeBundle(const BundlePlan& bundle, const fs::path& root, ByteSink& sink, bool stopOnSkip,
                              std::stop_token stop) {
  return writeBundle(bundle, root, sink, stopOnSkip, TimeZone::local(), std::move(stop));
}

BundleWriteResult writeBundle(const BundlePlan& bundle, const fs::path& root, ByteSink& sink, bool stopOnSkip,
                              TimeZone zone, std::stop_token stop) {
  BundleWriter writer(bundle, root, sink, stopOnSkip, zone);
  for (const ScannedFile& file : bundle.files) {
    throwIfCancelled(stop);
    writer.add(file);
  }
  return writer.finish();
}

BundleWriteResult writeBundle(const BundlePlan& bundle, const fs::path& root, ByteSink& sink) {
  return writeBundle(bundle, root, sink, false);
}

}  // namespace zephalt

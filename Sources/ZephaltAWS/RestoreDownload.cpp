#include "ZephaltAWS/RestoreDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>

#include "ZephaltAWS/AWSError.h"
#include "ZephaltAWS/CloudFrontSigner.h"
#include "ZephaltAWS/URIEncoding.h"
#include "ZephaltCore/CRC32.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

// Error replies are short XML documents; a server that sends megabytes instead gets read to
// the end but not kept.
constexpr std::size_t errorBodyLimit = 1 << 20;

[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// The hidden file a download is written to, beside its target (in the same open folder) so that
// placing it is a rename within one file system. Removed when the object goes, unless it was
// moved into place.
class PartFile {
 public:
  // `folder` is the open target folder, `shown` its path for messages.
  PartFile(int folder, const fs::path& shown) : folder_(folder), name_(".zephalt-" + makeUUID() + ".part") {
    shown_ = shown / name_;
    // O_NOFOLLOW with O_EXCL: nothing that already has the name is opened, a link least of all.
    fd_ = ::openat(folder_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) throwErrno("cannot create " + shown_.string());
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlinkat(folder_, name_.c_str(), 0);
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  const std::string& name() const { return name_; }

  void write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) throwErrno("cannot write " + shown_.string());
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
  }

  // Makes the bytes durable before the file gets its final name, closes it and returns its size
  // as the file system reports it.
  std::int64_t finish() {
    if (::fsync(fd_) != 0) throwErrno("cannot flush " + shown_.string());
    struct stat status {};
    if (::fstat(fd_, &status) != 0) throwErrno("cannot read the size of " + shown_.string());
    if (::close(std::exchange(fd_, -1)) != 0) throwErrno("cannot close " + shown_.string());
    return status.st_size;
  }

  void markPlaced() { placed_ = true; }

 private:
  int folder_;
  std::string name_;
  fs::path shown_;
  int fd_ = -1;
  bool placed_ = false;
};

// One GET of `url` (of `range` when given) streamed into `part`. More than `limit` bytes stop the
// transfer with `tooMuch`; a reply outside 200–299 becomes the AWSError of its status and body.
// Returns the CRC-32 of the bytes written.
std::uint32_t fetchInto(PartFile& part, HTTPTransport& transport, const URL& url,
                        const std::optional<std::string>& range, std::int64_t limit, const RestoreError& tooMuch,
                        std::stop_token stop) {
  HTTPRequest request;
  request.url = url.string();
  if (range) request.setHeader("Range", *range);
  bool success = false;
  std::string errorBody;
  std::uint32_t crc = 0;
  std::int64_t received = 0;
  const auto response = sendFollowingRedirects(
      transport, request, std::move(stop),
      [&](std::span<const std::uint8_t> chunk) {
        if (!success) {
          const auto room = errorBodyLimit - std::min(errorBodyLimit, errorBody.size());
          errorBody.append(reinterpret_cast<const char*>(chunk.data()), std::min(room, chunk.size()));
          return;
        }
        received += static_cast<std::int64_t>(chunk.size());
        if (received > limit) throw tooMuch;
        crc = crc32(chunk, crc);
        part.write(chunk);
      },
      [&](const HTTPResponse& head) { success = head.status >= 200 && head.status <= 299; });
  if (response.status < 200 || response.status > 299) throw AWSError::parse(response.status, errorBody);
  return crc;
}

void fetchObject(PartFile& part, HTTPTransport& transport, const CatalogFile& file, const ObjectLocation& location,
                 const DownloadURLMaker& urlFor, std::stop_token stop) {
  // No checksum for whole objects; a body longer than the catalog's size can only fail the size
  // check, so it is stopped as soon as it gets there.
  fetchInto(part, transport, urlFor(location.objectKey), std::nullopt, file.size,
            RestoreError::sizeMismatch(file.relativePath), std::move(stop));
}

void fetchBundleEntry(PartFile& part, HTTPTransport& transport, const CatalogFile& file, const BundleLocation& location,
                      const DownloadURLMaker& urlFor, std::stop_token stop) {
  if (location.length < 0 || location.dataOffset < 0 ||
      location.dataOffset > std::numeric_limits<std::int64_t>::max() - location.length)
    throw RestoreError::sizeMismatch(file.relativePath);  // no byte range can be formed
  const auto mismatch = RestoreError::checksumMismatch(file.relativePath);
  if (location.length == 0) {
    if (location.crc32 != 0) throw mismatch;  // the CRC-32 of no bytes is 0
    return;
  }
  const std::string range =
      "bytes=" + std::to_string(location.dataOffset) + "-" + std::to_string(location.dataOffset + location.length - 1);
  // A server that ignores the range answers 200 with the whole bundle: the transfer stops once
  // more than the entry has arrived, instead of writing the bundle to disk.
  const auto crc =
      fetchInto(part, transport, urlFor(location.objectKey), range, location.length, mismatch, std::move(stop));
  if (crc != location.crc32) throw mismatch;
}

// Moves `source` to `name`, or to the first free "(restored)" name beside it, all within the open
// `folder`; never replaces anything. Returns the name it got.
std::string moveWithoutOverwriting(int folder, const std::string& source, const std::string& name) {
  for (int attempt = 0;; ++attempt) {
    auto candidate = restoredName(name, attempt);
    if (moveWithoutReplacingAt(folder, source, folder, candidate) == MoveOutcome::moved) return candidate;
  }
}

// The folder of the catalog path `path` below `folder`, opened (and made where missing) one
// component at a time without following any link, so nothing can be written outside `folder`.
// A link on the way refuses the path.
FileDescriptor openTargetFolder(const fs::path& folder, std::string_view parent, std::string_view path) {
  // The chosen folder itself may be a link: the user picked it, so it is followed.
  fs::create_directories(folder);
  FileDescriptor chosen(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!chosen.isOpen()) throwErrno("cannot open " + folder.string());
  try {
    return openFolderBeneath(chosen.get(), parent, true);
  } catch (const LinkInPathError&) {
    throw RestoreError::unsafePath(std::string(path));
  }
}

}  // namespace

URL cloudFrontURL(const std::string& objectKey, const DownloadRoute::CloudFront& route, Date now) {
  const auto url = URL::parse("https://" + route.domain + "/" + URIEncoding::encodePath(objectKey));
  // The domain must be the URL's whole authority: no path, query or user part may hide in it.
  if (!url || url->userInfo || url->host + (url->port ? ":" + std::to_string(*url->port) : "") != route.domain)
    throw CloudFrontSignerError("not a CloudFront domain: " + route.domain);
  return CloudFrontSigner::signedURL(*url, route.keyPairID, route.privateKey, now + downloadURLLifetime);
}

fs::path downloadCatalogFile(HTTPTransport& transport, std::string_view path, const ArchiveRecord& record,
                             const fs::path& folder, const DownloadURLMaker& urlFor, std::stop_token stop) {
  const auto file = std::find_if(record.files.begin(), record.files.end(),
                                 [&](const CatalogFile& candidate) { return candidate.relativePath == path; });
  if (file == record.files.end()) throw RestoreError::notInArchive(std::string(path));
  if (!isSafeRelativePath(path)) throw RestoreError::unsafePath(std::string(path));
  const auto slash = path.rfind('/');
  const std::string_view parent = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
  const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  const fs::path shownFolder = parent.empty() ? folder : *joinRelativePath(folder, parent);

  const FileDescriptor target = openTargetFolder(folder, parent, path);
  PartFile part(target.get(), shownFolder);
  if (const auto* object = std::get_if<ObjectLocation>(&file->location.value))
    fetchObject(part, transport, *file, *object, urlFor, std::move(stop));
  else
    fetchBundleEntry(part, transport, *file, std::get<BundleLocation>(file->location.value), urlFor, std::move(stop));
  if (part.finish() != file->size) throw RestoreError::sizeMismatch(file->relativePath);
  const auto placed = moveWithoutOverwriting(target.get(), part.name(), name);
  part.markPlaced();
  return shownFolder / placed;
}

}  // namespace zephalt

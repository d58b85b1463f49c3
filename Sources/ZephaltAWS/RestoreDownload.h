#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ZephaltAWS/HTTPTransport.h"
#include "ZephaltAWS/Restore.h"
#include "ZephaltAWS/URL.h"
#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"

namespace zephalt {

/// How long every signed or presigned download URL stays valid from the moment it is made.
inline constexpr std::chrono::seconds downloadURLLifetime{3600};

/// Makes the download URL of an object key (signed or presigned, valid for
/// `downloadURLLifetime`).
using DownloadURLMaker = std::function<URL(const std::string& objectKey)>;

/// The signed CloudFront URL of an object key: "https://" + the domain + "/" + the key with each
/// "/"-separated piece percent-encoded, valid until `now` + `downloadURLLifetime`. Throws
/// `CloudFrontSignerError` when signing fails or the domain does not form a URL.
URL cloudFrontURL(const std::string& objectKey, const DownloadRoute::CloudFront& route, Date now);

/// Downloads the catalog file at `path` of `record` into `folder` and returns where it was put:
/// the file's own place below `folder` (missing folders are created), or, when that name is
/// taken, the first free "(restored)" name beside it (`restoredName`); an existing file (or
/// link, or folder) is never replaced.
///
/// Nothing is ever written outside `folder` (which itself may be a link the user chose): the
/// path's folders are opened one at a time from a handle on `folder` without following links,
/// and the temporary file and the final move are made relative to the last of them. A link
/// anywhere below `folder` on the path (to a folder, to a file, or to nothing) refuses the path
/// with `RestoreError::unsafePath` before anything is fetched or written.
///
/// The bytes stream into a hidden temporary file ".zephalt-<UUID>.part" beside the target, then
/// move into place. A file stored as an object of its own is one plain GET of its URL; a file in
/// a bundle is one GET of its byte range, checked by its length and CRC-32; an empty file in a
/// bundle needs no request. Each GET is sent once (no retry), with a 60-second idle time-out and
/// no log line: the URL carries its own authorisation.
///
/// Throws, in this order of checks: `RestoreError::notInArchive` (no file with exactly this
/// path), `RestoreError::unsafePath` (see `isSafeRelativePath`, or a link on the path), the file
/// system's error (std::filesystem::filesystem_error, std::system_error), `CloudFrontSignerError`
/// from `urlFor`, `TransportError` (a cancelled `stop` included), `AWSError` for a reply outside
/// 200–299, `RestoreError::checksumMismatch` (wrong CRC-32, or more bytes than the entry's
/// length, which stops the transfer at once), `RestoreError::sizeMismatch` (the file's size is
/// not the catalog's, or a bundle entry with a negative offset or length). After a failure no
/// temporary file and no partial target remain; created folders stay.
std::filesystem::path downloadCatalogFile(HTTPTransport& transport, std::string_view path, const ArchiveRecord& record,
                                          const std::filesystem::path& folder, const DownloadURLMaker& urlFor,
                                          std::stop_token stop);

}  // namespace zephalt

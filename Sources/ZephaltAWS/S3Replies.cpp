#include "ZephaltAWS/S3Replies.h"

#include <charconv>

#include "ZephaltAWS/XML.h"

namespace zephalt::S3Replies {

namespace {

/// A whole decimal number (an optional "+" or "-" sign, then digits only); 0 for anything else,
/// overflow included.
template <typename Integer>
Integer decimalOrZero(std::string_view text) {
  if (text.starts_with("+-")) return 0;
  if (text.starts_with('+')) text.remove_prefix(1);
  Integer value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() ? value : Integer{0};
}

/// The text of the root's `marker` child when the page says it is truncated.
std::optional<std::string> continuation(const XMLTreeNode& root, std::string_view marker) {
  const XMLTreeNode* next = root.child(marker);
  if (XML::textOf(root.child("IsTruncated")) != "true" || next == nullptr) return std::nullopt;
  return next->text();
}

}  // namespace

ObjectInfo objectInfo(const HTTPResponse& response) {
  ObjectInfo info;
  info.size = decimalOrZero<std::int64_t>(response.header("Content-Length").value_or(""));
  if (auto storageClass = response.header("x-amz-storage-class")) info.storageClass = std::move(*storageClass);
  const auto restore = response.header("x-amz-restore");
  info.restore = RestoreState::parse(restore ? std::optional<std::string_view>(*restore) : std::nullopt);
  if (const auto modified = response.header("Last-Modified")) info.lastModified = httpDate(*modified);
  return info;
}

std::optional<std::string> uploadID(std::string_view body) {
  std::string id = XML::textOf(XML::parse(body).child("UploadId"));
  if (id.empty()) return std::nullopt;
  return id;
}

PartsPage partsPage(std::string_view body) {
  const XMLTreeNode root = XML::parse(body);
  PartsPage page;
  for (const XMLTreeNode* part : root.children("Part"))
    page.parts.push_back({decimalOrZero<int>(XML::textOf(part->child("PartNumber"))), XML::textOf(part->child("ETag")),
                          decimalOrZero<std::int64_t>(XML::textOf(part->child("Size")))});
  page.nextMarker = continuation(root, "NextPartNumberMarker");
  return page;
}

bool isErrorDocument(std::string_view body) { return XML::parse(body).name() == "Error"; }

std::vector<std::string> bucketNames(std::string_view body) {
  const XMLTreeNode root = XML::parse(body);
  std::vector<std::string> names;
  if (const XMLTreeNode* buckets = root.child("Buckets"))
    for (const XMLTreeNode* bucket : buckets->children("Bucket"))
      if (const XMLTreeNode* name = bucket->child("Name")) names.push_back(name->text());
  return names;
}

std::map<std::string, std::string> tags(std::string_view body) {
  const XMLTreeNode root = XML::parse(body);
  std::map<std::string, std::string> result;
  if (const XMLTreeNode* tagSet = root.child("TagSet"))
    for (const XMLTreeNode* tag : tagSet->children("Tag"))
      result.insert_or_assign(XML::textOf(tag->child("Key")), XML::textOf(tag->child("Value")));
  return result;
}

KeysPage keysPage(std::string_view body) {
  const XMLTreeNode root = XML::parse(body);
  KeysPage page;
  for (const XMLTreeNode* contents : root.children("Contents"))
    if (const XMLTreeNode* key = contents->child("Key")) page.keys.push_back(key->text());
  page.nextToken = continuation(root, "NextContinuationToken");
  return page;
}

}  // namespace zephalt::S3Replies

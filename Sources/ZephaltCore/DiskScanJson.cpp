// The JSON form of a disk scan, kept as the Find-space scan cache.
#include <algorithm>

#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {

namespace {

using Ordered = nlohmann::ordered_json;

// Dates are written as seconds since 2001 and read back by `strictjson::date2001`.
Ordered dateJson(Date date) { return secondsSince2001(date); }

Ordered encodeFile(const DiskFile& file) {
  // Ordered JSON keeps these keys in insertion order. `decodeFile` looks them up by name, so the
  // order matters only to people reading the file.
  return {{"name", file.name},
          {"bytes", file.bytes},
          {"kind", std::string(fileKindName(file.kind))},
          {"newestActivity", dateJson(file.newestActivity)}};
}

// Written as a flat array [name of k1, b1, name of k2, b2, …] in the map's ascending key order.
Ordered encodeKindBytes(const std::map<FileKind, std::int64_t>& kindBytes) {
  Ordered flat = Ordered::array();
  for (const auto& [kind, bytes] : kindBytes) {
    flat.push_back(std::string(fileKindName(kind)));
    flat.push_back(bytes);
  }
  return flat;
}

Ordered encodeFolder(const DiskFolder& folder) {
  Ordered json;
  json["name"] = folder.name;
  // Roots have no "parent" key, and `decodeFolder` treats a missing key as no parent.
  if (folder.parent) json["parent"] = *folder.parent;
  json["children"] = folder.children;
  json["bytes"] = folder.bytes;
  json["fileCount"] = folder.fileCount;
  json["newestActivity"] = dateJson(folder.newestActivity);
  json["kindBytes"] = encodeKindBytes(folder.kindBytes);
  // The key is set to an empty array first, so a folder with no listed files still writes it, and
  // decoding requires it.
  json["largestFiles"] = Ordered::array();
  for (const auto& file : folder.largestFiles) json["largestFiles"].push_back(encodeFile(file));
  json["otherFilesBytes"] = folder.otherFilesBytes;
  json["isPackage"] = folder.isPackage;
  json["isPhotosLibrary"] = folder.isPhotosLibrary;
  json["isICloudSynced"] = folder.isICloudSynced;
  json["containsICloudSynced"] = folder.containsICloudSynced;
  return json;
}

DiskFile decodeFile(const nlohmann::json& json) {
  // Rejects anything that is not an object; "largestFiles" is the name used in the error.
  strictjson::object(json, "largestFiles");
  return {strictjson::string(json, "name"), strictjson::int64(json, "bytes"),
          strictjson::member(json, "kind").get<FileKind>(), strictjson::date2001(json, "newestActivity")};
}

std::map<FileKind, std::int64_t> decodeKindBytes(const nlohmann::json& json) {
  const auto& flat = strictjson::array(strictjson::member(json, "kindBytes"), "kindBytes");
  // An odd length would leave a kind without its bytes, so it is rejected before the loop reads
  // flat[i + 1].
  if (flat.size() % 2 != 0) throw JsonShapeError("kindBytes", "expected kinds and byte counts in pairs");
  std::map<FileKind, std::int64_t> kindBytes;
  // If a kind appears twice, its last byte count wins.
  for (std::size_t i = 0; i < flat.size(); i += 2)
    kindBytes[flat[i].get<FileKind>()] = strictjson::asInt64(flat[i + 1], "kindBytes");
  return kindBytes;
}

std::vector<std::int64_t> decodeIndices(const nlohmann::json& json, std::string_view key) {
  std::vector<std::int64_t> indices;
  // Each element must be an integer; whether it is in range is checked later by `checkLinks`, not
  // here.
  for (const auto& value : strictjson::array(strictjson::member(json, key), key))
    indices.push_back(strictjson::asInt64(value, key));
  return indices;
}

DiskFolder decodeFolder(const nlohmann::json& json) {
  strictjson::object(json, "folders");
  DiskFolder folder(strictjson::string(json, "name"), std::nullopt);
  // The parent stays empty unless the key is present.
  if (strictjson::has(json, "parent")) folder.parent = strictjson::int64(json, "parent");
  folder.children = decodeIndices(json, "children");
  folder.bytes = strictjson::int64(json, "bytes");
  folder.fileCount = strictjson::int64(json, "fileCount");
  folder.newestActivity = strictjson::date2001(json, "newestActivity");
  folder.kindBytes = decodeKindBytes(json);
  for (const auto& file : strictjson::array(strictjson::member(json, "largestFiles"), "largestFiles"))
    folder.largestFiles.push_back(decodeFile(file));
  folder.otherFilesBytes = strictjson::int64(json, "otherFilesBytes");
  folder.isPackage = strictjson::boolean(json, "isPackage");
  folder.isPhotosLibrary = strictjson::boolean(json, "isPhotosLibrary");
  folder.isICloudSynced = strictjson::boolean(json, "isICloudSynced");
  folder.containsICloudSynced = strictjson::boolean(json, "containsICloudSynced");
  return folder;
}

std::map<std::string, bool> decodeAvailability(const nlohmann::json& json) {
  const auto& object = strictjson::object(strictjson::member(json, "lastOpenedAvailable"), "lastOpenedAvailable");
  std::map<std::string, bool> available;
  // Each value must be a boolean, read back from the object under its own key.
  for (const auto& [path, value] : object.items()) available[path] = strictjson::boolean(object, path);
  return available;
}

// Links that do not point into the node list would send every later reader out of bounds.
void checkLinks(const DiskScanResult& result) {
  // For example, with 3 folders a root index of 3 is out of range, folder 1 naming parent 1 fails
  // because a parent must come strictly earlier, and folder 1 with children [2] passes.
  const auto count = static_cast<std::int64_t>(result.folders.size());
  const auto inRange = [count](std::int64_t index) { return index >= 0 && index < count; };
  // `path` indexes `rootPaths` at a root's position in `roots`, so the two must have the same
  // length.
  if (result.roots.size() != result.rootPaths.size()) throw JsonShapeError("rootPaths", "expected one path per root");
  if (!std::all_of(result.roots.begin(), result.roots.end(), inRange))
    throw JsonShapeError("roots", "index out of range");
  for (std::int64_t i = 0; i < count; ++i) {
    const auto& folder = result.folders[static_cast<std::size_t>(i)];
    // Each parent has a smaller index than its child, so walking up always reaches lower indices
    // and cannot loop.
    if (folder.parent && !(*folder.parent >= 0 && *folder.parent < i))
      throw JsonShapeError("parent", "expected the index of an earlier node");
    // Each child has a larger index than its parent, so walking down also moves strictly forward
    // and stays below the node count.
    if (!std::all_of(folder.children.begin(), folder.children.end(),
                     [&](std::int64_t child) { return child > i && child < count; }))
      throw JsonShapeError("children", "expected indices of later nodes");
  }
}

// Parent and child links must describe one tree, so that walking down from the roots meets every
// node at most once and walking up from a node ends at a root: each root is listed once and has
// no parent, and a node is a child of exactly the node its "parent" names, once.
void checkTree(const DiskScanResult& result) {
  // `root` is used directly as an index, which depends on `checkLinks` having already checked its
  // range.
  std::vector<char> isRoot(result.folders.size(), 0);
  for (const auto root : result.roots) {
    auto& seen = isRoot[static_cast<std::size_t>(root)];
    if (seen) throw JsonShapeError("roots", "a root is listed twice");
    seen = 1;
    if (result.folders[static_cast<std::size_t>(root)].parent) throw JsonShapeError("roots", "a root has a parent");
  }
  std::vector<char> listed(result.folders.size(), 0);
  for (std::size_t i = 0; i < result.folders.size(); ++i) {
    for (const auto child : result.folders[i].children) {
      const auto& node = result.folders[static_cast<std::size_t>(child)];
      // The optional is compared with a value, so a node that has no parent but is listed as a
      // child also fails here.
      if (node.parent != static_cast<std::int64_t>(i)) throw JsonShapeError("children", "a child names another parent");
      // The post-increment tests the old count, so a node's second listing throws.
      if (listed[static_cast<std::size_t>(child)]++) throw JsonShapeError("children", "a child is listed twice");
    }
  }
  for (std::size_t i = 0; i < result.folders.size(); ++i)
    if (result.folders[i].parent && !listed[i]) throw JsonShapeError("parent", "a node is missing from its parent");
}

// Sizes and counts are never negative; readers add and divide them.
void checkAmounts(const DiskScanResult& result) {
  // Each byte and count field is tested on its own, whether a folder's totals, a kind's bytes or a
  // listed file's size.
  const auto negative = [](std::int64_t value) { return value < 0; };
  for (const auto& folder : result.folders) {
    if (negative(folder.bytes) || negative(folder.fileCount) || negative(folder.otherFilesBytes))
      throw JsonShapeError("bytes", "expected no negative size or count");
    for (const auto& [kind, bytes] : folder.kindBytes)
      if (negative(bytes)) throw JsonShapeError("kindBytes", "expected no negative size");
    for (const auto& file : folder.largestFiles)
      if (negative(file.bytes)) throw JsonShapeError("largestFiles", "expected no negative size");
  }
}

}  // namespace

std::string encodeDiskScan(const DiskScanResult& result) {
  Ordered json;
  json["scannedAt"] = dateJson(result.scannedAt);
  json["roots"] = result.roots;
  json["folders"] = Ordered::array();
  for (const auto& folder : result.folders) json["folders"].push_back(encodeFolder(folder));
  json["rootPaths"] = result.rootPaths;
  json["notScanned"] = Ordered::array();
  for (const auto& entry : result.notScanned)
    json["notScanned"].push_back({{"path", entry.path}, {"reason", entry.reason}});
  // Written as an object, so an empty map still produces the key that decoding requires.
  json["lastOpenedAvailable"] = Ordered::object();
  for (const auto& [path, available] : result.lastOpenedAvailable) json["lastOpenedAvailable"][path] = available;
  // A name that is not valid UTF-8 cannot enter JSON; the cache keeps a lossy copy rather than none.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DiskScanResult decodeDiskScan(std::string_view text) {
  // Malformed text makes parse throw its own error before any of the shape checks run.
  const auto json = nlohmann::json::parse(text);
  strictjson::object(json, "scan");
  DiskScanResult result;
  result.scannedAt = strictjson::date2001(json, "scannedAt");
  result.roots = decodeIndices(json, "roots");
  for (const auto& folder : strictjson::array(strictjson::member(json, "folders"), "folders"))
    result.folders.push_back(decodeFolder(folder));
  for (const auto& path : strictjson::array(strictjson::member(json, "rootPaths"), "rootPaths"))
    result.rootPaths.push_back(strictjson::asString(path, "rootPaths"));
  for (const auto& entry : strictjson::array(strictjson::member(json, "notScanned"), "notScanned"))
    result.notScanned.push_back({strictjson::string(entry, "path"), strictjson::string(entry, "reason")});
  result.lastOpenedAvailable = decodeAvailability(json);
  // The order matters: `checkLinks` puts every index in range before `checkTree` uses those
  // indices to reach into `folders`; `checkAmounts` depends on neither.
  checkLinks(result);
  checkTree(result);
  checkAmounts(result);
  return result;
}

}  // namespace zephalt

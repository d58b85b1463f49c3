/*
 * Tests scanDisk and its JSON form, using real temporary trees. Helpers write files with a chosen
 * modification time and read their allocated size. Other helpers find child folders by name and
 * check the invariants every finished scan keeps: a parent's index comes before its child's, kind
 * bytes sum to the folder's bytes, and the children, listed files and other-file bytes sum to
 * those bytes too. A fixture builds a tree with packages, hard links, symbolic links, an excluded
 * folder and last-opened dates. Other tests build their own trees for listing limits, overlapping
 * roots, permissions, progress and cancellation. The JSON tests edit the encoded text of small
 * hand-built results and expect decodeDiskScan to throw JsonShapeError.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <numeric>

#include "Support/TemporaryFolder.h"
#include "Support/Unprivileged.h"
#include "ZephaltCore/DiskScan.h"
#include "ZephaltCore/Json.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TemporaryFolder;

// Every fixed date is an offset from this day. scan passes base + 400 days as the scan time.
const Date base{sys_days{year{2020} / 1 / 1}};

// A file of `size` real (allocated) bytes with the given modification time.
void writeFile(const fs::path& path, std::size_t size, Date modified = base) {
  // Creates missing parent folders, writes `size` bytes of 'x', then sets only the modification
  // time, leaving access time alone with UTIME_OMIT. The time is split into whole seconds and the
  // remaining nanoseconds: base + 10 days + 123,456 µs gives that second and 123,456,000 ns.
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the data is flushed before the
  // time is set. A later flush would overwrite the chosen modification time.
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  const auto since1970 = modified.time_since_epoch();
  const timespec times[2] = {
      {0, UTIME_OMIT},
      {static_cast<time_t>(floor<seconds>(since1970).count()),
       static_cast<long>(duration_cast<nanoseconds>(since1970 - floor<seconds>(since1970)).count())}};
  // ASSERT in a void helper only returns from the helper. The calling test carries on, but it is
  // marked failed.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The expected sizes are blocks times 512, the allocated bytes, not the written length. lstat
// reports a link itself rather than its target.
std::int64_t allocated(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return static_cast<std::int64_t>(info.st_blocks) * 512;
}

// On a miss, the helper records a failure and returns the parent index, so later lookups stay in
// range and the test can go on.
std::int64_t child(const DiskScanResult& result, std::int64_t parent, const std::string& name) {
  for (const auto index : result.folders.at(static_cast<std::size_t>(parent)).children)
    if (result.folders.at(static_cast<std::size_t>(index)).name == name) return index;
  ADD_FAILURE() << "no folder " << name << " below " << result.path(parent);
  return parent;
}

const DiskFolder& node(const DiskScanResult& result, std::int64_t index) {
  return result.folders.at(static_cast<std::size_t>(index));
}

std::vector<std::string> childNames(const DiskScanResult& result, std::int64_t parent) {
  std::vector<std::string> names;
  for (const auto index : node(result, parent).children) names.push_back(node(result, index).name);
  return names;
}

// The invariants every finished scan keeps.
void expectConsistent(const DiskScanResult& result) {
  // Each parent's index is lower than its child's, so nodes are stored with parents first.
  for (std::size_t i = 0; i < result.folders.size(); ++i) {
    const auto& folder = result.folders[i];
    if (folder.parent) {
      EXPECT_LT(*folder.parent, static_cast<std::int64_t>(i));
    }
    std::int64_t kinds = 0;
    for (const auto& [kind, bytes] : folder.kindBytes) kinds += bytes;
    EXPECT_EQ(kinds, folder.bytes) << folder.name;
    // Packages carry only totals: their contents are not split into children, listed files or
    // other bytes.
    if (folder.isPackage) {
      EXPECT_TRUE(folder.children.empty() && folder.largestFiles.empty() && folder.otherFilesBytes == 0);
      continue;
    }
    // For ordinary folders, the subfolder totals, listed files and unlisted remainder must add up
    // to the folder's bytes exactly.
    std::int64_t parts = folder.otherFilesBytes;
    for (const auto index : folder.children) parts += node(result, index).bytes;
    for (const auto& file : folder.largestFiles) parts += file.bytes;
    EXPECT_EQ(parts, folder.bytes) << folder.name;
  }
}

}  // namespace

// Lets gtest print progress values in failure messages. It lives in zephalt itself, outside the
// anonymous namespace, so argument-dependent lookup from gtest finds it.
void PrintTo(const DiskScanProgress& progress, std::ostream* out) {
  *out << "{" << progress.files << ", " << progress.bytes << ", \"" << progress.currentFolder << "\"}";
}

namespace {

// Runs scanDisk at the fixed time base + 400 days. It collects each progress report if a vector is
// given, and passes the stop token on.
DiskScanResult scan(const DiskScanOptions& options, std::vector<DiskScanProgress>* reports = nullptr,
                    std::stop_token stop = {}) {
  return scanDisk(
      options, base + days{400},
      [reports](const DiskScanProgress& progress) {
        if (reports) reports->push_back(progress);
      },
      std::move(stop));
}

// A tree with packages of every kind, hard links, links, an excluded folder and last-opened dates.
class DiskScanFixture : public ::testing::Test {
 protected:
  // The files get distinct modification days, so each folder's newest activity shows which file or
  // date won. The tree holds three links: a directory link to /usr inside the app, a directory
  // link to big and a file link to notes.txt. The tests expect none of them to be followed or
  // counted. report-copy.pdf is a hard link to report.pdf.
  void SetUp() override {
    writeFile(root / "top.bin", 2 << 20, base + days{1});
    writeFile(root / "Edit.fcpbundle/clip.mov", 100'000, base + days{2});
    writeFile(root / "Edit.fcpbundle/Render/x.txt", 10, base + days{3});
    writeFile(root / "Lib.photoslibrary/originals/a.jpg", 1 << 20, base + days{4});
    writeFile(root / "Lib.photoslibrary/db.sqlite", 8'192, base + days{5});
    writeFile(root / "Photos.APP/Contents/MacOS/Photos", (1 << 20) + 5'000, base + days{6});
    writeFile(root / "Photos.APP/Contents/Info.plist", 1'000, base + days{7});
    fs::create_directory_symlink("/usr", root / "Photos.APP/Contents/usr");
    writeFile(root / "big/huge.bin", 3 << 20, base + days{100});
    writeFile(root / "docs/report.pdf", 2 << 20, base + days{8});
    writeFile(root / "docs/notes.txt", 10, base + days{9});
    fs::create_directories(root / "docs/empty");
    fs::create_directories(root / "docs/onlyEmpty/inner");
    writeFile(root / "music/song.mp3", 1 << 20, base + days{10} + microseconds{123'456});
    fs::create_hard_link(root / "docs/report.pdf", root / "music/report-copy.pdf");
    fs::create_directory_symlink(root / "big", root / "shortcut");
    fs::create_symlink(root / "docs/notes.txt", root / "loose.txt");

    // The roots include a trailing slash and a path that does not exist. The exclusion is written
    // with "./" and a trailing slash, yet it must still match big.
    options.roots = {root.string() + "/", (folder / "missing").string()};
    options.excluded = {(folder / "./root/big/").string()};
    // Some keys differ from real paths by a trailing slash or by case ("song.mp3/" and
    // "SONG.mp3"). The music expectations show that those dates are not applied. top.bin's date,
    // base, is older than its modification time, so it does not win. huge.bin's date lies in an
    // excluded folder.
    options.lastOpened = {
        {(root / "docs/notes.txt").string(), base + days{50} + microseconds{777}},
        {(root / "Photos.APP/Contents/Info.plist").string(), base + days{40}},
        {(root / "top.bin").string(), base},
        {(root / "music/song.mp3/").string(), base + days{60}},
        {(root / "music/SONG.mp3").string(), base + days{60}},
        {(root / "big/huge.bin").string(), base + days{200}},
    };
    options.lastOpenedAvailable = {{root.string(), true}};
  }

  TemporaryFolder folder;
  fs::path root = folder / "root";
  DiskScanOptions options;
};

TEST_F(DiskScanFixture, BuildsTheTreeWithPackagesLinksAndExclusions) {
  std::vector<DiskScanProgress> reports;
  const auto result = scan(options, &reports);
  expectConsistent(result);
  // The root tree takes nodes 0 to 8: root, its five kept folders, and docs' three nested folders.
  // Package subfolders are not nodes. So the missing root is node 9.
  ASSERT_EQ(result.roots, (std::vector<std::int64_t>{0, 9}));
  EXPECT_EQ(result.rootPaths, (std::vector<std::string>{root.string(), (folder / "missing").string()}));
  EXPECT_EQ(result.notScanned, (std::vector<NotScanned>{{(folder / "missing").string(), "No such file or directory"}}));
  EXPECT_EQ(result.lastOpenedAvailable, options.lastOpenedAvailable);
  EXPECT_EQ(result.scannedAt, base + days{400});
  // With fewer than 2000 items there is only the final report, with an empty current folder.
  EXPECT_EQ(reports, (std::vector<DiskScanProgress>{{10, node(result, 0).bytes, ""}}));

  // Sorted by name (capitals first); the excluded folder and both links are absent.
  EXPECT_EQ(childNames(result, 0),
            (std::vector<std::string>{"Edit.fcpbundle", "Lib.photoslibrary", "Photos.APP", "docs", "music"}));
  const auto& top = node(result, 0);
  EXPECT_EQ(top.name, "root");
  // Ten files: the seven in the packages and at the root, notes.txt, song.mp3 and the report
  // counted once. The links and huge.bin are not counted.
  EXPECT_EQ(top.fileCount, 10);
  // notes.txt's last-opened date, base + 50 days, is the newest. Its extra 777 µs do not show, so
  // times are kept to the millisecond.
  EXPECT_EQ(top.newestActivity, base + days{50});
  EXPECT_EQ(top.largestFiles,
            (std::vector<DiskFile>{{"top.bin", allocated(root / "top.bin"), FileKind::other, base + days{1}}}));

  // The upper-case ".APP" still makes this a package.
  const auto& app = node(result, child(result, 0, "Photos.APP"));
  EXPECT_TRUE(app.isPackage);
  EXPECT_FALSE(app.isPhotosLibrary);
  // Two files: the link to /usr inside the package is not counted.
  EXPECT_EQ(app.fileCount, 2);
  EXPECT_EQ(
      app.kindBytes,
      (std::map<FileKind, std::int64_t>{{FileKind::apps, allocated(root / "Photos.APP/Contents/MacOS/Photos") +
                                                             allocated(root / "Photos.APP/Contents/Info.plist")}}));
  // Info.plist's last-opened date, day 40, beats every modification time in the package.
  EXPECT_EQ(app.newestActivity, base + days{40});

  const auto& library = node(result, child(result, 0, "Lib.photoslibrary"));
  EXPECT_TRUE(library.isPackage && library.isPhotosLibrary);
  // Within a photo library, the picture counts as photos and the database as other.
  EXPECT_EQ(library.kindBytes,
            (std::map<FileKind, std::int64_t>{{FileKind::photos, allocated(root / "Lib.photoslibrary/originals/a.jpg")},
                                              {FileKind::other, allocated(root / "Lib.photoslibrary/db.sqlite")}}));

  const auto& bundle = node(result, child(result, 0, "Edit.fcpbundle"));
  EXPECT_TRUE(bundle.isPackage);
  EXPECT_EQ(bundle.kindBytes.count(FileKind::videos), 1u);
  EXPECT_EQ(bundle.kindBytes.count(FileKind::documents), 1u);

  // "music" is read before "docs" (last found, first read), so the hard link counts there.
  const auto& music = node(result, child(result, 0, "music"));
  // Two files: the hard link is counted here, and song.mp3.
  EXPECT_EQ(music.fileCount, 2);
  ASSERT_EQ(music.largestFiles.size(), 2u);
  EXPECT_EQ(music.largestFiles[0].name, "report-copy.pdf");
  // The 123,456 µs modification time comes back cut to 123 ms.
  EXPECT_EQ(music.largestFiles[1], (DiskFile{"song.mp3", allocated(root / "music/song.mp3"), FileKind::music,
                                             base + days{10} + milliseconds{123}}));
  // Day 10 from song.mp3's own time shows that the day-60 entries with an altered key were
  // ignored.
  EXPECT_EQ(music.newestActivity, base + days{10} + milliseconds{123});

  const auto docsIndex = child(result, 0, "docs");
  const auto& docs = node(result, docsIndex);
  // Only notes.txt counts here, because the report's inode was already counted under music.
  // notes.txt is too small to list, so its bytes go to otherFilesBytes.
  EXPECT_EQ(docs.fileCount, 1);
  EXPECT_TRUE(docs.largestFiles.empty());
  EXPECT_EQ(docs.otherFilesBytes, allocated(root / "docs/notes.txt"));
  EXPECT_EQ(docs.newestActivity, base + days{50});
  EXPECT_EQ(childNames(result, docsIndex), (std::vector<std::string>{"empty", "onlyEmpty"}));
  // Empty folders stay in the tree with zero totals and distantPast as their activity.
  for (const auto* name : {"empty", "onlyEmpty"}) {
    const auto& emptyFolder = node(result, child(result, docsIndex, name));
    EXPECT_EQ(emptyFolder.bytes, 0);
    EXPECT_EQ(emptyFolder.fileCount, 0);
    EXPECT_TRUE(emptyFolder.kindBytes.empty());
    EXPECT_EQ(emptyFolder.newestActivity, distantPast());
  }
  const auto inner = child(result, child(result, docsIndex, "onlyEmpty"), "inner");
  EXPECT_EQ(result.path(inner), root.string() + "/docs/onlyEmpty/inner");
  EXPECT_EQ(result.path(0), root.string());

  // The missing root becomes a bare parentless node, besides its entry in notScanned.
  const auto& missing = node(result, 9);
  EXPECT_EQ(missing, DiskFolder("missing", std::nullopt));
}

TEST_F(DiskScanFixture, JsonFormRoundTripsExactly) {
  const auto result = scan(options);
  const std::string json = encodeDiskScan(result);
  // The text starts with scannedAt.
  EXPECT_EQ(json.rfind(R"({"scannedAt":)", 0), 0u);
  EXPECT_NE(json.find(R"({"name":"root","children":)"), std::string::npos);  // no "parent" on a root
  EXPECT_NE(json.find(R"("kindBytes":["apps",)"), std::string::npos);
  // Empty folders write their distantPast activity as this literal seconds value.
  EXPECT_NE(json.find(R"("newestActivity":-63114076800.0)"), std::string::npos);
  // The round trip must hold both ways: decoding gives an equal result, and re-encoding gives the
  // same text.
  EXPECT_EQ(decodeDiskScan(json), result);
  EXPECT_EQ(encodeDiskScan(decodeDiskScan(json)), json);
}

TEST(DiskScanJson, RefusesMalformedScans) {
  DiskScanResult result;
  result.scannedAt = base;
  result.roots = {0};
  result.rootPaths = {"/"};
  result.folders = {DiskFolder("/", std::nullopt), DiskFolder("usr", 0)};
  result.folders[0].children = {1};
  result.folders[1].kindBytes = {{FileKind::code, 0}};
  const std::string good = encodeDiskScan(result);
  EXPECT_EQ(decodeDiskScan(good), result);
  // Replaces the first occurrence of a fragment in the good text. The EXPECT_NE fails the test if
  // a fragment is absent, so no case passes by changing nothing.
  const auto broken = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // The edits are, in order: a kind pair with a third element, a kind name in the wrong case, a
  // node naming itself as parent, a child index out of range, a root index out of range, a number
  // where a boolean belongs, a missing field and a renamed top-level key.
  EXPECT_THROW(decodeDiskScan(broken(R"(["code",0])", R"(["code",0,"apps"])")), JsonShapeError);
  EXPECT_THROW(decodeDiskScan(broken(R"(["code",0])", R"(["Code",0])")), JsonShapeError);
  EXPECT_THROW(decodeDiskScan(broken(R"("parent":0)", R"("parent":1)")), JsonShapeError);
  EXPECT_THROW(decodeDiskScan(broken(R"("children":[1])", R"("children":[2])")), JsonShapeError);
  EXPECT_THROW(decodeDiskScan(broken(R"("roots":[0])", R"("roots":[5])")), JsonShapeError);
  EXPECT_THROW(decodeDiskScan(broken(R"("isPackage":false)", R"("isPackage":0)")), JsonShapeError);
  EXPECT_THROW(decodeDiskScan(broken(R"(,"otherFilesBytes":0)", "")), JsonShapeError);
  EXPECT_THROW(decodeDiskScan(broken(R"("scannedAt")", R"("scanned")")), JsonShapeError);
}

TEST(DiskScanJson, RefusesLinksThatAreNoTree) {
  // Two roots: 0 ("/") with children 1 and 2, and 3 ("/media/x") with child 4.
  DiskScanResult result;
  result.scannedAt = base;
  result.roots = {0, 3};
  result.rootPaths = {"/", "/media/x"};
  result.folders = {DiskFolder("/", std::nullopt), DiskFolder("usr", 0), DiskFolder("home", 0),
                    DiskFolder("x", std::nullopt), DiskFolder("docs", 3)};
  result.folders[0].children = {1, 2};
  result.folders[3].children = {4};
  const auto good = encodeDiskScan(result);
  ASSERT_EQ(decodeDiskScan(good), result);
  // Edits a copy of the valid result and encodes it, so each case is well-formed JSON that breaks
  // only the tree rules.
  const auto changed = [&](auto change) {
    auto copy = result;
    change(copy);
    return encodeDiskScan(copy);
  };
  const std::string cases[] = {
      changed([](DiskScanResult& r) {
        r.roots = {0, 0}, r.rootPaths = {"/", "/"};
      }),  // root twice
      changed([](DiskScanResult& r) {
        r.roots = {0, 4};
      }),                                                           // a root with a parent
      changed([](DiskScanResult& r) { r.folders[2].parent = 1; }),  // listed by 0, names 1
      changed([](DiskScanResult& r) {
        r.folders[0].children = {1, 2, 2};
      }),                                                              // listed twice
      changed([](DiskScanResult& r) { r.folders[3].children = {}; }),  // missing from its parent
      changed([](DiskScanResult& r) { r.folders[1].bytes = -1; }),
      changed([](DiskScanResult& r) { r.folders[1].fileCount = -2; }),
      changed([](DiskScanResult& r) { r.folders[1].kindBytes[FileKind::code] = -3; }),
      changed([](DiskScanResult& r) {
        r.folders[1].largestFiles = {{"a", -4, FileKind::other, base}};
      }),
  };
  for (const auto& text : cases) EXPECT_THROW(decodeDiskScan(text), JsonShapeError) << text;
  // A node without a parent that is no root is an orphan nobody walks to: harmless.
  EXPECT_NO_THROW(decodeDiskScan(changed([](DiskScanResult& r) { r.folders.push_back(DiskFolder("lost", {})); })));
}

// A root's path is its rootPath, and deeper nodes join names with '/'. The "/" root does not
// double the slash. A chain with no root starts from the top node's own name.
TEST(DiskScanPath, JoinsNamesBelowTheRootWithoutDoubledSlashes) {
  DiskScanResult result;
  result.roots = {0, 3};
  result.rootPaths = {"/", "/Users/a"};
  result.folders = {DiskFolder("/", std::nullopt),      DiskFolder("usr", 0), DiskFolder("lib", 1),
                    DiskFolder("a", std::nullopt),      DiskFolder("x", 3),   DiskFolder("y", 4),
                    DiskFolder("orphan", std::nullopt), DiskFolder("z", 6)};
  EXPECT_EQ(result.path(0), "/");
  EXPECT_EQ(result.path(2), "/usr/lib");
  EXPECT_EQ(result.path(3), "/Users/a");
  EXPECT_EQ(result.path(5), "/Users/a/x/y");
  EXPECT_EQ(result.path(7), "orphan/z");
}

// Scans the real root folder. It picks the first candidate that exists and is not a link, and
// excludes every other top-level entry. It skips when no candidate exists.
TEST(DiskScan, RootOfTheFileSystemGivesSingleSlashPaths) {
  // Everything at the top except one small folder is excluded, so the walk stays short.
  std::string kept;
  DiskScanOptions options{.roots = {"/"}};
  for (const auto* candidate : {"srv", "mnt", "media", "opt", "boot"}) {
    if (kept.empty() && fs::is_directory(fs::path("/") / candidate) && !fs::is_symlink(fs::path("/") / candidate))
      kept = candidate;
  }
  if (kept.empty()) GTEST_SKIP() << "no small top-level folder to keep";
  for (const auto& entry : fs::directory_iterator("/"))
    if (entry.path().filename() != kept) options.excluded.push_back(entry.path());
  const auto result = scan(options);
  EXPECT_EQ(result.rootPaths, std::vector<std::string>{"/"});
  EXPECT_EQ(node(result, 0).name, "/");
  ASSERT_EQ(childNames(result, 0), std::vector<std::string>{kept});
  EXPECT_EQ(result.path(node(result, 0).children[0]), "/" + kept);
}

// f0 to f22 have 1 MiB plus (i + 2) × 4096 bytes, so f22 is the largest. The two tie files are
// smaller than every f file. That makes 25 large files for 24 places. The name order keeps tie-a,
// and tie-b joins small in otherFilesBytes.
TEST(DiskScan, ListsAtMost24LargestFilesAndBreaksTiesByName) {
  TemporaryFolder folder;
  for (int i = 0; i < 23; ++i) writeFile(folder / ("f" + std::to_string(i)), (1 << 20) + (i + 2) * 4096);
  writeFile(folder / "tie-b", (1 << 20) + 4096);
  writeFile(folder / "tie-a", (1 << 20) + 4096);
  writeFile(folder / "small", 4096);
  const auto result = scan({.roots = {folder.path()}});
  const auto& top = node(result, 0);
  ASSERT_EQ(top.largestFiles.size(), 24u);
  EXPECT_EQ(top.largestFiles.front().name, "f22");
  EXPECT_EQ(top.largestFiles.back().name, "tie-a");
  EXPECT_EQ(top.otherFilesBytes, allocated(folder / "tie-b") + allocated(folder / "small"));
  expectConsistent(result);
}

// A file whose allocated size equals the threshold is listed. One byte more moves it into
// otherFilesBytes.
TEST(DiskScan, ListingThresholdIsInclusive) {
  TemporaryFolder folder;
  writeFile(folder / "file", 10'000);
  DiskScanOptions options{.roots = {folder.path()}};
  options.minimumListedFileBytes = allocated(folder / "file");
  EXPECT_EQ(scan(options).folders[0].largestFiles.size(), 1u);
  options.minimumListedFileBytes += 1;
  const auto result = scan(options);
  EXPECT_TRUE(result.folders[0].largestFiles.empty());
  EXPECT_EQ(result.folders[0].otherFilesBytes, allocated(folder / "file"));
}

TEST(DiskScan, HardLinksCountOnceAcrossOverlappingRootsAndPackages) {
  TemporaryFolder folder;
  const auto r = folder / "r";
  writeFile(r / "a/b/c/file.txt", 5'000);
  writeFile(r / "a/hl1", 9'000);
  fs::create_hard_link(r / "a/hl1", r / "a/b/hl2");
  writeFile(r / "a/Tool.app/bin", 7'000);
  fs::create_hard_link(r / "a/Tool.app/bin", r / "a/b/bin2");
  // The roots overlap: r/a is scanned inside the first root and again as its own root. hl2 and
  // bin2 share inodes with hl1 and Tool.app/bin.
  DiskScanOptions options{.roots = {r, r / "a"}};
  options.isICloudSynced = [](const std::string& path) { return path.ends_with("/a/b/c"); };
  const auto result = scan(options);
  expectConsistent(result);

  const auto outerA = child(result, 0, "a");
  const auto innerRoot = result.roots[1];
  // bin2 and hl2 do not count again, because their inodes were already seen.
  EXPECT_EQ(node(result, 0).fileCount, 3);          // file.txt, hl1 and the application's bin
  // file.txt has a single link and is counted again in the second root. The hard-linked files are
  // not.
  EXPECT_EQ(node(result, innerRoot).fileCount, 1);  // file.txt again; the hard links were seen
  EXPECT_EQ(node(result, child(result, outerA, "Tool.app")).kindBytes,
            (std::map<FileKind, std::int64_t>{{FileKind::apps, allocated(r / "a/Tool.app/bin")}}));

  // An iCloud-synced folder marks every folder above it, not itself.
  const auto b = child(result, outerA, "b");
  // c is the only folder the callback marks as synced.
  const auto c = child(result, b, "c");
  EXPECT_TRUE(node(result, c).isICloudSynced);
  EXPECT_FALSE(node(result, c).containsICloudSynced);
  // Every folder above c, in both roots, gets containsICloudSynced but not isICloudSynced itself.
  for (const auto index : {b, outerA, std::int64_t{0}, innerRoot}) {
    EXPECT_TRUE(node(result, index).containsICloudSynced) << result.path(index);
    EXPECT_FALSE(node(result, index).isICloudSynced) << result.path(index);
  }
}

TEST(DiskScan, UnreadableFoldersAreReportedAndTheWalkGoesOn) {
  TemporaryFolder folder;
  // The temporary folder is made readable and searchable by everyone, so the unprivileged child
  // can reach r.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  const auto r = folder / "r";
  writeFile(r / "open/a.txt", 100);
  writeFile(r / "locked/secret.txt", 100);
  writeFile(folder / "lockedRoot/x.txt", 100);
  fs::permissions(r / "locked", fs::perms::none);
  fs::permissions(folder / "lockedRoot", fs::perms::none);
  // Root ignores folder permissions, so the scan runs in an unprivileged child process and hands
  // back its result as JSON text.
  const auto json = test::runUnprivileged([&] { return encodeDiskScan(scan({.roots = {r, folder / "lockedRoot"}})); });
  ASSERT_FALSE(json.empty());
  const auto result = decodeDiskScan(json);
  EXPECT_EQ(result.notScanned, (std::vector<NotScanned>{{(r / "locked").string(), "No permission"},
                                                        {(folder / "lockedRoot").string(), "No permission"}}));
  // Only open/a.txt is counted. The locked folder remains a node with zero bytes, and the locked
  // root remains a node with no files.
  EXPECT_EQ(node(result, 0).fileCount, 1);
  EXPECT_EQ(node(result, child(result, 0, "locked")).bytes, 0);
  EXPECT_EQ(node(result, result.roots[1]).fileCount, 0);
}

// A root holding "a", `count` empty files and "zz", so folders are met as the first and last items.
void writeManyFiles(const fs::path& root, int count) {
  // Names f00000 to f04999 sort between "a" and "zz". Each file holds one byte, so all of them
  // share the same allocated size.
  fs::create_directories(root / "a");
  fs::create_directories(root / "zz");
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", i);
    std::ofstream(root / name).put('\0').flush();
  }
}

TEST(DiskScan, ReportsProgressEvery2000ItemsAndOnceAtTheEnd) {
  TemporaryFolder folder;
  writeManyFiles(folder.path(), 4'500);
  std::vector<DiskScanProgress> reports;
  const auto result = scan({.roots = {folder.path()}}, &reports);
  // The scan meets 4500 files plus two folders.
  const auto bytesPerFile = allocated(folder / "f00000");
  // Item 1 is the folder "a"; the report at the 2,000th item comes before that item is counted.
  EXPECT_EQ(reports, (std::vector<DiskScanProgress>{{1'998, 1'998 * bytesPerFile, folder.path().string()},
                                                    {3'998, 3'998 * bytesPerFile, folder.path().string()},
                                                    {4'500, 4'500 * bytesPerFile, ""}}));
  // With 4500 files, the final report counts every file.
  EXPECT_EQ(node(result, 0).fileCount, 4'500);
}

// The file names make f00500x item 503 and f01200x item 1,203. The isICloudSynced callback runs
// for each folder met. That lets the test see how far the walk got, and it asks for a stop while
// item 1 is being met.
TEST(DiskScan, CancellationIsCheckedFirstAndThenEvery1000Items) {
  TemporaryFolder folder;
  writeManyFiles(folder.path(), 1'500);
  fs::create_directory(folder / "f00500x");  // item 503
  fs::create_directory(folder / "f01200x");  // item 1,203
  std::stop_source stop;
  std::vector<std::string> foldersMet;
  DiskScanOptions options{.roots = {folder.path()}};
  options.isICloudSynced = [&](const std::string& path) {
    foldersMet.push_back(fs::path(path).filename().string());
    if (path.ends_with("/a")) stop.request_stop();  // during the first item
    return false;
  };
  std::vector<DiskScanProgress> reports;
  // The first check, before item 1, passes. The next check at item 1000 throws, so f01200x is
  // never met and no report is made.
  EXPECT_THROW(scan(options, &reports, stop.get_token()), DiskScanError);
  // The walk went on to the 1,000th item and stopped there.
  EXPECT_EQ(foldersMet, (std::vector<std::string>{folder.path().filename().string(), "a", "f00500x"}));
  EXPECT_TRUE(reports.empty());

  foldersMet.clear();
  // With the stop already requested, the first check throws before any folder is met.
  EXPECT_THROW(scan(options, &reports, stop.get_token()), DiskScanError);
  EXPECT_TRUE(foldersMet.empty());
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace zephalt

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Gate.h"
#include "ModelTesting.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "TestHome.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Main/ArchiveDetailModel.h"
#include "ZephaltUI/TrashRefusals.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::archiveOf;
using test::catalogFile;
using test::utc;

std::vector<CatalogFile> filesAt(const std::vector<std::string>& paths) {
  std::vector<CatalogFile> files;
  for (const auto& path : paths) files.push_back(catalogFile(path, 1));
  return files;
}

std::vector<std::string> rowPaths(const std::vector<FileNode>& nodes) {
  std::vector<std::string> paths;
  for (const auto& node : nodes) paths.push_back(node.path);
  return paths;
}

ArchiveDetailModel modelOf(ArchiveRecord record, Date now = utc(2024, 3, 1)) {
  return ArchiveDetailModel(std::move(record), PriceTable::usEast1(), now);
}

// MARK: Tree

struct TreeCase {
  const char* name;
  std::vector<std::string> paths;
  std::vector<std::string> rootRows;
};

TEST(ArchiveDetailModelTree, RootRowsFolderFirstInFileManagerOrder) {
  const TreeCase cases[] = {
      {"numbers by value, case ignored",
       {"b.txt", "a10/z", "a9/w", "A2/y", "a/x"},
       {"a/", "A2/", "a9/", "a10/", "b.txt"}},
      {"a folder and a file of one name", {"docs", "docs/readme"}, {"docs/", "docs"}},
      {"doubled slash makes no empty folder", {"a//b"}, {"a/"}},
      {"leading and trailing slashes", {"/x/y", "z/"}, {"x/", "z/"}},
      {"equal names keep catalog order", {"B", "b", "x/1", "X/2"}, {"x/", "X/", "B", "b"}},
      {"equal names keep catalog order, reversed", {"b", "B"}, {"b", "B"}},
      {"file numbers", {"img10.jpg", "img9.jpg", "IMG1.jpg"}, {"IMG1.jpg", "img9.jpg", "img10.jpg"}},
      {"no files", {}, {}},
  };
  for (const auto& c : cases) {
    auto record = archiveOf(filesAt(c.paths));
    auto model = modelOf(record);
    EXPECT_EQ(rowPaths(model.tree().nodes()), c.rootRows) << c.name;
  }
}

TEST(ArchiveDetailModelTree, SpellsOutNamesPathsSizesAndChildren) {
  auto model = modelOf(
      archiveOf({catalogFile("a/x", 1), catalogFile("a/b/y", 2), catalogFile("c", 4), catalogFile("a//b/z", 8)}));
  const FileNode z{"z", "a//b/z", 8, std::nullopt};
  const FileNode y{"y", "a/b/y", 2, std::nullopt};
  const FileNode b{"b", "a/b/", 10, std::vector<FileNode>{y, z}};
  const FileNode x{"x", "a/x", 1, std::nullopt};
  const FileNode a{"a", "a/", 11, std::vector<FileNode>{b, x}};
  const FileNode c{"c", "c", 4, std::nullopt};
  EXPECT_EQ(model.tree().nodes(), (std::vector<FileNode>{a, c}));
}

TEST(ArchiveDetailModelTree, WalksByFolderAndRow) {
  auto model = modelOf(archiveOf({catalogFile("p/q/r", 5), catalogFile("p/s", 7)}));
  const FileTree& tree = model.tree();
  ASSERT_EQ(tree.childCount(FileTree::root), 1);
  const auto p = tree.child(FileTree::root, 0);
  ASSERT_EQ(p.kind, FileTree::Row::Kind::folder);
  EXPECT_EQ(tree.name(p), "p");
  EXPECT_EQ(tree.size(p), 12);
  ASSERT_EQ(tree.childCount(p.index), 2);
  const auto q = tree.child(p.index, 0);
  const auto s = tree.child(p.index, 1);
  EXPECT_EQ(tree.path(q), "p/q/");
  EXPECT_EQ(tree.path(s), "p/s");
  EXPECT_EQ(s.kind, FileTree::Row::Kind::file);
  EXPECT_EQ(s.index, 1U);  // the catalog index
  EXPECT_EQ(tree.parent(q.index), p.index);
  EXPECT_EQ(tree.rowInParent(q.index), 0);
  EXPECT_EQ(tree.parent(p.index), FileTree::root);
  EXPECT_EQ(&model.tree(), &tree);  // built once
}

TEST(ArchiveDetailModelTree, NameOfAFilePath) {
  EXPECT_EQ(FileTree::fileName("a/b.txt"), "b.txt");
  EXPECT_EQ(FileTree::fileName("a/b/"), "b");
  EXPECT_EQ(FileTree::fileName("plain"), "plain");
  EXPECT_EQ(FileTree::fileName("//"), "//");
  EXPECT_EQ(FileTree::fileName(""), "");
}

// MARK: Search and selection

TEST(ArchiveDetailModelSearch, FindsTheTextAnywhereInThePathIgnoringCase) {
  auto model = modelOf(archiveOf(filesAt({"2024/report.pdf", "Reports/a.txt", "notes.txt", "Übersicht/ÄRGER.md", "ab",
                                          "cd", "Σοφία/Quarterly Report Final Version.pdf", "bad\xff name"})));
  const std::vector<std::uint32_t> all{0, 1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* search;
    std::vector<std::uint32_t> matches;
    bool searching = true;
  } cases[] = {
      {"", all, false},
      {"  \t ", all, false},
      {" Report ", {0, 1, 6}},
      {"\tREPORT", {0, 1, 6}},
      {"\u00a0report", {0, 1, 6}},  // a no-break space is a blank too
      {"\nreport", {}},             // line breaks are not trimmed
      {"s/a", {1}},                 // across a folder and a file name
      {"übersicht/ärger", {3}},
      {"ΣΟΦΊΑ", {6}},
      {"quarterly report final version", {6}},
      {"txt", {1, 2}},
      {"cd", {5}},
      {"\xff", {7}},
      {"bc", {}},  // never across two paths
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    model.setSearch(c.search);
    EXPECT_EQ(model.matchingFiles(), c.matches) << c.search;
    EXPECT_EQ(model.isSearching(), c.searching) << c.search;
  }
}

TEST(ArchiveDetailModelSearch, EquivalentTextMatchesAndCaseFoldsFully) {
  auto model = modelOf(archiveOf(filesAt({
      "Caf\u00e9/menu.txt",     // 0: "é" composed
      "Cafe\u0301 2/menu.txt",  // 1: "e" and a combining acute, as copied from another system
      "Cafe/plain.txt",         // 2
      "Stra\u00dfe/Haus.jpg",   // 3: "ß"
      "STRASSE 2/Haus.jpg",     // 4
      "FILE-A.TXT",             // 5
      "\u0131lk.txt",           // 6: dotless "ı"
      "2024-05/IMG_0042.jpg",   // 7
      "\u1e69.txt",             // 8: "ṩ", s with dot below and dot above
      "\u0130stanbul.jpg",      // 9: "İ", capital I with dot above
  })));
  const struct {
    const char* search;
    std::vector<std::uint32_t> matches;
  } cases[] = {
      {"caf\u00e9", {0, 1}},   // composed finds both forms
      {"cafe\u0301", {0, 1}},  // decomposed finds both forms
      {"CAF\u00c9", {0, 1}},   // upper case, composed
      {"CAFE\u0301", {0, 1}},  // upper case, decomposed
      {"cafe", {2}},           // an "e" is not the "é" it is part of
      {"caf", {0, 1, 2}},      // a hit that ends before a whole character
      {"\u00e9/menu", {0}},    // across a folder boundary: only the composed path has "é/"
      {"e\u0301 2", {1}},
      {"STRASSE", {3, 4}},  // "ß" folds to "ss"
      {"stra\u00dfe", {3, 4}},
      {"\u1e9e", {3, 4}},  // capital sharp s
      {"strasse/haus", {3}},
      {"file-a", {5}},  // ASCII in any case, the same in every locale
      {"Ilk", {}},      // "I" folds to "i", never to the dotless "ı"
      {"\u0131LK", {6}},
      {"i\u0307stanbul", {9}},  // "İ" folds to "i" and a combining dot above
      {"istanbul", {}},         // ...whose dot stays
      {"stanbul", {9}},
      {"2024", {7}},
      {"0042", {7}},
      {"s\u0323\u0307", {8}},  // marks in canonical order
      {"s\u0307\u0323", {8}},  // marks in another order, canonically the same
      {"\u1e61\u0323", {8}},   // "ṡ" and a dot below
      {"s\u0323", {}},         // stops inside "ṩ"
  };
  for (const auto& c : cases) {
    model.setSearch(c.search);
    EXPECT_EQ(model.matchingFiles(), c.matches) << c.search;
  }
}

TEST(ArchiveDetailModelSearch, TheIndexMadeAheadFindsTheSame) {
  std::vector<CatalogFile> files;
  for (int i = 0; i < 20'000; ++i)
    files.push_back(catalogFile("Folder " + std::to_string(i % 97) + "/File " + std::to_string(i)));
  auto early = std::make_unique<ArchiveDetailModel>(archiveOf(files), PriceTable::usEast1(), utc(2024, 3, 1));
  early.reset();  // closed at once: its worker is told to stop, its answer dropped
  auto model = modelOf(archiveOf(files));
  ASSERT_TRUE(test::processEventsUntil([] { return runningWorkerCount() == 0; }));
  QCoreApplication::processEvents();
  for (const std::string typed : {"f", "FOLDER 96/FILE 1", "r 9/", "e 1999"}) {
    model.setSearch(typed);
    std::vector<std::uint32_t> expected;  // plain ASCII here, so lower-casing both sides will do
    std::string needle = typed;
    for (char& c : needle) c = static_cast<char>(std::tolower(c));
    for (std::uint32_t i = 0; i < files.size(); ++i) {
      std::string path = files[i].relativePath;
      for (char& c : path) c = static_cast<char>(std::tolower(c));
      if (path.find(needle) != std::string::npos) expected.push_back(i);
    }
    EXPECT_EQ(model.matchingFiles(), expected) << typed;
  }
}

TEST(ArchiveDetailModelSearch, SignalsOnlyRealChanges) {
  auto model = modelOf(archiveOf(filesAt({"a"})));
  QSignalSpy search(&model, &ArchiveDetailModel::searchChanged);
  QSignalSpy selection(&model, &ArchiveDetailModel::selectionChanged);
  model.setSearch("");
  model.setSelection({});
  EXPECT_EQ(search.count(), 0);
  EXPECT_EQ(selection.count(), 0);
  model.setSearch("a");
  model.setSearch("a");
  model.setSelection({"a", "b/"});
  model.setSelection({"b/", "a"});
  EXPECT_EQ(search.count(), 1);
  EXPECT_EQ(selection.count(), 1);
  EXPECT_EQ(model.selection(), (std::set<std::string>{"a", "b/"}));
}

// MARK: Figures and texts

TEST(ArchiveDetailModelTexts, PaidThroughAndStillOwed) {
  const std::int64_t hundredGiB = 100LL << 30;
  auto record = archiveOf({catalogFile("big", hundredGiB)});
  record.objects[0].uploadedAt = utc(2024, 1, 1);
  auto model = modelOf(record, utc(2024, 1, 1) + std::chrono::days(90));
  EXPECT_EQ(model.paidThroughText(), "Minimum paid through June 29, 2024");
  // 90 days left × 0.00099 / 30 per GB-day × 100 GB.
  EXPECT_EQ(model.commitmentText(), "Still owed under the 6-month minimum: $0.30");

  EXPECT_EQ(modelOf(record, utc(2024, 7, 1)).commitmentText(), std::nullopt);
  record.objects[0].deletedAt = utc(2024, 2, 1);
  EXPECT_EQ(modelOf(record, utc(2024, 2, 2)).commitmentText(), std::nullopt);
  EXPECT_EQ(modelOf(record).paidThroughText(), "Minimum paid through June 29, 2024");  // deleted ones count

  record.objects.clear();
  EXPECT_EQ(modelOf(record).paidThroughText(), std::nullopt);
}

TEST(ArchiveDetailModelTexts, WhyRemovalIsNotOffered) {
  const std::string iCloud =
      "This folder is in iCloud Drive. Moving it to the Trash would delete it from all your devices, so Zephalt won't "
      "offer it.";
  const std::string unfinished = "You can remove files from this computer once the upload is finished and checked.";
  const std::string photos =
      "Photos sent to Amazon Photos stay on this computer, because Zephalt can't check that Amazon has them.";
  const struct {
    SourceKind kind;
    ArchiveStatus status;
    bool hasFiles;
    std::optional<std::string> reason;
  } cases[] = {
      {SourceKind::iCloudDrive, ArchiveStatus::uploading, true, iCloud},
      {SourceKind::iCloudDrive, ArchiveStatus::complete, false, iCloud},
      {SourceKind::regularFolder, ArchiveStatus::uploading, true, unfinished},
      {SourceKind::externalDrive, ArchiveStatus::failed, false, unfinished},
      {SourceKind::regularFolder, ArchiveStatus::complete, false, photos},
      {SourceKind::regularFolder, ArchiveStatus::complete, true, std::nullopt},
      {SourceKind::externalDrive, ArchiveStatus::complete, true, std::nullopt},
  };
  for (const auto& c : cases) {
    auto record = archiveOf(c.hasFiles ? filesAt({"a"}) : std::vector<CatalogFile>{});
    record.sourceKind = c.kind;
    record.status = c.status;
    record.amazonPhotos.push_back({"p.jpg", 1, {}, "sub/p.jpg"});
    EXPECT_EQ(modelOf(record).removalUnavailableReason(), c.reason);
  }
}

TEST(ArchiveDetailModelTexts, AmazonPhotosNote) {
  auto record = archiveOf(filesAt({"a"}));
  EXPECT_EQ(amazonPhotosNote(record), std::nullopt);
  record.amazonPhotos.push_back({"p.jpg", 1, {}, "sub/p.jpg"});
  EXPECT_EQ(amazonPhotosNote(record), "1 photo handed to Amazon Photos, not verified");
  record.amazonPhotos.resize(1000, record.amazonPhotos[0]);
  EXPECT_EQ(amazonPhotosNote(record), "1,000 photos handed to Amazon Photos, not verified");
  record.files.clear();
  EXPECT_EQ(amazonPhotosNote(record), std::nullopt);
}

// MARK: Removal from this machine

constexpr Date stamp = Date{std::chrono::milliseconds{1'700'000'000'123}};

/// Writes `content` into `path` with modification time `modified`.
void writeFile(const fs::path& path, const std::string& content, Date modified = stamp) {
  test::writeTextFile(path, content);
  const auto micros = modified.time_since_epoch().count();
  const timespec times[2] = {{micros / 1'000'000, (micros % 1'000'000) * 1000},
                             {micros / 1'000'000, (micros % 1'000'000) * 1000}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) throw std::runtime_error("utimensat");
}

/// A folder archived with files "keep.txt", "sub/b.txt" and "sub/c.txt" (all "hello", at
/// `stamp`), a sentinel file beside the folder, a trash that records and really removes, and the
/// activity log the removals write to.
struct RemovalFixture {
  test::TemporaryFolder temporary;
  fs::path root = temporary / "Holiday";
  fs::path sentinel = temporary / "sentinel.txt";
  ActivityLog log{temporary / "activity.log"};
  std::vector<fs::path> trashed;
  std::thread::id trashThread;
  int failOn = -1;  ///< the call number (from 0) at which the trash fails
  int holdOn = -1;  ///< the call number (from 0) that waits at `gate` first
  std::shared_ptr<test::Gate> gate = std::make_shared<test::Gate>();
  /// Runs after the first file has moved.
  std::function<void()> afterFirstMove;
  /// When set, the trash refuses every file it gives a reason for.
  std::function<std::optional<std::string>(const fs::path&)> refusal;

  RemovalFixture() {
    for (const char* name : {"keep.txt", "sub/b.txt", "sub/c.txt"}) writeFile(root / name, "hello");
    writeFile(sentinel, "hello");
  }

  ArchiveRecord record(std::vector<std::string> paths) const {
    std::vector<CatalogFile> files;
    for (auto& path : paths) files.push_back(catalogFile(std::move(path), 5, stamp));
    return archiveOf(std::move(files), root.string());
  }

  /// Runs on the removal's worker; the test reads what it records once the removal has ended.
  ArchiveDetailModel::Trash trash() {
    return [this](const fs::path& file) {
      trashThread = std::this_thread::get_id();
      if (static_cast<int>(trashed.size()) == holdOn) gate->pass();
      if (static_cast<int>(trashed.size()) == failOn) {
        failOn = -1;
        throw std::runtime_error("the trash is full");
      }
      if (const auto reason = refusal ? refusal(file) : std::nullopt)
        throw TrashRefused(file, *reason, std::make_error_code(std::errc::not_supported), {file.string()});
      trashed.push_back(file);
      fs::remove(file);
      if (trashed.size() == 1 && afterFirstMove) afterFirstMove();
    };
  }

  ArchiveDetailModel model(ArchiveRecord record) {
    return ArchiveDetailModel(std::move(record), PriceTable::usEast1(), stamp, trash(), {}, &log);
  }

  /// The messages the removals logged, without their time stamps.
  std::vector<std::string> logged() const {
    std::vector<std::string> messages;
    std::istringstream in(fs::exists(temporary / "activity.log") ? readFileContents(temporary / "activity.log") : "");
    for (std::string line; std::getline(in, line);) messages.push_back(line.substr(line.find(' ') + 1));
    return messages;
  }

  static std::vector<std::string> pathsOf(const std::vector<CatalogFile>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.relativePath);
    return paths;
  }
};

/// Runs a removal of `model` to its end; returns how many files it moved (-1: it did not end).
int removeAll(ArchiveDetailModel& model) {
  auto moved = std::make_shared<std::optional<int>>();
  model.removeFromMac([moved](int count) { *moved = count; });
  test::processEventsUntil([&] { return moved->has_value(); });
  return moved->value_or(-1);
}

TEST(ArchiveDetailModelRemoval, OnlyFilesExactlyAsUploadedAreRemovable) {
  RemovalFixture fixture;
  writeFile(fixture.root / "touched.txt", "hello", stamp + std::chrono::seconds(1));
  writeFile(fixture.root / "resized.txt", "hello!");
  writeFile(fixture.root / "late-microsecond.txt", "hello", stamp + std::chrono::microseconds(999));
  fs::create_directories(fixture.root / "now-a-folder.txt");
  fs::create_symlink(fixture.root / "keep.txt", fixture.root / "link.txt");
  writeFile(fixture.temporary / "elsewhere" / "x.txt", "hello");
  fs::create_directory_symlink(fixture.temporary / "elsewhere", fixture.root / "linked");
  writeFile(fixture.root / "sub/deep/d.txt", "hello");
  fs::create_directory_symlink(fixture.root / "sub", fixture.root / "again");

  auto model = fixture.model(fixture.record(
      {"keep.txt", "touched.txt", "resized.txt", "late-microsecond.txt", "now-a-folder.txt", "missing.txt",
       "missing/x.txt", "link.txt", "linked/x.txt", "sub/deep/d.txt", "sub/b.txt", "again/c.txt", "sub/c.txt"}));
  EXPECT_EQ(RemovalFixture::pathsOf(model.removableFiles()),
            (std::vector<std::string>{"keep.txt", "late-microsecond.txt", "sub/deep/d.txt", "sub/b.txt", "sub/c.txt"}));
}

TEST(ArchiveDetailModelRemoval, PathsThatLeaveTheFolderNeverReachTheTrash) {
  RemovalFixture fixture;
  const std::string withNul("keep.txt\0/../../sentinel.txt", 28);
  auto model = fixture.model(fixture.record(
      {"../sentinel.txt", fixture.sentinel.string(), withNul, "sub/../keep.txt", "./keep.txt", "sub//b.txt"}));
  EXPECT_TRUE(model.removableFiles().empty());
  EXPECT_EQ(removeAll(model), 0);
  EXPECT_TRUE(fixture.trashed.empty());
  EXPECT_TRUE(fs::exists(fixture.sentinel));
  EXPECT_TRUE(fs::exists(fixture.root / "keep.txt"));
}

TEST(ArchiveDetailModelRemoval, MovesWhatItCanAndCounts) {
  RemovalFixture fixture;
  fixture.failOn = 1;
  auto model = fixture.model(fixture.record({"keep.txt", "sub/b.txt", "sub/c.txt"}));
  EXPECT_EQ(removeAll(model), 2);
  EXPECT_NE(fixture.trashThread, std::this_thread::get_id());  // the moves ran on a worker
  EXPECT_EQ(fixture.trashed, (std::vector<fs::path>{fixture.root / "keep.txt", fixture.root / "sub/c.txt"}));
  EXPECT_TRUE(fs::exists(fixture.root / "sub/b.txt"));
  // The record keeps every file; what was moved is simply no longer removable.
  EXPECT_EQ(model.record().files.size(), 3U);
  EXPECT_EQ(RemovalFixture::pathsOf(model.removableFiles()), (std::vector<std::string>{"sub/b.txt"}));
}

TEST(ArchiveDetailModelRemoval, AFileChangedAfterTheCheckStaysWhereItIs) {
  // Moving the first file saves "sub/c.txt" again, its size unchanged: a new version of it.
  RemovalFixture fixture;
  auto model = fixture.model(fixture.record({"keep.txt", "sub/b.txt", "sub/c.txt"}));
  model.checkRemovableFiles();
  ASSERT_TRUE(test::processEventsUntil([&] { return model.removableSummary().has_value(); }));
  EXPECT_EQ(model.removableSummary(), (RemovableSummary{3, 15}));
  fixture.afterFirstMove = [&] { writeFile(fixture.root / "sub/c.txt", "HELLO", stamp + std::chrono::seconds(1)); };
  EXPECT_EQ(removeAll(model), 2);
  EXPECT_EQ(fixture.trashed, (std::vector<fs::path>{fixture.root / "keep.txt", fixture.root / "sub/b.txt"}));
  EXPECT_EQ(readFileContents(fixture.root / "sub/c.txt"), "HELLO");
}

TEST(ArchiveDetailModelRemoval, AFolderMadeAgainMidwayIsLookedIntoAfresh) {
  // After the first file moves, a sync tool renames a folder of the second file's path away and
  // puts something in its place. The second file is moved by its path, so it must be checked
  // there, not in the renamed folder the check still had open; the renamed folder keeps its file.
  struct Case {
    const char* name;
    const char* folder;  ///< the folder renamed away ("" for the archived folder)
    std::function<void(const fs::path& folder, const fs::path& second)> replace;
    bool secondMoves;
  };
  const auto later = stamp + std::chrono::seconds(1);
  const std::vector<Case> cases = {
      {"made again, the file saved later", "sub/deep", [&](auto&, auto& second) { writeFile(second, "hello", later); },
       false},
      {"made again, the file of another size", "sub/deep", [](auto&, auto& second) { writeFile(second, "hello!"); },
       false},
      {"an outer folder made again", "sub", [&](auto&, auto& second) { writeFile(second, "hello", later); }, false},
      {"the archived folder made again", "", [&](auto&, auto& second) { writeFile(second, "hello", later); }, false},
      {"made again with the file as uploaded", "sub/deep", [](auto&, auto& second) { writeFile(second, "hello"); },
       true},
      {"a link to the renamed folder in its place", "sub",
       [](auto& folder, auto&) { fs::create_directory_symlink(folder.string() + "-old", folder); }, false},
      {"a file in its place", "sub", [](auto& folder, auto&) { writeFile(folder, "hello"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemovalFixture fixture;
    const fs::path first = fixture.root / "sub/deep/a.txt";
    const fs::path second = fixture.root / "sub/deep/b.txt";
    writeFile(first, "hello");
    writeFile(second, "hello");
    const fs::path folder = *c.folder == '\0' ? fixture.root : fixture.root / c.folder;
    const fs::path renamed = folder.string() + "-old";
    fixture.afterFirstMove = [&] {
      fs::rename(folder, renamed);
      c.replace(folder, second);
    };
    auto model = fixture.model(fixture.record({"sub/deep/a.txt", "sub/deep/b.txt"}));
    removeAll(model);
    std::vector<fs::path> moved{first};
    if (c.secondMoves) moved.push_back(second);
    EXPECT_EQ(fixture.trashed, moved);
    EXPECT_EQ(readFileContents(renamed / second.lexically_relative(folder)), "hello");
  }
}

TEST(ArchiveDetailModelRemoval, TheTrashsRefusalsAreLoggedOncePerReason) {
  const std::string internal = "Trashing on system internal mounts is not supported";
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(const fs::path&)> refusal;
    std::vector<std::string> lines;  ///< with "<root>" for the archived folder
  };
  const std::vector<Case> cases = {
      {"one reason for every file",
       [&](const fs::path&) { return internal; },
       {"trash: could not move 3 files to the Trash (first: <root>/keep.txt): " + internal}},
      {"a reason naming each file, and another",
       [&](const fs::path& file) -> std::optional<std::string> {
         if (file.filename() == "b.txt") return "Permission denied";
         return "Unable to trash file " + file.string() + " across filesystem boundaries";
       },
       {"trash: could not move 2 files to the Trash (first: <root>/keep.txt): Unable to trash file <root>/keep.txt "
        "across filesystem boundaries",
        "trash: could not move <root>/sub/b.txt to the Trash: Permission denied"}},
      {"nothing refused", [](const fs::path&) { return std::nullopt; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RemovalFixture fixture;
    fixture.refusal = c.refusal;
    auto model = fixture.model(fixture.record({"keep.txt", "sub/b.txt", "sub/c.txt"}));
    EXPECT_EQ(removeAll(model), c.lines.empty() ? 3 : 0);
    std::vector<std::string> lines = fixture.logged();
    for (auto& line : lines)
      for (std::size_t at; (at = line.find(fixture.root.string())) != std::string::npos;)
        line.replace(at, fixture.root.string().size(), "<root>");
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(ArchiveDetailModelRemoval, IsRemovingFromTheStartUntilTheCountArrives) {
  RemovalFixture fixture;
  test::OpenAtEnd openAtEnd{fixture.gate};
  fixture.holdOn = 0;
  auto model = fixture.model(fixture.record({"keep.txt", "sub/b.txt"}));
  QSignalSpy removing(&model, &ArchiveDetailModel::removingChanged);
  auto moved = std::make_shared<std::optional<int>>();
  model.removeFromMac([moved](int count) { *moved = count; });
  EXPECT_TRUE(model.isRemoving());
  EXPECT_EQ(removing.count(), 1);
  // The GUI thread goes on while the first move waits; a second start meanwhile does nothing.
  ASSERT_TRUE(test::processEventsUntil([&] { return fixture.gate->arrivals() == 1; }));
  model.removeFromMac([](int) { ADD_FAILURE() << "a second removal ran"; });
  EXPECT_EQ(removing.count(), 1);
  EXPECT_FALSE(moved->has_value());
  fixture.gate->open();
  ASSERT_TRUE(test::processEventsUntil([&] { return moved->has_value(); }));
  EXPECT_EQ(*moved, 2);
  EXPECT_FALSE(model.isRemoving());
  EXPECT_EQ(removing.count(), 2);
}

TEST(ArchiveDetailModelRemoval, NothingForArchivesThatAreNotSafelyStored) {
  RemovalFixture fixture;
  auto record = fixture.record({"keep.txt", "sub/b.txt", "sub/c.txt"});
  auto uploading = record;
  uploading.status = ArchiveStatus::uploading;
  auto iCloud = record;
  iCloud.sourceKind = SourceKind::iCloudDrive;
  auto deleted = record;
  deleted.objects[0].deletedAt = stamp;  // keep.txt's object is gone from storage
  auto photo = record;
  photo.amazonPhotos.push_back({"sub/c.txt", 5, stamp, "x/sub/c.txt"});
  auto uploadingModel = fixture.model(uploading);
  EXPECT_EQ(removeAll(uploadingModel), 0);
  auto iCloudModel = fixture.model(iCloud);
  EXPECT_EQ(removeAll(iCloudModel), 0);
  EXPECT_EQ(RemovalFixture::pathsOf(fixture.model(deleted).removableFiles()),
            (std::vector<std::string>{"sub/b.txt", "sub/c.txt"}));
  EXPECT_EQ(RemovalFixture::pathsOf(fixture.model(photo).removableFiles()),
            (std::vector<std::string>{"keep.txt", "sub/b.txt"}));
  auto missingRoot = fixture.record({"keep.txt"});
  missingRoot.sourcePath = (fixture.temporary / "gone").string();
  EXPECT_TRUE(fixture.model(missingRoot).removableFiles().empty());
  EXPECT_TRUE(fixture.trashed.empty());
}

TEST(ArchiveDetailModelRemoval, AStopEndsItBeforeTheNextFileAndKeepsWhatMoved) {
  // The second move waits at the gate while the page closes or the application quits; the file
  // in hand still goes, the third does not.
  for (const bool quitting : {false, true}) {
    SCOPED_TRACE(quitting ? "quitting" : "the page closes");
    RemovalFixture fixture;
    test::OpenAtEnd openAtEnd{fixture.gate};
    fixture.holdOn = 1;
    auto model = std::make_unique<ArchiveDetailModel>(fixture.record({"keep.txt", "sub/b.txt", "sub/c.txt"}),
                                                      PriceTable::usEast1(), stamp, fixture.trash());
    auto reported = std::make_shared<std::optional<int>>();
    model->removeFromMac([reported](int moved) { *reported = moved; });
    // The call has returned while the worker waits in the second move.
    ASSERT_TRUE(test::processEventsUntil([&] { return fixture.gate->arrivals() == 1; }));
    EXPECT_TRUE(model->isRemoving());
    if (quitting)
      stopAllWorkers();
    else
      model.reset();
    fixture.gate->open();
    ASSERT_TRUE(test::processEventsUntil([] { return runningWorkerCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.trashed, (std::vector<fs::path>{fixture.root / "keep.txt", fixture.root / "sub/b.txt"}));
    EXPECT_TRUE(fs::exists(fixture.root / "sub/c.txt"));
    // Quitting hands on what moved; a closed page has nobody to tell.
    EXPECT_EQ(*reported, quitting ? std::optional<int>(2) : std::nullopt);
    if (model) {
      EXPECT_FALSE(model->isRemoving());
    }
  }
}

TEST(ArchiveDetailModelRemoval, TheDefaultTrashIsTheDesktopTrash) {
  RemovalFixture fixture;
  // The test program's home, on the same file system as the archived folder, makes the Trash the
  // one in its data folder.
  test::DesktopTrash trash;
  ArchiveDetailModel model(fixture.record({"keep.txt", "sub/b.txt"}), PriceTable::usEast1(), stamp);
  EXPECT_EQ(removeAll(model), 2);
  EXPECT_FALSE(fs::exists(fixture.root / "keep.txt"));
  EXPECT_TRUE(fs::exists(trash.files() / "keep.txt"));
  EXPECT_TRUE(fs::exists(trash.files() / "b.txt"));
  EXPECT_TRUE(fs::exists(trash.info() / "keep.txt.trashinfo"));
}

}  // namespace
}  // namespace zephalt

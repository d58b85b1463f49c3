/*
 * Tests scanFolder, which walks a folder tree without following links and lists regular files with
 * their relative path, size and modification time cut to milliseconds. Links, names that are not
 * UTF-8 and items the reader may not open become skipped entries rather than errors. Files and
 * skipped entries come back sorted by path, sizes are summed into totalBytes, and the root is
 * canonicalised. Some tests scan as an unprivileged child so that permission bits apply, and
 * others call ReaderIdentity and examineItem directly to pin down the permission rule and how a
 * listed item is checked again.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/ChildProcess.h"
#include "Support/TemporaryFolder.h"
#include "Support/Unprivileged.h"
#include "ZephaltCore/Cancellation.h"
#include "ZephaltCore/CatalogDates.h"
#include "ZephaltCore/RecordJsonDocument.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltCore/ZipWriter.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TemporaryFolder;
using test::writeTextFile;

// Sets both the access and modification times; AT_SYMLINK_NOFOLLOW would change a link itself, and
// a failing ASSERT leaves only this helper, not the test.
void setModified(const fs::path& path, std::int64_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::vector<std::string> scannedPathsOf(const std::vector<ScannedFile>& files) {
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.relativePath);
  return paths;
}

// The ".DS_Store" files are dropped without trace, but the lower-case ".ds_store" is listed.
// Bundle folders such as ".app" and ".photoslibrary" are walked into, and the empty folder and the
// pipe appear nowhere.
TEST(FolderScanner, ListsTheTreeWithoutFollowingLinks) {
  TemporaryFolder folder;
  const auto root = folder / "Trip";
  writeTextFile(root / "B.jpg", "12");
  writeTextFile(root / "a.jpg", "123");
  writeTextFile(root / "a/b.jpg", "1234");
  writeTextFile(root / ".hidden", "1");
  writeTextFile(root / "Days/.DS_Store", "ignored");
  writeTextFile(root / ".DS_Store", "ignored");
  writeTextFile(root / "Days/.ds_store", "12345");
  writeTextFile(root / "Viewer.app/Contents/Info.plist", "");
  writeTextFile(root / "Lib.photoslibrary/originals/x.heic", "x");
  writeTextFile(root / "e\xCC\x81x", "");  // "éx" decomposed
  writeTextFile(root /
                    "\xC3\xA9"
                    "a",
                "");  // "éa" composed
  fs::create_directory(root / "empty");
  fs::create_symlink("a.jpg", root / "link-to-file");
  fs::create_directory_symlink("a", root / "link-to-folder");
  fs::create_symlink("nowhere", root / "Days/dangling");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0644), 0);

  const auto result = scanFolder(root);
  EXPECT_EQ(result.root, fs::canonical(root));
  // The byte order puts upper case before lower case, which is why "B.jpg" and "Days/..." come
  // before "a.jpg".
  EXPECT_EQ(scannedPathsOf(result.files),
            (std::vector<std::string>{".hidden", "B.jpg", "Days/.ds_store", "Lib.photoslibrary/originals/x.heic",
                                      "Viewer.app/Contents/Info.plist", "a.jpg", "a/b.jpg",
                                      "\xC3\xA9"
                                      "a",
                                      "e\xCC\x81x"}))
      << "paths keep their own normal form and sort by the composed one";
  // Each link, dangling or not, is reported once as a symlink and never followed.
  EXPECT_EQ(result.skipped, (std::vector<SkippedFile>{{"Days/dangling", SkipReason::symlink},
                                                      {"link-to-file", SkipReason::symlink},
                                                      {"link-to-folder", SkipReason::symlink}}));
  // Only listed files count: 1 (.hidden) + 2 (B.jpg) + 5 (.ds_store) + 1 (x.heic) + 4 (b.jpg) + 3
  // (a.jpg) = 16; the ignored ".DS_Store" contents add nothing.
  EXPECT_EQ(result.totalBytes, 1 + 2 + 5 + 1 + 4 + 3);
  for (const auto& file : result.files) EXPECT_FALSE(file.isCloudOnly);
}

TEST(FolderScanner, CutsDatesToTheMillisecondAndReadsSizes) {
  TemporaryFolder folder;
  writeTextFile(folder / "recent", std::string(1000, 'x'));
  writeTextFile(folder / "old", "");
  // 1700000000.123999999 s is cut, not rounded, to 1700000000123 ms.
  setModified(folder / "recent", 1700000000, 123999999);
  // -2 s + 0.500000001 s is -1499.999999 ms, and the scan gives -1500 ms, so the cut goes toward
  // the earlier time rather than toward zero.
  setModified(folder / "old", -2, 500000001);  // 1.499999999 s before 1970
  const auto result = scanFolder(folder.path());
  ASSERT_EQ(result.files.size(), 2u);
  // The fields are path, size, date and isCloudOnly, which is false for local files.
  EXPECT_EQ(result.files[0], (ScannedFile{"old", 0, Date{milliseconds{-1500}}, false}));
  EXPECT_EQ(result.files[1], (ScannedFile{"recent", 1000, Date{milliseconds{1700000000123}}, false}));
}

TEST(FolderScanner, NamesThatAreNotUTF8AreSkippedAsUnreadable) {
  TemporaryFolder folder;
  writeTextFile(folder / "bad\xFF.txt", "x");
  writeTextFile(folder / "dir\xC3/inside.txt", "x");
  writeTextFile(folder / "good.txt", "x");
  const auto result = scanFolder(folder.path());
  EXPECT_EQ(scannedPathsOf(result.files), std::vector<std::string>{"good.txt"});
  // The reported path has each invalid byte replaced by U+FFFD, and a folder with such a name is
  // skipped whole, so its contents are never listed.
  EXPECT_EQ(result.skipped, (std::vector<SkippedFile>{{"bad\xEF\xBF\xBD.txt", SkipReason::unreadable},
                                                      {"dir\xEF\xBF\xBD", SkipReason::unreadable}}));
}

TEST(FolderScanner, AFolderGivenThroughALinkIsScannedAtItsTarget) {
  TemporaryFolder folder;
  writeTextFile(folder / "real/Trip/x.jpg", "x");
  fs::create_directory_symlink("real", folder / "alias");
  // The link, the "." and the trailing slash are all resolved, and the listed paths are relative
  // to the real folder.
  const auto result = scanFolder(folder / "alias/./Trip/");
  EXPECT_EQ(result.root, fs::canonical(folder / "real/Trip"));
  EXPECT_EQ(scannedPathsOf(result.files), std::vector<std::string>{"x.jpg"});
  EXPECT_TRUE(result.skipped.empty());
}

TEST(FolderScanner, ARootThatIsNoFolderHoldsNothing) {
  TemporaryFolder folder;
  writeTextFile(folder / "file", "x");
  fs::create_directory(folder / "empty");
  fs::create_symlink("loop", folder / "loop");
  for (const char* name : {"missing", "missing/deeper", "file", "file/below", "loop", "empty"}) {
    SCOPED_TRACE(name);
    // A missing root, a file, a path through a file, a self-referring link and an empty folder all
    // give an empty result without throwing.
    const auto result = scanFolder(folder / name);
    EXPECT_TRUE(result.files.empty());
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(result.totalBytes, 0);
  }
  // A missing root cannot be canonicalised, so it comes back lexically normalised instead.
  EXPECT_EQ(scanFolder(folder / "missing/./x/").root, folder / "missing/x");
}

TEST(FolderScanner, StopsWhenCancelled) {
  TemporaryFolder folder;
  for (int i = 0; i < 300; ++i) writeTextFile(folder / ("f" + std::to_string(i)), "");
  std::stop_source stop;
  stop.request_stop();
  // With stop already requested, the scan throws OperationCancelled instead of returning a partial
  // result.
  EXPECT_THROW(scanFolder(folder.path(), stop.get_token()), OperationCancelled);
}

/// The scan of `root` as "nobody" sees it, as JSON of its files and skipped entries.
std::string scanAsNobody(const fs::path& root) {
  // The result comes back from the unprivileged run as compact JSON text, which the tests parse
  // and decode with the same DateForm.
  return test::runUnprivileged([&] {
    const auto result = scanFolder(root);
    JsonWriter writer(JsonWriter::Style::compact);
    writer.beginObject();
    writer.key("files");
    writeJson(writer, result.files, DateForm::secondsSince2001);
    writer.key("skipped");
    writeJson(writer, result.skipped, DateForm::secondsSince2001);
    writer.endObject();
    return writer.takeText();
  });
}

TEST(FolderScanner, UnreadableFilesAndFoldersAreSkippedEntries) {
  TemporaryFolder folder;
  const auto root = folder / "Trip";
  writeTextFile(root / "open.txt", "12");
  writeTextFile(root / "secret.txt", "123");
  writeTextFile(root / "Locked/inside.txt", "1234");
  writeTextFile(root / "Locked/deeper/more.txt", "1");
  // The child must be able to reach the tree; only the two items are closed to it.
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // Only the owner may write secret.txt and nobody else may read it; Locked is closed to everyone
  // but its owner.
  fs::permissions(root / "secret.txt", fs::perms::owner_write);
  fs::permissions(root / "Locked", fs::perms::owner_all);
  const auto document = nlohmann::json::parse(scanAsNobody(root));
  const auto files = fromJsonDocument<std::vector<ScannedFile>>(document["files"], DateForm::secondsSince2001);
  const auto skipped = fromJsonDocument<std::vector<SkippedFile>>(document["skipped"], DateForm::secondsSince2001);
  EXPECT_EQ(scannedPathsOf(files), std::vector<std::string>{"open.txt"});
  // Locked is one skipped entry, and nothing below it is listed.
  EXPECT_EQ(skipped,
            (std::vector<SkippedFile>{{"Locked", SkipReason::unreadable}, {"secret.txt", SkipReason::unreadable}}));
}

TEST(FolderScanner, ARootThatCannotBeReadIsItsOneUnreadableItem) {
  TemporaryFolder folder;
  writeTextFile(folder / "Trip/inside.txt", "1234");
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_exec);
  fs::permissions(folder / "Trip", fs::perms::owner_all);
  const auto document = nlohmann::json::parse(scanAsNobody(folder / "Trip"));
  EXPECT_TRUE(document["files"].empty());
  // An unreadable root is reported under its own last component as the only skipped item.
  EXPECT_EQ(fromJsonDocument<std::vector<SkippedFile>>(document["skipped"], DateForm::secondsSince2001),
            (std::vector<SkippedFile>{{"Trip", SkipReason::unreadable}}));
}

/// Makes the folders `names`, one inside the other, below `parent` through folder descriptors (the
/// full path soon exceeds what the system takes by path) and returns the last one, open.
FileDescriptor makeDeepFolders(const fs::path& parent, const std::vector<std::string>& names) {
  // Each folder is made and opened relative to the previous descriptor, so no single call ever
  // passes the long path. A failed openat leaves a closed descriptor that makes the next mkdirat,
  // or the final check, throw.
  FileDescriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const auto& name : names) {
    if (::mkdirat(folder.get(), name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat " + name);
    folder = FileDescriptor(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!folder.isOpen()) throw std::runtime_error("cannot open the deep folder");
  return folder;
}

void writeFileAt(int folderFd, const std::string& name, std::string_view content) {
  // The file is made relative to the descriptor, since its full path may exceed PATH_MAX.
  FileDescriptor out(::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(out.isOpen()) << name;
  ASSERT_EQ(::write(out.get(), content.data(), content.size()), static_cast<ssize_t>(content.size()));
}

TEST(FolderScanner, ItemsBeyondThePathLimitAreListedAsUnreadable) {
  TemporaryFolder folder;
  // The canonical root makes the computed lengths match the paths the scanner builds.
  const fs::path root = fs::canonical(folder.path());
  // Folders of 200-byte names, then a file whose full path is PATH_MAX − 1 bytes (the longest the
  // system opens by path), a file one byte longer and a folder as long as that one.
  std::vector<std::string> names;
  std::string folderPath;
  // room gives the final name length at which root + "/" + folderPath + name is PATH_MAX − 1
  // bytes.
  const auto room = [&] { return PATH_MAX - 2 - static_cast<int>(root.native().size() + folderPath.size()); };
  // Adding 201 bytes only while 50 would remain leaves room between 50 and 250. For example, with
  // PATH_MAX 4096 and a 30-byte root, 19 folders leave room of 245, so fitting + 1 stays below the
  // 255-byte name limit.
  while (room() - 201 >= 50) {
    names.push_back(std::string(200, 'd'));
    folderPath += names.back() + "/";
  }
  const auto fitting = static_cast<std::size_t>(room());
  {
    const FileDescriptor deep = makeDeepFolders(root, names);
    writeFileAt(deep.get(), std::string(fitting, 'f'), "fits");
    writeFileAt(deep.get(), std::string(fitting + 1, 'g'), "too deep");
    ASSERT_EQ(::mkdirat(deep.get(), std::string(fitting + 1, 'h').c_str(), 0755), 0);
  }
  writeTextFile(root / "short/ok.txt", "ok");

  const auto result = scanFolder(root);
  ASSERT_EQ(scannedPathsOf(result.files), (std::vector<std::string>{folderPath + std::string(fitting, 'f'), "short/ok.txt"}));
  // The first listed file reaches exactly PATH_MAX − 1 bytes of full path.
  EXPECT_EQ(root.native().size() + 1 + result.files[0].relativePath.size(), static_cast<std::size_t>(PATH_MAX - 1));
  // A name one byte longer, whether file ('g') or folder ('h'), is skipped as unreadable rather
  // than listed or failing the scan.
  EXPECT_EQ(result.skipped,
            (std::vector<SkippedFile>{{folderPath + std::string(fitting + 1, 'g'), SkipReason::unreadable},
                                      {folderPath + std::string(fitting + 1, 'h'), SkipReason::unreadable}}));
  // Every listed file can be read where the zip writer reads it: the bundle has every entry.
  BundlePlan bundle{1, result.files, result.totalBytes};
  DataSink sink;
  const auto written = writeBundle(bundle, result.root, sink, true);
  EXPECT_EQ(written.entries.size(), 2u);
  EXPECT_TRUE(written.skipped.empty());
  // The system's own tool removes what std::filesystem cannot reach by path.
  EXPECT_EQ(test::runProcess({"rm", "-rf", (root / names.front()).string()}).exitCode, 0);
}

TEST(FolderScanner, PermissionBitsFirstThenTheKernelDecides) {
  // The reader has uid 1000, primary group 1000 and supplementary groups 27 and 100.
  const detail::ReaderIdentity ana{1000, 1000, {27, 100}};
  const struct {
    unsigned mode, owner, group;
    bool readable;
  } cases[] = {
      {0400, 1000, 5, true}, {0044, 1000, 1000, false},  // the owner class alone decides for the owner
      {0040, 0, 1000, true}, {0040, 0, 100, true},      {0404, 0, 27, false}, {0004, 0, 5, true}, {0440, 0, 5, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ana.bitsAllowReading(c.mode, c.owner, c.group), c.readable) << std::oct << c.mode << " " << c.group;

  // Bits that refuse are checked with the kernel, which lets root read anything.
  TemporaryFolder folder;
  writeTextFile(folder / "closed", "x");
  fs::permissions(folder / "closed", fs::perms::none);
  const auto result = scanFolder(folder.path());
  // Root reads a file whose mode is none, so the outcome depends on the effective uid.
  EXPECT_EQ(result.files.size(), ::geteuid() == 0 ? 1u : 0u);
  EXPECT_EQ(result.skipped.size(), ::geteuid() == 0 ? 0u : 1u);
}

TEST(FolderScanner, ItemsThatVanishOrChangeAfterListingAreExaminedAfresh) {
  // A listing reports a name and a type; by the time the item is examined another process may
  // have removed or replaced it. Vanished items are dropped, replaced ones judged as they now are.
  TemporaryFolder folder;
  writeTextFile(folder / "file", "12");
  fs::create_directory(folder / "dir");
  fs::create_symlink("file", folder / "now-a-link");
  const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  using Item = detail::ScanItem;
  const auto reader = detail::ReaderIdentity::current();
  // examineItem looks at the item again by name under fd, ignoring the listed type; comparing
  // variant indices checks only the kind.
  const auto kindOf = [&](const char* name, unsigned char type) {
    return detail::examineItem(fd, name, type, reader).kind.index();
  };
  // A missing name is Vanished whatever type the listing gave.
  EXPECT_EQ(kindOf("gone", DT_REG), Item{Item::Vanished{}}.kind.index());
  EXPECT_EQ(kindOf("gone", DT_DIR), Item{Item::Vanished{}}.kind.index());
  EXPECT_EQ(kindOf("gone", DT_UNKNOWN), Item{Item::Vanished{}}.kind.index());
  // A link is seen as a link even when listed as a file or folder.
  EXPECT_EQ(kindOf("now-a-link", DT_REG), Item{Item::Symlink{}}.kind.index());
  EXPECT_EQ(kindOf("now-a-link", DT_DIR), Item{Item::Symlink{}}.kind.index());
  const auto file = detail::examineItem(fd, "file", DT_UNKNOWN, reader);
  ASSERT_TRUE(std::holds_alternative<Item::File>(file.kind));
  EXPECT_EQ(std::get<Item::File>(file.kind).size, 2);
  // A Folder result holds an open descriptor that the caller must close, as done below.
  const auto dir = detail::examineItem(fd, "dir", DT_REG, reader);  // listed as a file, now a folder
  ASSERT_TRUE(std::holds_alternative<Item::Folder>(dir.kind));
  ::close(std::get<Item::Folder>(dir.kind).fd);
  ::close(fd);
}

TEST(FolderScanner, ACatalogOfTheScanRoundTrips) {
  // Every name the scan lists can be written into JSON and read back unchanged.
  TemporaryFolder folder;
  // Tab, quote, backslash and non-ASCII names must survive the JSON escaping in both directions.
  writeTextFile(folder / "tab\there", "");
  writeTextFile(folder / "quote\"and\\back", "");
  writeTextFile(folder / "日本/😀.txt", "");
  const auto result = scanFolder(folder.path());
  ASSERT_EQ(result.files.size(), 3u);
  EXPECT_EQ(
      fromJsonDocument<std::vector<ScannedFile>>(toJsonDocument(result.files, DateForm::catalog), DateForm::catalog),
      result.files);
}

}  // namespace
}  // namespace zephalt

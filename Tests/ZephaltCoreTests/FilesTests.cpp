/*
 * Exercises the file helpers and the text encoders. The file helpers cover atomic writes that
 * replace a file whole through a temporary name that atomicWriteTarget can recognise, whole-file
 * and bounded reads, and moves that refuse to overwrite. They also cover creating folders relative
 * to a descriptor while refusing links and "..", and joining relative paths. The encoders cover
 * hex, base64, UUIDs, UTF-8 validation and prefixes counted in user-perceived characters. Each
 * test makes its own TemporaryFolder, so no test sees another's files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "Support/TemporaryFolder.h"
#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/UUID.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;
using test::writeTextFile;

TEST(Files, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
  TemporaryFolder folder;
  const auto file = folder / "settings.json";
  writeFileAtomically(file, "first");
  writeFileAtomically(file, "second");
  EXPECT_EQ(readFileContents(file), "second");
  // Exactly one entry shows that the temporary file of each write was renamed onto the target
  // rather than left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
  // A missing parent folder is not created; the write throws instead.
  EXPECT_THROW(writeFileAtomically(folder / "missing/x.json", "x"), std::system_error);
}

TEST(Files, ReadsWholeFilesOfAnySize) {
  TemporaryFolder folder;
  // The last byte differs so that a read cut short at any buffer boundary would lose the 'z' and
  // fail the comparison.
  std::string large(3'000'001, 'a');
  large.back() = 'z';
  for (const std::string& content : {std::string(), std::string("x"), large}) {
    writeFileAtomically(folder / "file", content);
    EXPECT_EQ(readFileContents(folder / "file"), content);
  }
  // Files whose size the system does not know in advance are read to their end as well.
  EXPECT_NE(readFileContents("/proc/self/status").find("VmRSS:"), std::string::npos);
  // A missing file throws rather than reading as empty.
  EXPECT_THROW(readFileContents(folder / "missing"), std::system_error);
}

TEST(Files, TemporaryFilesOfAtomicWritesAreToldFromOtherNames) {
  // The temporary name is built from the target, so atomicWriteTarget can recover the target from
  // it.
  const auto name = atomicWriteTemporaryName("upload-queue.json");
  EXPECT_EQ(atomicWriteTarget(name), "upload-queue.json");
  // A target that itself contains dots is still recovered whole.
  EXPECT_EQ(atomicWriteTarget(atomicWriteTemporaryName("a.b.json")), "a.b.json");
  const std::string uuid = "0A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D";
  // Each of these names departs from the temporary form in one part: the leading dot, the ".tmp"
  // ending, the target name, the dot before the UUID, the upper case of the UUID, its length or a
  // separator.
  const std::vector<std::string> others = {"settings.json",
                                           ".settings.json.tmp",
                                           "." + uuid + ".tmp",
                                           ".x." + uuid,
                                           "x." + uuid + ".tmp",
                                           ".x" + uuid + ".tmp",
                                           ".x.0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d.tmp",
                                           ".x.0A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3.tmp",
                                           ".x.0A1B2C3D_4E5F-4A6B-8C7D-8E9F0A1B2C3D.tmp"};
  for (const auto& other : others) EXPECT_EQ(atomicWriteTarget(other), std::nullopt) << other;
  // Writing leaves nothing of that form behind.
  TemporaryFolder folder;
  writeFileAtomically(folder / "x.json", "x");
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_EQ(atomicWriteTarget(entry.path().filename().string()), std::nullopt);
}

TEST(Files, OnlyRegularFilesAreReadAndOnlyWithinTheirBound) {
  TemporaryFolder folder;
  writeTextFile(folder / "file", "12345");
  fs::create_symlink(folder / "file", folder / "link");
  fs::create_symlink("/dev/zero", folder / "zero");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_directory(folder / "folder");

  // The bound is inclusive: a 5-byte file is read with maxBytes of 5.
  EXPECT_EQ(readRegularFile(folder / "file", 5, FollowLinks::no), "12345");
  EXPECT_EQ(readRegularFile(folder / "link", 5, FollowLinks::yes), "12345");
  // Turns the system_error of a refused read into the text of its errno, so each case can be
  // compared with the expected error code.
  const auto refusal = [&](const char* name, std::uint64_t maxBytes, FollowLinks links) {
    try {
      readRegularFile(folder / name, maxBytes, links);
      return std::string("read");
    } catch (const std::system_error& error) {
      return std::string(std::strerror(error.code().value()));
    }
  };
  // One byte over the bound gives EFBIG instead of a truncated read.
  EXPECT_EQ(refusal("file", 4, FollowLinks::no), std::strerror(EFBIG));
  // With FollowLinks::no, a link itself is refused with ELOOP even when it points at a readable
  // file.
  EXPECT_EQ(refusal("link", 5, FollowLinks::no), std::strerror(ELOOP));
  EXPECT_EQ(refusal("zero", 5, FollowLinks::yes), std::strerror(EINVAL));  // never read without end
  EXPECT_EQ(refusal("pipe", 5, FollowLinks::no), std::strerror(EINVAL));   // a pipe without a writer never blocks
  EXPECT_EQ(refusal("folder", 5, FollowLinks::no), std::strerror(EISDIR));
  EXPECT_EQ(refusal("missing", 5, FollowLinks::no), std::strerror(ENOENT));
  // A file that grows while it is read is cut off at the bound as well.
  FileDescriptor proc(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
  // readAll takes an open descriptor; with a 10-byte bound, the longer status text throws rather
  // than being returned cut short.
  EXPECT_THROW(readAll(proc.get(), "status", 10), std::system_error);
}

TEST(Files, MoveNeverReplacesAnExistingFile) {
  TemporaryFolder folder;
  writeTextFile(folder / "new", "new");
  writeTextFile(folder / "mine", "the user's own");
  // An occupied target is reported as a result, not thrown, and both files stay as they were.
  EXPECT_EQ(moveWithoutReplacing(folder / "new", folder / "mine"), MoveOutcome::targetExists);
  EXPECT_EQ(readFileContents(folder / "mine"), "the user's own");
  EXPECT_EQ(moveWithoutReplacing(folder / "new", folder / "free"), MoveOutcome::moved);
  EXPECT_EQ(readFileContents(folder / "free"), "new");
  EXPECT_FALSE(fs::exists(folder / "new"));
  // A missing source is an error, unlike an occupied target.
  EXPECT_THROW(moveWithoutReplacing(folder / "gone", folder / "other"), std::system_error);
}

TEST(Files, FoldersBeneathAHandleAreWalkedWithoutFollowingLinks) {
  TemporaryFolder folder, outside;
  fs::create_directory_symlink(outside.path(), folder / "link");
  writeTextFile(folder / "file", "a file");
  FileDescriptor base(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(base.isOpen());

  // true asks for missing folders to be made; every level, including names with spaces, is created
  // below the base descriptor.
  const FileDescriptor made = openFolderBeneath(base.get(), "a/b c/d", true);
  EXPECT_TRUE(fs::is_directory(folder / "a/b c/d"));
  // The handle is the folder made: a move into it lands there.
  writeTextFile(folder / "new", "new");
  // moveWithoutReplacingAt names both ends as descriptor plus name, so the returned descriptor can
  // be the target folder.
  EXPECT_EQ(moveWithoutReplacingAt(base.get(), "new", made.get(), "moved"), MoveOutcome::moved);
  EXPECT_EQ(readFileContents(folder / "a/b c/d/moved"), "new");
  writeTextFile(folder / "again", "again");
  EXPECT_EQ(moveWithoutReplacingAt(base.get(), "again", made.get(), "moved"), MoveOutcome::targetExists);
  EXPECT_EQ(readFileContents(folder / "a/b c/d/moved"), "new");

  try {
    // A link anywhere in the path raises LinkInPathError with the path up to that link, and
    // nothing is created on the other side of it.
    openFolderBeneath(base.get(), "link/inside", true);
    FAIL() << "a link was followed";
  } catch (const LinkInPathError& error) {
    EXPECT_EQ(error.path(), "link");
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // A path through a file and a missing folder without creation both throw system_error, while
  // ".." is refused as an invalid argument; an empty path opens the base itself.
  EXPECT_THROW(openFolderBeneath(base.get(), "file/x", true), std::system_error);
  EXPECT_THROW(openFolderBeneath(base.get(), "missing", false), std::system_error);
  EXPECT_THROW(openFolderBeneath(base.get(), "../x", true), std::invalid_argument);
  EXPECT_TRUE(openFolderBeneath(base.get(), "", false).isOpen());
}

TEST(Files, JoinRefusesPathsThatLeaveTheBase) {
  // An empty or absolute path, "." or ".." components, empty components and a trailing slash all
  // give an empty result.
  for (const char* bad : {"", "/etc/passwd", "..", "a/../../b", "./a", "a//b", "a/", "a/."})
    EXPECT_FALSE(joinRelativePath("/base", bad)) << bad;
  // The explicit length keeps the embedded NUL, which is refused as well.
  EXPECT_FALSE(joinRelativePath("/base", std::string_view("a\0b", 3)));
  // Only a component that is exactly ".." is refused; "..d" is an ordinary name.
  EXPECT_EQ(joinRelativePath("/base", "a/b c/..d"), fs::path("/base/a/b c/..d"));
}

TEST(Encoding, HexBase64AndUUID) {
  const std::vector<std::uint8_t> bytes{0x00, 0xAB, 0x0F};
  // Hex is written in lower case but read in either case; odd lengths and non-hex digits give an
  // empty result.
  EXPECT_EQ(hexString(bytes), "00ab0f");
  EXPECT_EQ(bytesFromHex("00AB0f"), bytes);
  EXPECT_FALSE(bytesFromHex("0"));
  EXPECT_FALSE(bytesFromHex("zz"));
  for (const auto& [plain, encoded] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE", "//4="}}) {
    EXPECT_EQ(base64Encode(plain), encoded);
    const auto decoded = base64Decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
  }
  EXPECT_FALSE(base64Decode("Zm9v!"));
  const auto uuid = makeUUID();
  EXPECT_EQ(uuid.size(), 36u);
  // A UUID is 36 characters with '4' at index 14, and its hex digits are upper case only.
  EXPECT_EQ(uuid[14], '4');
  EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos);
  EXPECT_NE(uuid, makeUUID());
  EXPECT_TRUE(isValidUTF8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
  for (const char* bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(isValidUTF8(bad));
}

// A character here is a grapheme cluster: combining marks, flag pairs, joined emoji and CR LF each
// count once. Malformed bytes count as one character each and are never split, a count past the
// end returns the whole text, and zero returns nothing.
TEST(Encoding, PrefixOfCharactersCountsWhatAPersonSeesAsOne) {
  const struct {
    std::string text;
    std::size_t count;
    std::string prefix;
  } cases[] = {
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"", 1, ""},
      {"abc", 0, ""},
      {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},                                         // é as one code point
      {"e\xCC\x81t\xC3\xA9", 1, "e\xCC\x81"},                                        // e + combining acute
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAAx", 1, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},  // the flag DE
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!", 1,
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},  // woman, joiner, girl
      {"a\r\nb", 2, "a\r\n"},
      {"\xFF\xFEz", 1, "\xFF"},          // a stray byte is one character
      {"ab\xE2\x82z", 3, "ab\xE2\x82"},  // a truncated sequence is one character, kept whole
  };
  for (const auto& c : cases) EXPECT_EQ(prefixOfCharacters(c.text, c.count), c.prefix) << c.text << " " << c.count;
}

}  // namespace
}  // namespace zephalt

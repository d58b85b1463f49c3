#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "Support/TemporaryFolder.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltUI/Demo/DemoSample.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

TEST(DemoSample, ListsTheEightyFourFiles) {
  const auto files = Demo::sampleFiles();
  ASSERT_EQ(files.size(), 84u);
  EXPECT_EQ(files[0], (Demo::SampleFile{"Notes/packing list.pdf", 180'000}));
  EXPECT_EQ(files[1], (Demo::SampleFile{"Drone/lake flyover 4K.mov", 38LL << 30}));
  EXPECT_EQ(files[2], (Demo::SampleFile{"Drone/canyon 4K.mov", 21LL << 30}));
  EXPECT_EQ(files[3], (Demo::SampleFile{"Beach/IMG_4101.HEIC", 3'109'000}));
  EXPECT_EQ(files[26], (Demo::SampleFile{"Beach/IMG_4124.HEIC", 3'109'000 + 9'000 * 23}));
  EXPECT_EQ(files[27], (Demo::SampleFile{"Beach/IMG_4201.MOV", 421'000'000}));
  EXPECT_EQ(files[44], (Demo::SampleFile{"Beach/IMG_4218.MOV", 438'000'000}));
  EXPECT_EQ(files[45], (Demo::SampleFile{"Camping/IMG_5201.JPG", 4'200'000}));
  EXPECT_EQ(files[74], (Demo::SampleFile{"Camping/IMG_5230.JPG", 4'200'000}));
  EXPECT_EQ(files[75], (Demo::SampleFile{"Camping/clip 1.mov", 900'000'000}));
  EXPECT_EQ(files[83], (Demo::SampleFile{"Camping/clip 9.mov", 900'000'000}));
  EXPECT_EQ(std::ranges::count_if(files, [](const auto& f) { return f.size >= (1LL << 30); }), 2);
}

TEST(DemoSample, MakesSparseFilesTheScanSeesAtFullSize) {
  test::TemporaryFolder demo;
  const auto folder = Demo::makeSampleFolder(demo.path());
  EXPECT_EQ(folder, demo / "Summer 2026");

  const auto scan = scanFolder(folder);
  EXPECT_TRUE(scan.skipped.empty());
  ASSERT_EQ(scan.files.size(), 84u);
  std::int64_t expectedBytes = 0;
  for (const auto& file : Demo::sampleFiles()) expectedBytes += file.size;
  EXPECT_EQ(scan.totalBytes, expectedBytes);

  // 59 GiB of files in next to no space: only what the file system needs for the folders.
  std::int64_t allocated = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat status {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
    allocated += static_cast<std::int64_t>(status.st_blocks) * 512;
  }
  EXPECT_LT(allocated, 1 << 20);
}

TEST(DemoSample, FailuresLeaveFilesOutWithoutStopping) {
  test::TemporaryFolder demo;
  // A file where the "Drone" folder should be: its two videos cannot be made, the rest can.
  test::writeTextFile(demo / "Summer 2026/Drone", "in the way");
  const auto folder = Demo::makeSampleFolder(demo.path());
  EXPECT_EQ(scanFolder(folder).files.size(), 84u - 2 + 1);  // the blocking file is scanned too
  EXPECT_TRUE(fs::exists(folder / "Camping/clip 9.mov"));

  // A demo folder that cannot exist: nothing is made, nothing is thrown.
  EXPECT_NO_THROW(Demo::makeSampleFolder("/dev/null/zephalt-demo"));
}

}  // namespace
}  // namespace zephalt

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "EventLoop.h"
#include "Support/BackgroundProcess.h"
#include "Support/ScanFixtures.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/FolderScanner.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Upload/UploadQueue.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* storeVariable = "ZEPHALT_QUEUE_CHILD_STORE";
constexpr const char* folderVariable = "ZEPHALT_QUEUE_CHILD_FOLDER";
constexpr const char* archiveID = "20260314-093005-abc123";

/// The queue's record for the folder as it is now.
QueuedUpload uploadOf(const fs::path& folder) {
  ScanResult scan = scanFolder(folder);
  QueuedUpload upload{.archiveID = archiveID, .name = folder.filename(), .rootPath = scan.root.string()};
  upload.plan = planArchive(scan.files, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                            standardMaxFilesPerBundle);
  upload.files = std::move(scan.files);
  upload.createdAt = test::utc(2026, 3, 14, 9, 30, 5);
  return upload;
}

// Run by the case below in a process of its own: a queue whose one upload takes an hour. It
// says when that upload runs and then waits to be killed.
TEST(UploadQueueRestart, Child) {
  const char* storeFolder = std::getenv(storeVariable);
  if (storeFolder == nullptr) GTEST_SKIP() << "runs only as the child of the restart case";
  LocalStore store(storeFolder);
  auto service = std::make_shared<FakeStorageService>();
  service->setUploadDelay(1h);
  auto amazon = std::make_shared<FakeAmazonPhotosHelper>(fs::path(storeFolder) / "Amazon Photos", true, true);
  UploadQueue queue(store, service, amazon, PriceTable::usEast1(), currentDate);
  queue.enqueue(uploadOf(std::getenv(folderVariable)));
  ASSERT_TRUE(test::processEventsUntil([&] { return !service->uploadedArchiveIDs().empty(); }));
  store.flush();  // killed once its state is on disk, as it is a moment after the upload starts
  std::printf("uploading %d\n", static_cast<int>(::getpid()));
  std::fflush(stdout);
  for (;;) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(UploadQueueRestart, AnUploadKilledMidwayRunsOnceAfterARestart) {
  test::TemporaryFolder temp;
  const fs::path folder = temp / "Taxes";
  for (const char* name : {"2019.pdf", "2020.pdf", "receipts/a.jpg"}) {
    test::writeScannedFile(folder, name, std::string("content of ") + name, test::utc(2024, 4, 1));
  }
  const fs::path storeFolder = temp / "store";
  {
    ::setenv(storeVariable, storeFolder.c_str(), 1);
    ::setenv(folderVariable, folder.c_str(), 1);
    test::BackgroundProcess child(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=UploadQueueRestart.Child"});
    ::unsetenv(storeVariable);
    ::unsetenv(folderVariable);
    std::string line;
    while (line.rfind("uploading ", 0) != 0) line = child.readLine(60s);
    ASSERT_EQ(::kill(std::stoi(line.substr(10)), SIGKILL), 0);
  }  // reaped here

  LocalStore store(storeFolder);
  ASSERT_EQ(store.uploadQueue().size(), 1u);
  EXPECT_EQ(store.uploadQueue()[0].state, QueuedUpload::State::uploading());
  EXPECT_TRUE(store.archives().empty());

  auto service = std::make_shared<FakeStorageService>();
  auto amazon = std::make_shared<FakeAmazonPhotosHelper>(temp / "Amazon Photos", true, true);
  UploadQueue queue(store, service, amazon, PriceTable::usEast1(), currentDate);
  int finished = 0;
  queue.setOnFinished([&](const ArchiveRecord&) { ++finished; });
  ASSERT_EQ(queue.items().size(), 1u);
  EXPECT_EQ(queue.items()[0].state, QueuedUpload::State::uploading());
  queue.start();
  ASSERT_TRUE(test::processEventsUntil([&] { return finished > 0 && !queue.isUploading(); }));

  EXPECT_EQ(finished, 1);
  EXPECT_EQ(service->uploadedArchiveIDs(), std::vector<std::string>{archiveID});
  EXPECT_TRUE(queue.items().empty());
  store.flush();
  const LocalStore reopened(storeFolder);
  EXPECT_TRUE(reopened.uploadQueue().empty());
  ASSERT_EQ(reopened.archives().size(), 1u);
  EXPECT_EQ(reopened.archives()[0].id, archiveID);
  EXPECT_EQ(reopened.archives()[0].files.size(), 3u);
}

}  // namespace
}  // namespace zephalt

// The local store on a disk that stops taking writes: a full file system, a read-only folder, the
// folder replaced by a file. The change stays in memory, nothing asked for later lands before
// it, the activity log and one desktop notification (on a private session bus) say so once, and
// once the fault is gone the file lands without being assigned again.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include "FakeBusService.h"
#include "Support/PrivateBus.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"
#include "ZephaltUI/SystemNotifier.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;

constexpr auto notificationsService = "org.freedesktop.Notifications";
constexpr auto notificationsPath = "/org/freedesktop/Notifications";

/// A small tmpfs mounted on a folder for the life of the object, when the tests may mount (root
/// in a namespace that allows it).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void setReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    ASSERT_EQ(::mount("tmpfs", folder_.c_str(), "tmpfs", flags, "size=1m,mode=0755"), 0) << std::strerror(errno);
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

std::vector<QueuedUpload> queueOf(const std::string& id) {
  std::vector<ScannedFile> files;
  // Large enough to need more than the last free bytes of a file system that is all but full.
  for (int i = 0; i < 200; ++i)
    files.push_back({"Album/IMG_" + std::to_string(i) + ".jpg", 10 + i, test::utc(2023, 1, 1), false});
  auto plan = planArchive(files, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                          standardMaxFilesPerBundle);
  return {{.archiveID = id,
           .name = "Photos",
           .rootPath = "/home/ana/Photos",
           .files = std::move(files),
           .plan = std::move(plan),
           .createdAt = test::utc(2024, 1, 1)}};
}

AppSettings settingsWith(int restoreDays) {
  AppSettings settings;
  settings.restoreDays = restoreDays;
  return settings;
}

/// The lines of the activity log at `file` that contain `text`.
int linesWith(const fs::path& file, const std::string& text) {
  std::ifstream log(file);
  int count = 0;
  for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
  return count;
}

/// A store on "<mount>/Zephalt" with its log and its notifications outside of it.
struct FaultFixture {
  test::TemporaryFolder temporary;
  fs::path mount = temporary / "disk";
  SmallFileSystem disk{mount};
  fs::path folder = mount / "Zephalt";
  /// Where the store's files are while the fault lasts (the folder may be moved away).
  fs::path filesDuringFault = folder;
  fs::path logFile = temporary / "activity.log";
};

/// One way a disk stops taking writes, and how it is mended.
struct WriteFault {
  std::string name;
  std::string reason;                       ///< what the store says about it
  bool needsMount;                          ///< only on a file system of the test's own
  std::function<void(FaultFixture&)> make;  ///< after the first files landed
  std::function<void(FaultFixture&)> mend;
};

std::vector<WriteFault> writeFaults() {
  return {
      {"a full file system", "No space left on device", true,
       [](FaultFixture& f) {
         std::ofstream filler(f.mount / "filler", std::ios::binary);
         const std::string block(4096, 'x');
         while (filler.write(block.data(), block.size()) && filler.flush()) {
         }
       },
       [](FaultFixture& f) { fs::remove(f.mount / "filler"); }},
      {"a read-only store folder", "Read-only file system", true,
       [](FaultFixture& f) { f.disk.setReadOnly(true); }, [](FaultFixture& f) { f.disk.setReadOnly(false); }},
      {"the folder replaced by a file", "Not a directory", false,
       [](FaultFixture& f) {
         f.filesDuringFault = f.mount / "moved";
         fs::rename(f.folder, f.filesDuringFault);
         test::writeTextFile(f.folder, "in the way");
       },
       [](FaultFixture& f) {
         fs::remove(f.folder);
         fs::rename(f.filesDuringFault, f.folder);
         f.filesDuringFault = f.folder;
       }},
  };
}

TEST(LocalStoreWriteFaults, AChangeThatCannotBeSavedWaitsInOrderIsToldOnceAndLandsWhenTheDiskTakesItAgain) {
  for (const auto& fault : writeFaults()) {
    SCOPED_TRACE(fault.name);
    FaultFixture f;
    if (fault.needsMount && !f.disk.mounted()) {
      std::cout << "[ SKIPPED  ] " << fault.name << ": the test cannot mount a file system here\n";
      continue;
    }
    test::PrivateBus bus;
    test::FakeBusService server(QString::fromStdString(bus.address()), notificationsService, notificationsPath,
                                QVariantList{uint(1)});
    server.setReply("GetCapabilities", QVariantList{QStringList{"body"}});
    const QString connection = "store-notifier";
    auto notifier = std::make_shared<SystemNotifier>(
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), connection));
    const auto notifications = [&] {
      QList<test::ReceivedCall> notifies;
      for (const auto& call : server.calls())
        if (call.member == "Notify") notifies.push_back(call);
      return notifies;
    };
    ActivityLog log(f.logFile);
    {
      LocalStore store(f.folder, log, notifier, {std::chrono::milliseconds(10), std::chrono::milliseconds(50)});
      store.setUploadQueue(queueOf("old"));
      store.setSettings(settingsWith(4));
      store.flush();

      fault.make(f);
      store.setUploadQueue(queueOf("new"));  // the queue after an upload finished
      store.setSettings(settingsWith(9));    // asked for later: must not land first
      store.flush();
      QTest::qWait(300);  // several tries

      EXPECT_EQ(store.uploadQueue(), queueOf("new")) << "the change stays in memory";
      EXPECT_EQ(store.settings(), settingsWith(9));
      EXPECT_EQ(readFileContents(f.filesDuringFault / "upload-queue.json"), encodeStoreJson(queueOf("old")));
      EXPECT_EQ(readFileContents(f.filesDuringFault / "settings.json"), encodeSettings(settingsWith(4)))
          << "nothing asked for later lands before the failing write";
      EXPECT_EQ(linesWith(f.logFile, "local store: cannot save upload-queue.json: " + fault.reason +
                                         "; keeping the change and trying again"),
                1);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications().isEmpty(); }, 5000));
      const auto notification = notifications().front();
      EXPECT_EQ(notification.arguments.value(3).toString(), "Zephalt can't save its files");
      EXPECT_TRUE(notification.arguments.value(4).toString().contains(QString::fromStdString(fault.reason)))
          << notification.arguments.value(4).toString().toStdString();

      fault.mend(f);
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            return fs::exists(f.folder / "settings.json") &&
                   readFileContents(f.folder / "settings.json") == encodeSettings(settingsWith(9));
          },
          10'000))
          << "lands without being assigned again";
      EXPECT_EQ(readFileContents(f.folder / "upload-queue.json"), encodeStoreJson(queueOf("new")));
      EXPECT_EQ(linesWith(f.logFile, "local store: saving works again; saved upload-queue.json"), 1);
      EXPECT_EQ(linesWith(f.logFile, "cannot save"), 1) << "one line for the whole spell";
      QTest::qWait(100);
      EXPECT_EQ(notifications().size(), 1) << "one notification for the whole spell";
    }
    QDBusConnection::disconnectFromBus(connection);
  }
}

}  // namespace
}  // namespace zephalt

// The local store on a disk that stops taking writes: a full file system, a read-only folder, the
// folder replaced by a file, a file held busy. The change stays in memory, nothing asked for
// later lands before it, the activity log and one desktop notification (on a private session
// bus) say so once, and once the fault is gone the file lands without being assigned again. A
// store folder removed under the running store is made again, and nothing is lost.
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
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  void setReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    ASSERT_EQ(::mount("tmpfs", folder_.c_str(), "tmpfs", flags, options), 0) << std::strerror(errno);
  }

 private:
  // Room for the store's files and the spare the store wants free before it writes again after
  // the file system was full.
  static constexpr const char* options = "size=4m,mode=0755";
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

ArchiveRecord tripRecord() {
  ArchiveRecord record;
  record.id = "trip";
  record.name = "Trip";
  return record;
}

/// One way a disk stops taking writes, and how it is mended.
struct WriteFault {
  std::string name;
  std::string reason;                       ///< what the store says about it; empty when the store mends it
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
      {"a read-only store folder", "Read-only file system", true, [](FaultFixture& f) { f.disk.setReadOnly(true); },
       [](FaultFixture& f) { f.disk.setReadOnly(false); }},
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
      {"a file held busy", "Device or resource busy", true,
       // Renaming over a mount point is refused with EBUSY, as a network share refuses it while
       // another program holds the file.
       [](FaultFixture& f) {
         // What the mount shows is what was there: a copy of the file.
         fs::copy_file(f.folder / "upload-queue.json", f.mount / "holder");
         ASSERT_EQ(
             ::mount((f.mount / "holder").c_str(), (f.folder / "upload-queue.json").c_str(), nullptr, MS_BIND, nullptr),
             0)
             << std::strerror(errno);
       },
       [](FaultFixture& f) { ASSERT_EQ(::umount2((f.folder / "upload-queue.json").c_str(), MNT_DETACH), 0); }},
      {"the store folder removed", "", false, [](FaultFixture& f) { fs::remove_all(f.folder); }, [](FaultFixture&) {}},
  };
}

/// Whether the store's files on disk hold the changes made during the fault.
bool savedEverything(const FaultFixture& f) {
  return readFileContents(f.folder / "upload-queue.json") == encodeStoreJson(queueOf("new")) &&
         fs::exists(f.folder / "archives/trip.json") &&
         readFileContents(f.folder / "settings.json") == encodeSettings(settingsWith(9));
}

using Notifications = std::function<QList<test::ReceivedCall>()>;

/// A notification server on a private session bus, and a notifier that talks to it.
struct NotificationServer {
  test::PrivateBus bus;
  test::FakeBusService server{QString::fromStdString(bus.address()), notificationsService, notificationsPath,
                              QVariantList{uint(1)}};
  const QString connection = "store-notifier";
  std::shared_ptr<SystemNotifier> notifier;

  NotificationServer() {
    server.setReply("GetCapabilities", QVariantList{QStringList{"body"}});
    notifier = std::make_shared<SystemNotifier>(
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), connection));
  }
  ~NotificationServer() { QDBusConnection::disconnectFromBus(connection); }

  /// The notifications shown so far.
  QList<test::ReceivedCall> notifications() {
    QList<test::ReceivedCall> notifies;
    for (const auto& call : server.calls())
      if (call.member == "Notify") notifies.push_back(call);
    return notifies;
  }
};

/// A fault the store mends itself: every change landed at once, with a log line for each folder
/// made again, and nothing to tell the user.
void expectMadeAgainAndSaved(const FaultFixture& f, const Notifications& notifications) {
  EXPECT_TRUE(savedEverything(f));
  for (const auto& folder : {f.folder, f.folder / "archives"})
    EXPECT_EQ(linesWith(f.logFile, "local store: " + folder.string() + " was missing; made it again"), 1);
  EXPECT_EQ(linesWith(f.logFile, "cannot save"), 0);
  QTest::qWait(100);
  EXPECT_TRUE(notifications().isEmpty());
}

/// A fault that lasts until the test mends it: the change waits in memory with everything behind
/// it, the user is told once, and it all lands once the fault is mended.
void expectKeptToldAndSavedOnceMended(const WriteFault& fault, FaultFixture& f, const LocalStore& store,
                                      const Notifications& notifications) {
  QTest::qWait(300);  // several tries
  EXPECT_EQ(store.uploadQueue(), queueOf("new")) << "the change stays in memory";
  EXPECT_EQ(store.settings(), settingsWith(9));
  EXPECT_EQ(readFileContents(f.filesDuringFault / "upload-queue.json"), encodeStoreJson(queueOf("old")));
  EXPECT_EQ(readFileContents(f.filesDuringFault / "settings.json"), encodeSettings(settingsWith(4)))
      << "nothing asked for later lands before the failing write";
  EXPECT_FALSE(fs::exists(f.filesDuringFault / "archives/trip.json"));
  EXPECT_EQ(linesWith(f.logFile, "local store: cannot save upload-queue.json: " + fault.reason +
                                     "; keeping the change and trying again"),
            1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notifications().isEmpty(); }, 5000));
  const auto notification = notifications().front();
  EXPECT_EQ(notification.arguments.value(3).toString(), "Zephalt can't save its files");
  EXPECT_TRUE(notification.arguments.value(4).toString().contains(QString::fromStdString(fault.reason)))
      << notification.arguments.value(4).toString().toStdString();

  fault.mend(f);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(f.folder / "settings.json") && savedEverything(f); }, 10'000))
      << "lands without being assigned again";
  EXPECT_EQ(linesWith(f.logFile, "local store: saving works again; saved upload-queue.json"), 1);
  EXPECT_EQ(linesWith(f.logFile, "cannot save"), 1) << "one line for the whole spell";
  QTest::qWait(100);
  EXPECT_EQ(notifications().size(), 1) << "one notification for the whole spell";
}

TEST(LocalStoreWriteFaults, AChangeThatCannotBeSavedWaitsInOrderIsToldOnceAndLandsWhenTheDiskTakesItAgain) {
  for (const auto& fault : writeFaults()) {
    SCOPED_TRACE(fault.name);
    FaultFixture f;
    if (fault.needsMount && !f.disk.mounted()) {
      std::cout << "[ SKIPPED  ] " << fault.name << ": the test cannot mount a file system here\n";
      continue;
    }
    NotificationServer server;
    const auto notifications = [&] { return server.notifications(); };
    ActivityLog log(f.logFile);
    {
      LocalStore store(f.folder, log, server.notifier, {std::chrono::milliseconds(10), std::chrono::milliseconds(50)});
      store.setUploadQueue(queueOf("old"));
      store.setSettings(settingsWith(4));
      store.flush();

      fault.make(f);
      store.setUploadQueue(queueOf("new"));  // the queue after an upload finished
      store.save(tripRecord());              // asked for later: must not land first
      store.setSettings(settingsWith(9));
      store.flush();
      if (fault.reason.empty())
        expectMadeAgainAndSaved(f, notifications);
      else
        expectKeptToldAndSavedOnceMended(fault, f, store, notifications);
    }
  }
}

TEST(LocalStoreWriteFaults, ARefusalThatPassesByTheFirstRetryIsLoggedWithoutANotification) {
  FaultFixture f;
  if (!f.disk.mounted()) GTEST_SKIP() << "the test cannot mount a file system here";
  NotificationServer server;
  ActivityLog log(f.logFile);
  LocalStore store(f.folder, log, server.notifier, {std::chrono::milliseconds(500), std::chrono::seconds(1)});
  store.setUploadQueue(queueOf("old"));
  store.flush();
  // A rename refused for a moment, as an indexer or a virus scanner holding the file causes.
  const auto busy = writeFaults().at(3);
  ASSERT_EQ(busy.name, "a file held busy");
  busy.make(f);
  store.setUploadQueue(queueOf("new"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return linesWith(f.logFile, "local store: cannot save upload-queue.json") == 1; }, 5000));
  busy.mend(f);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return readFileContents(f.folder / "upload-queue.json") == encodeStoreJson(queueOf("new")); }, 5000));
  EXPECT_EQ(linesWith(f.logFile, "local store: saving works again; saved upload-queue.json"), 1);
  QTest::qWait(100);
  EXPECT_TRUE(server.notifications().isEmpty());
}

}  // namespace
}  // namespace zephalt

// One instance per store: the lock, the show request of a second launch, a dead holder's lock,
// and the application process itself (a second launch, SIGTERM) with HOME in a temporary folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "GalleryShots.h"
#include "Support/BackgroundProcess.h"
#include "Support/TemporaryFolder.h"
#include "Support/Unprivileged.h"
#include "WidgetTesting.h"
#include "ZephaltCore/PosixFile.h"
#include "ZephaltUI/Main/SingleInstance.h"
#include "ZephaltUI/Main/StartRefusal.h"
#include "ZephaltUI/Store/LocalStore.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The built application, found through the ZEPHALT_BINARY_DIR macro.
const QString appProgram = QStringLiteral(ZEPHALT_BINARY_DIR "/Sources/ZephaltApp/zephalt");

/// The application started with its home folder in `home` (so its store is
/// "<home>/.local/share/Zephalt"), on the offscreen platform; its standard error goes to the
/// test's own unless `channels` says otherwise.
void startApp(QProcess& process, const fs::path& home,
              QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
  // Starts from the test's own environment so PATH and the rest carry over.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", QString::fromStdString(home.string()));
  // Removed so the store folder follows HOME alone.
  environment.remove("XDG_DATA_HOME");
  // No display is needed on the offscreen platform.
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(channels);
  // Returns at once; callers wait with waitForStarted.
  process.start(appProgram, {});
}

// A file that does not exist yet reads as "", so the polling loops can call this before the log is
// written.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first claim on a store holds it; a different folder is its own instance, and two spellings
// of the same folder share one socket.
TEST(SingleInstance, TheFirstHoldsTheStoreAndAnotherFolderIsAnotherInstance) {
  test::TemporaryFolder temp;
  SingleInstance first(temp / "store");
  EXPECT_EQ(first.outcome(), SingleInstance::Outcome::first);
  EXPECT_TRUE(fs::exists(SingleInstance::lockFile(temp / "store")));
  EXPECT_TRUE(fs::exists(SingleInstance::socketPath(temp / "store").toStdString()));
  SingleInstance other(temp / "other");
  EXPECT_EQ(other.outcome(), SingleInstance::Outcome::first);
  EXPECT_NE(SingleInstance::socketPath(temp / "store"), SingleInstance::socketPath(temp / "other"));
  EXPECT_EQ(SingleInstance::socketPath(temp / "store"), SingleInstance::socketPath(temp / "x" / ".." / "store"));
}

// This process holds the store folder that the launched app derives from HOME.
TEST(SingleInstance, ASecondLaunchOnTheSameStoreExitsAndTheFirstShowsItsWindow) {
  test::TemporaryFolder home;
  SingleInstance first(home / ".local" / "share" / "Zephalt");
  ASSERT_EQ(first.outcome(), SingleInstance::Outcome::first);
  QSignalSpy shown(&first, &SingleInstance::showRequested);

  QProcess second;
  startApp(second, home.path());
  ASSERT_TRUE(second.waitForStarted());
  // Events are processed while waiting so this process's instance can answer the second launch.
  ASSERT_TRUE(test::processEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // The second launch asked the first, exactly once, to show itself.
  EXPECT_EQ(shown.count(), 1);
  // It stepped aside before touching the store: no log, no store files.
  EXPECT_FALSE(fs::exists(home / ".local" / "share" / "Zephalt" / "logs"));
  EXPECT_FALSE(fs::exists(home / ".local" / "share" / "Zephalt" / "archives"));
}

// A lock held by a living process is never taken over; once the kernel drops it with its holder,
// the lock is taken even with a stale socket file in place.
TEST(SingleInstance, ADeadHoldersLockIsTakenOver) {
  test::TemporaryFolder temp;
  const fs::path store = temp / "store";
  fs::create_directories(store);
  {
    // Another process holds the lock, and has no listener: the claim is refused all the same.
    test::BackgroundProcess holder({"python3", "-c",
                                    "import fcntl, sys, time\n"
                                    "f = open(sys.argv[1], 'a')\n"
                                    "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                    "print('locked', flush=True)\n"
                                    "time.sleep(120)\n",
                                    SingleInstance::lockFile(store).string()});
    // Waits until the script holds the lock before claiming it.
    ASSERT_EQ(holder.readLine(), "locked");
    SingleInstance refused(store, 100ms);
    EXPECT_EQ(refused.outcome(), SingleInstance::Outcome::handedOver);
  }  // the holder is killed: the kernel drops its lock
  // A socket file left behind by a crashed instance does not stand in the way either.
  std::ofstream(SingleInstance::socketPath(store).toStdString()) << "stale";
  // The holder is gone and the socket file is not a listener, yet the claim succeeds.
  SingleInstance taken(store);
  EXPECT_EQ(taken.outcome(), SingleInstance::Outcome::first);
}

// The running instance keeps its socket after its folder is removed, and takes the lock again when
// the store recreates the folder.
TEST(SingleInstance, ALaunchAfterTheStoreFolderWasRemovedHandsOverAndTheStoreTakesTheLockAgain) {
  test::TemporaryFolder home;
  const fs::path folder = home / ".local" / "share" / "Zephalt";
  SingleInstance first(folder);
  ASSERT_EQ(first.outcome(), SingleInstance::Outcome::first);
  QSignalSpy shown(&first, &SingleInstance::showRequested);
  LocalStore store(folder);
  // Gives the store the instance's hook for when it makes its folder again, which is what takes
  // the lock back below.
  store.whenFolderMadeAgain(first.lockKeeper());
  fs::remove_all(folder);  // and the lock file with it

  // A second launch finds the running copy all the same, and steps aside.
  QProcess second;
  startApp(second, home.path());
  ASSERT_TRUE(second.waitForStarted());
  ASSERT_TRUE(test::processEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(shown.count(), 1);
  EXPECT_FALSE(fs::exists(folder)) << "it stepped aside before making a store of its own";

  // The store's next write makes the folder again, and the lock is held again at once.
  store.setSettings(AppSettings());
  store.flush();
  // A second open of the lock file; flock locks belong to the open file description, so this
  // descriptor conflicts even within one process.
  FileDescriptor other(::open(SingleInstance::lockFile(folder).c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(other.isOpen());
  // LOCK_NB fails at once instead of waiting; EWOULDBLOCK shows the lock is held, not some other
  // error.
  EXPECT_NE(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST(SingleInstance, ALockFileThatCannotBeUsedRefusesTheStart) {
  // Three ways the lock path is unusable; each reason string appears verbatim in the refusal
  // message.
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"a folder is in its place", [](const fs::path& lock) { fs::create_directories(lock); }},
      {"a link is in its place", [](const fs::path& lock) { fs::create_symlink(lock.parent_path() / "gone", lock); }},
      {"something that is not a file is in its place",
       [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
  };
  for (const auto& [reason, make] : cases) {
    SCOPED_TRACE(reason);
    // Each case gets its own temporary folder.
    test::TemporaryFolder temp;
    const fs::path store = temp / "store";
    fs::create_directories(store);
    make(SingleInstance::lockFile(store));
    SingleInstance refused(store, 100ms);
    EXPECT_EQ(refused.outcome(), SingleInstance::Outcome::refused);
    // Exact text: the path and reason, then the fixed advice.
    EXPECT_EQ(refused.problem(), "Zephalt can't use its lock file " + SingleInstance::lockFile(store).string() + ": " +
                                     reason +
                                     ". The lock keeps a second copy of Zephalt from working on the same files, so "
                                     "Zephalt won't start without it. Remove or repair that file, then open Zephalt "
                                     "again.");
    EXPECT_FALSE(fs::exists(temp / "store/gone"));
  }
}

// A lock file nobody may write refuses the start, with the system's error text in the message.
TEST(SingleInstance, AReadOnlyLockFileRefusesTheStart) {
  // Permission bits stop only a process without root's privileges.
  test::TemporaryFolder temp;
  const fs::path store = temp / "store";
  fs::create_directories(store);
  std::ofstream(SingleInstance::lockFile(store)).put('\n');
  // Readable by all, writable by none.
  fs::permissions(SingleInstance::lockFile(store),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, fs::perm_options::replace);
  // Both folders are opened fully, so only the lock file's own bits block the open.
  fs::permissions(temp.path(), fs::perms::all);
  fs::permissions(store, fs::perms::all);
  // Returns the problem text, or "not refused" when the claim did not refuse.
  const auto outcome = test::runUnprivileged([&] {
    SingleInstance instance(store, 100ms);
    return instance.outcome() == SingleInstance::Outcome::refused ? instance.problem() : std::string("not refused");
  });
  EXPECT_EQ(outcome, "Zephalt can't use its lock file " + SingleInstance::lockFile(store).string() +
                         ": Permission denied. The lock keeps a second copy of Zephalt from working on the same "
                         "files, so Zephalt won't start without it. Remove or repair that file, then open Zephalt "
                         "again.");
}

// The refusal alert shows the problem as literal text, with a single Quit button.
TEST(StartRefusal, TheAlertSaysWhatIsWrongAsPlainText) {
  test::TemporaryFolder temp;
  // A folder name holding markup, to show it is printed literally.
  const fs::path store = temp / "<b>store</b>";
  // A folder at the lock file's path forces a refusal.
  fs::create_directories(SingleInstance::lockFile(store));
  SingleInstance refused(store, 100ms);
  ASSERT_EQ(refused.outcome(), SingleInstance::Outcome::refused);
  const std::unique_ptr<QMessageBox> alert(makeStartRefusal(refused.problem()));
  EXPECT_EQ(alert->windowTitle(), "Zephalt");
  EXPECT_EQ(alert->text(), "Zephalt can't start");
  EXPECT_EQ(alert->informativeText().toStdString(), refused.problem());
  // Any label with text must be plain, so markup in the path is not rendered.
  for (const QLabel* label : alert->findChildren<QLabel*>())
    if (!label->text().isEmpty()) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
  ASSERT_EQ(alert->buttons().size(), 1);
  EXPECT_EQ(alert->buttons()[0]->text(), "Quit");
  // A message box takes the desktop's palette, not the brand appearance: one shot, in light.
  alert->show();
  // Layouts settle before the shot is rendered.
  test::settleLayouts();
  test::saveGalleryImage(*alert, test::renderOver(*alert, zpBackground.resolved(Appearance::light), 2), "start-refusal",
                         Appearance::light);
}

// The app prints the refusal to standard error, and on SIGTERM leaves with code 1 and no store
// files.
TEST(AppProcess, ALockFileThatCannotBeUsedStopsTheStartWithTheMessageAndAFailure) {
  test::TemporaryFolder home;
  const fs::path store = home / ".local" / "share" / "Zephalt";
  fs::create_directories(SingleInstance::lockFile(store));  // a folder in the lock file's place
  QProcess app;
  // Separate channels, so standard error can be read here.
  startApp(app, home.path(), QProcess::SeparateChannels);
  ASSERT_TRUE(app.waitForStarted());
  QByteArray error;
  // readAllStandardError returns only new bytes, so they are collected across polls.
  ASSERT_TRUE(test::processEventsUntil(
      [&] {
        error += app.readAllStandardError();
        return error.contains("won't start without it");
      },
      60s))
      << error.toStdString();
  EXPECT_TRUE(error.contains(("zephalt: Zephalt can't use its lock file " + SingleInstance::lockFile(store).string() +
                              ": a folder is in its place.")
                                 .c_str()))
      << error.toStdString();
  // The alert waits for the user; a quit signal closes it like its button: the start still fails.
  app.terminate();
  ASSERT_TRUE(test::processEventsUntil([&] { return app.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  // Exit code 1 means the refused start.
  EXPECT_EQ(app.exitCode(), 1);
  // Nothing ran: no log, no store files.
  EXPECT_FALSE(fs::exists(store / "logs"));
  EXPECT_FALSE(fs::exists(store / "archives"));
}

// Opening a FIFO for writing blocks until a reader opens it; the app starts anyway, warns once and
// exits with 0.
TEST(AppProcess, APipeAtTheActivityLogNeitherHoldsUpTheStartNorStopsTheApp) {
  test::TemporaryFolder home;
  const fs::path store = home / ".local" / "share" / "Zephalt";
  fs::create_directories(store / "logs");
  ASSERT_EQ(::mkfifo((store / "logs/activity.log").c_str(), 0600), 0);
  // A damaged queue: the app starts on an empty one and keeps the original.
  std::ofstream(store / "upload-queue.json") << "[{\"archiveID\": 1}]";
  QProcess app;
  startApp(app, home.path(), QProcess::SeparateChannels);
  ASSERT_TRUE(app.waitForStarted());
  QByteArray error;
  // Finds the set-aside copy by its prefix; what follows "unreadable-" is not fixed.
  const auto kept = [&] {
    for (const auto& entry : fs::directory_iterator(store))
      if (entry.path().filename().string().starts_with("upload-queue.json.unreadable-")) return entry.path();
    return fs::path();
  };
  // The queue is written as the app starts, after the window is built.
  ASSERT_TRUE(test::processEventsUntil(
      [&] {
        error += app.readAllStandardError();
        return !kept().empty();
      },
      60s))
      << error.toStdString();
  // The set-aside copy is byte for byte the damaged queue.
  EXPECT_EQ(readFile(kept()), "[{\"archiveID\": 1}]");
  // The warning appears exactly once.
  EXPECT_EQ(error.count("cannot use the activity log"), 1) << error.toStdString();
  EXPECT_TRUE(
      error.contains(("zephalt: cannot use the activity log " + (store / "logs/activity.log").string()).c_str()));

  app.terminate();
  ASSERT_TRUE(test::processEventsUntil([&] { return app.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  // The FIFO is still in place after exit.
  EXPECT_TRUE(fs::is_fifo(store / "logs/activity.log"));
}

// A queue that cannot be read is moved aside, the log names the copy, and the store reads an empty
// queue afterwards.
TEST(AppProcess, ADamagedQueueIsKeptAsideAndNamedInTheLog) {
  test::TemporaryFolder home;
  const fs::path store = home / ".local" / "share" / "Zephalt";
  fs::create_directories(store);
  std::ofstream(store / "upload-queue.json") << "[{\"archiveID\": 1}]";
  QProcess app;
  startApp(app, home.path());
  ASSERT_TRUE(app.waitForStarted());
  const fs::path log = store / "logs" / "activity.log";
  // readFile gives "" until the log exists, so this polls safely.
  ASSERT_TRUE(test::processEventsUntil(
      [&] { return readFile(log).find("local store: could not read upload-queue.json") != std::string::npos; }, 60s))
      << readFile(log);
  app.terminate();
  ASSERT_TRUE(test::processEventsUntil([&] { return app.state() == QProcess::NotRunning; }, 30s));
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(store))
    if (entry.path().filename().string().starts_with("upload-queue.json.unreadable-")) kept.push_back(entry.path());
  // Exactly one copy was kept.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFile(kept[0]), "[{\"archiveID\": 1}]");
  // The log line ends with the copy's file name.
  EXPECT_NE(readFile(log).find("; kept it as " + kept[0].filename().string() + "\n"), std::string::npos);
  // A fresh store on the folder finds an empty queue.
  EXPECT_TRUE(LocalStore(store).uploadQueue().empty());
}

// The app logs its start line, a second launch exits with 0, and SIGTERM ends it with 0 and its
// socket removed.
TEST(AppProcess, StartsWritesItsStartLineAndEndsWithZeroOnSigterm) {
  test::TemporaryFolder home;
  QProcess app;
  startApp(app, home.path());
  ASSERT_TRUE(app.waitForStarted());
  const fs::path log = home / ".local" / "share" / "Zephalt" / "logs" / "activity.log";
  // The version macro is a string literal joined to the two around it.
  ASSERT_TRUE(test::processEventsUntil(
      [&] { return readFile(log).find("Zephalt " ZEPHALT_VERSION_TEXT " started") != std::string::npos; }, 60s))
      << readFile(log);
  // A second launch hands over to it and leaves at once.
  QProcess second;
  startApp(second, home.path());
  ASSERT_TRUE(test::processEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(second.exitCode(), 0);

  app.terminate();  // SIGTERM
  ASSERT_TRUE(test::processEventsUntil([&] { return app.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
  // A clean exit removes the socket file.
  EXPECT_FALSE(fs::exists(SingleInstance::socketPath(home / ".local" / "share" / "Zephalt").toStdString()));
}

}  // namespace
}  // namespace zephalt

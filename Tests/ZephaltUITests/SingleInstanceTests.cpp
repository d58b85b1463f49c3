// One instance per store: the lock, the show request of a second launch, a dead holder's lock,
// and the application process itself (a second launch, SIGTERM) with HOME in a temporary folder.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EventLoop.h"
#include "Support/BackgroundProcess.h"
#include "Support/TemporaryFolder.h"
#include "ZephaltUI/Main/SingleInstance.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const QString appProgram = QStringLiteral(ZEPHALT_BINARY_DIR "/Sources/ZephaltApp/zephalt");

/// The application started with its home folder in `home` (so its store is
/// "<home>/.local/share/Zephalt"), on the offscreen platform.
void startApp(QProcess& process, const fs::path& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", QString::fromStdString(home.string()));
  environment.remove("XDG_DATA_HOME");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(appProgram, {});
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

TEST(SingleInstance, ASecondLaunchOnTheSameStoreExitsAndTheFirstShowsItsWindow) {
  test::TemporaryFolder home;
  SingleInstance first(home / ".local" / "share" / "Zephalt");
  ASSERT_EQ(first.outcome(), SingleInstance::Outcome::first);
  QSignalSpy shown(&first, &SingleInstance::showRequested);

  QProcess second;
  startApp(second, home.path());
  ASSERT_TRUE(second.waitForStarted());
  ASSERT_TRUE(test::processEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(shown.count(), 1);
  // It stepped aside before touching the store: no log, no store files.
  EXPECT_FALSE(fs::exists(home / ".local" / "share" / "Zephalt" / "logs"));
  EXPECT_FALSE(fs::exists(home / ".local" / "share" / "Zephalt" / "archives"));
}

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
    ASSERT_EQ(holder.readLine(), "locked");
    SingleInstance refused(store, 100ms);
    EXPECT_EQ(refused.outcome(), SingleInstance::Outcome::handedOver);
  }  // the holder is killed: the kernel drops its lock
  // A socket file left behind by a crashed instance does not stand in the way either.
  std::ofstream(SingleInstance::socketPath(store).toStdString()) << "stale";
  SingleInstance taken(store);
  EXPECT_EQ(taken.outcome(), SingleInstance::Outcome::first);
}

TEST(AppProcess, StartsWritesItsStartLineAndEndsWithZeroOnSigterm) {
  test::TemporaryFolder home;
  QProcess app;
  startApp(app, home.path());
  ASSERT_TRUE(app.waitForStarted());
  const fs::path log = home / ".local" / "share" / "Zephalt" / "logs" / "activity.log";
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
  EXPECT_FALSE(fs::exists(SingleInstance::socketPath(home / ".local" / "share" / "Zephalt").toStdString()));
}

}  // namespace
}  // namespace zephalt

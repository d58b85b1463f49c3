// Every way the app ends writes what the store still had to write: quitting, SIGTERM, SIGINT,
// SIGHUP, a worker that does not stop in time (the quick exit), and the display going away (Qt
// then calls exit()). Each runs in a child, this same test program started on the disabled test
// below, which ends the way it is told while a large write is still waiting.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <iostream>
#include <thread>

#include "Support/BackgroundProcess.h"
#include "Support/ChildProcess.h"
#include "Support/QueueFixtures.h"
#include "Support/ScopedVariable.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDates.h"
#include "ZephaltCore/Files.h"
#include "ZephaltUI/Main/Quitting.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;


constexpr int largeQueueFiles = 60'000;

/// The child: reads the store folder, the way to end and (for "display lost") the X server's
/// process id from standard input, saves a large queue, then changes it and ends that way at once,
/// the way main() ends.
TEST(StoreExitChild, DISABLED_EndsWhileALargeWriteWaits) {
  std::string folder, how;
  pid_t server = 0;
  std::getline(std::cin, folder);
  std::getline(std::cin, how);
  std::cin >> server;

  QuitSignals quitSignals;
  QObject::connect(&quitSignals, &QuitSignals::requested, qApp, &QCoreApplication::quit);
  auto store = std::make_shared<LocalStore>(folder);
  store->setUploadQueue(test::bigQueue(largeQueueFiles, QueuedUpload::State::uploading()));
  store->flush();
  const StoreWritesOnExit storeWritesOnExit(store);

  store->setUploadQueue(test::bigQueue(largeQueueFiles, QueuedUpload::State::paused()));
  AppSettings settings;
  settings.restoreDays = 9;
  store->setSettings(settings);  // waits behind the queue
  std::chrono::milliseconds workerTimeout = std::chrono::seconds(5);
  if (how == "quit") {
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  } else if (how == "SIGTERM") {
    ::raise(SIGTERM);
  } else if (how == "SIGINT") {
    ::raise(SIGINT);
  } else if (how == "SIGHUP") {
    ::raise(SIGHUP);
  } else if (how == "a worker that does not stop") {
    QObject context;
    startWorker(
        &context, "stubborn", [](std::stop_token) { std::this_thread::sleep_for(std::chrono::minutes(1)); },
        [](const Outcome<void>&) {});
    workerTimeout = std::chrono::milliseconds(100);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  } else if (how == "display lost") {
    ::kill(server, SIGKILL);  // Qt finds the connection broken and calls exit()
  } else {
    FAIL() << "no way to end called " << how;
  }
  QApplication::exec();
  if (!finishQuitting([&] { store.reset(); }, workerTimeout)) std::quick_exit(0);
}

TEST(StoreExit, EveryWayOutWritesTheWaitingChangesFirst) {
  const auto program = fs::read_symlink("/proc/self/exe").string();
  for (const std::string how :
       {"quit", "SIGTERM", "SIGINT", "SIGHUP", "a worker that does not stop", "display lost"}) {
    SCOPED_TRACE(how);
    test::TemporaryFolder folder;
    std::optional<test::BackgroundProcess> server;
    std::optional<test::ScopedVariable> platform, display;
    if (how == "display lost") {
      server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten",
                                              "tcp"});
      display.emplace("DISPLAY", ":" + server->readLine());
      platform.emplace("QT_QPA_PLATFORM", "xcb");
    }
    const auto result = test::runProcess(
        {program, "--gtest_filter=StoreExitChild.DISABLED_EndsWhileALargeWriteWaits", "--gtest_also_run_disabled_tests"},
        folder.path().string() + "\n" + how + "\n" + std::to_string(server ? server->pid() : 0) + "\n");
    EXPECT_NE(result.exitCode, 128 + SIGKILL) << result.standardError;
    const auto saved = decodeStoreJson<std::vector<QueuedUpload>>(readFileContents(folder / "upload-queue.json"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].state, QueuedUpload::State::paused()) << result.standardOutput << result.standardError;
    EXPECT_EQ(LocalStore(folder.path()).settings().restoreDays, 9);
  }
}

}  // namespace
}  // namespace zephalt

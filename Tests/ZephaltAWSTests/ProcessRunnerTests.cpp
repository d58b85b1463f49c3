#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "Support/TemporaryFolder.h"
#include "ZephaltAWS/ProcessRunner.h"
#include "ZephaltCore/Cancellation.h"

namespace zephalt {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

ProcessResult runShell(const std::string& script, std::stop_token stop = {},
                       std::chrono::milliseconds grace = std::chrono::seconds{3}) {
  return SystemProcessRunner(grace).run("/bin/sh", {"-c", script}, {{"PATH", "/usr/bin:/bin"}}, stop);
}

pid_t readPid(const fs::path& file) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::ifstream in(file);
    pid_t pid = 0;
    if (in >> pid && pid > 0) return pid;
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(SystemProcessRunner, PassesArgumentsExactlyWithoutAShell) {
  std::vector<std::string> arguments{"%s\n", "two words", "'quoted' \"double\"", "$HOME", "*", "", "line\nbreak", "-n"};
  auto result = SystemProcessRunner().run("/usr/bin/printf", arguments, {}, {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardOutput, "two words\n'quoted' \"double\"\n$HOME\n*\n\nline\nbreak\n-n\n");
  EXPECT_EQ(result.standardError, "");
}

TEST(SystemProcessRunner, PassesExactlyTheGivenEnvironment) {
  ProcessEnvironment environment{{"B", "two = 2"}, {"A", "1"}, {"EMPTY", ""}};
  auto result = SystemProcessRunner().run("/usr/bin/env", {}, environment, {});
  EXPECT_EQ(result.standardOutput, "A=1\nB=two = 2\nEMPTY=\n");
  EXPECT_EQ(SystemProcessRunner().run("/usr/bin/env", {}, {}, {}).standardOutput, "");
}

TEST(SystemProcessRunner, RefusesWhatCannotBePassedExactly) {
  using namespace std::string_literals;
  SystemProcessRunner runner;
  EXPECT_THROW(runner.run("/bin/true", {"a\0b"s}, {}, {}), std::invalid_argument);
  EXPECT_THROW(runner.run("/bin/true", {}, {{"A=B", "c"}}, {}), std::invalid_argument);
  EXPECT_THROW(runner.run("/bin/true", {}, {{"A", "c\0d"s}}, {}), std::invalid_argument);
}

TEST(SystemProcessRunner, GivesTheChildOnlyNullInputAndItsOwnPipes) {
  // A descriptor the parent leaves inheritable must still not reach the child.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  auto descriptors = SystemProcessRunner().run("/bin/ls", {"/proc/self/fd"}, {}, {});
  ::close(leaked);
  // 0–2 are the standard streams; 3 is the folder that ls itself opened to list.
  EXPECT_EQ(descriptors.standardOutput, "0\n1\n2\n3\n");
  auto input = SystemProcessRunner().run("/usr/bin/readlink", {"/proc/self/fd/0"}, {}, {});
  EXPECT_EQ(input.standardOutput, "/dev/null\n");
}

TEST(SystemProcessRunner, ReportsExitStatusAndSignals) {
  EXPECT_EQ(runShell("exit 3").status, 3);
  EXPECT_EQ(runShell("exit 255").status, 255);
  EXPECT_EQ(runShell("kill -9 $$").status, 9);
  EXPECT_EQ(runShell("kill -TERM $$").status, 15);
}

TEST(SystemProcessRunner, DrainsBothPipesWhenStandardErrorFillsFirst) {
  // Far more than a pipe buffers (64 KiB): a runner that read one pipe to its end before the
  // other would wait forever on a child blocked writing standard error.
  auto result = runShell("head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 2000000 /dev/zero | tr '\\0' o");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.standardError, std::string(3000000, 'e'));
  EXPECT_EQ(result.standardOutput, std::string(2000000, 'o'));
}

TEST(SystemProcessRunner, FailsToLaunchWithTheSystemError) {
  test::TemporaryFolder folder;
  test::writeTextFile(folder / "not-executable", "#!/bin/sh\n");
  SystemProcessRunner runner;
  try {
    runner.run(folder / "missing", {}, {}, {});
    FAIL() << "a missing program started";
  } catch (const ProcessLaunchError& error) {
    EXPECT_EQ(error.code().value(), ENOENT);
  }
  try {
    runner.run(folder / "not-executable", {}, {}, {});
    FAIL() << "a file without execute permission started";
  } catch (const ProcessLaunchError& error) {
    EXPECT_EQ(error.code().value(), EACCES);
  }
}

TEST(SystemProcessRunner, DoesNotWaitForGrandchildrenHoldingThePipes) {
  // A browser started during the sign-in inherits the tool's output pipes and may live for hours.
  test::TemporaryFolder folder;
  auto started = std::chrono::steady_clock::now();
  auto result = runShell("(sleep 20; echo late) & echo $! > '" + (folder / "pid").string() + "'; echo done");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(result.standardOutput, "done\n");
  if (pid_t grandchild = readPid(folder / "pid"); grandchild > 0) ::kill(grandchild, SIGKILL);
}

TEST(SystemProcessRunner, CancellationTerminatesTheChild) {
  test::TemporaryFolder folder;
  std::stop_source stop;
  auto run = std::async(std::launch::async, [&] {
    return runShell("echo $$ > '" + (folder / "pid").string() + "'; exec sleep 30", stop.get_token());
  });
  pid_t child = readPid(folder / "pid");
  ASSERT_GT(child, 0);
  auto started = std::chrono::steady_clock::now();
  stop.request_stop();
  EXPECT_THROW(run.get(), OperationCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_TRUE(processGone(child));
}

TEST(SystemProcessRunner, CancellationKillsAChildThatIgnoresTermination) {
  test::TemporaryFolder folder;
  std::stop_source stop;
  auto run = std::async(std::launch::async, [&] {
    return runShell("trap '' TERM; echo $$ > '" + (folder / "pid").string() + "'; while :; do sleep 0.05; done",
                    stop.get_token(), 200ms);
  });
  pid_t child = readPid(folder / "pid");
  ASSERT_GT(child, 0);
  stop.request_stop();
  EXPECT_THROW(run.get(), OperationCancelled);
  EXPECT_TRUE(processGone(child));
}

TEST(SystemProcessRunner, AStoppedTokenRunsNothing) {
  test::TemporaryFolder folder;
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(runShell("touch '" + (folder / "ran").string() + "'", stop.get_token()), OperationCancelled);
  EXPECT_FALSE(fs::exists(folder / "ran"));
}

TEST(SystemProcessRunner, RunsManyChildrenAtOnce) {
  std::vector<std::future<ProcessResult>> runs;
  for (int i = 0; i < 8; ++i)
    runs.push_back(
        std::async(std::launch::async, [i] { return runShell("echo " + std::to_string(i) + "; echo e >&2"); }));
  for (int i = 0; i < 8; ++i) {
    auto result = runs[i].get();
    EXPECT_EQ(result.standardOutput, std::to_string(i) + "\n");
    EXPECT_EQ(result.standardError, "e\n");
  }
}

}  // namespace
}  // namespace zephalt

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Support/TemporaryFolder.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Calendar.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;
using test::writeTextFile;

const Date when = Calendar::utc().date({2024, 3, 5, 14, 7, 9, 500000});

TEST(ActivityLog, DropsLinesUntilItHasAFile) {
  TemporaryFolder folder;
  ActivityLog log;
  log.write("nothing", when);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(ActivityLog, WritesStampedLinesAndMakesItsFolder) {
  TemporaryFolder folder;
  const auto file = folder / "a/b/logs/activity.log";
  ActivityLog log;
  log.setFile(file);
  log.write("first", when);
  log.write("two\nlines", when);
  EXPECT_EQ(readFileContents(file), "2024-03-05T14:07:09Z first\n2024-03-05T14:07:09Z two\nlines\n");
}

TEST(ActivityLog, RotatesOnlyWhenOverTheLimit) {
  for (const auto& [size, rotates] : {std::pair{2'000'000, false}, std::pair{2'000'001, true}}) {
    TemporaryFolder folder;
    const auto file = folder / "activity.log";
    writeTextFile(file, std::string(static_cast<std::size_t>(size), 'x'));
    writeTextFile(folder / "activity.old.log", "older");
    ActivityLog log(file);
    log.write("next", when);
    if (rotates) {
      EXPECT_EQ(readFileContents(file), "2024-03-05T14:07:09Z next\n");
      EXPECT_EQ(fs::file_size(folder / "activity.old.log"), static_cast<std::uintmax_t>(size));
    } else {
      EXPECT_EQ(fs::file_size(file), static_cast<std::uintmax_t>(size) + 26);
      EXPECT_EQ(readFileContents(folder / "activity.old.log"), "older");
    }
  }
  EXPECT_EQ(ActivityLog::olderGeneration("/x/activity.log"), "/x/activity.old.log");
  EXPECT_EQ(ActivityLog::olderGeneration("/x/activity"), "/x/activity.old.log");
}

TEST(ActivityLog, LosesTheLineQuietlyWhenTheFolderCannotBeMade) {
  TemporaryFolder folder;
  writeTextFile(folder / "blocker", "a file where a folder should be");
  ActivityLog log(folder / "blocker/logs/activity.log");
  log.write("lost", when);
  EXPECT_FALSE(fs::exists(folder / "blocker/logs"));
}

TEST(ActivityLog, AppendsOnlyToARegularFileAndSaysOnceWhenItCannot) {
  FileDescriptor reader;  // keeps the second case's pipe open for reading, so a writer's open succeeds
  const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
      {"pipe without a reader", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"pipe with a reader",
       [&](const fs::path& file) {
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         reader = FileDescriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
         ASSERT_TRUE(reader.isOpen());
       }},
      {"folder", [](const fs::path& file) { fs::create_directory(file); }},
      {"link to another file",
       [](const fs::path& file) {
         writeTextFile(file.parent_path() / "other.txt", "other");
         fs::create_symlink(file.parent_path() / "other.txt", file);
       }},
      {"link to nowhere", [](const fs::path& file) { fs::create_symlink(file.parent_path() / "missing", file); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    TemporaryFolder folder;
    const auto file = folder / "activity.log";
    make(file);
    const auto kind = fs::symlink_status(file).type();
    std::vector<std::string> reports;
    ActivityLog log(file, 2'000'000, [&](std::string_view line) { reports.emplace_back(line); });
    log.write("one", when);
    log.write("two", when);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].starts_with("cannot use the activity log " + file.string() + " (")) << reports[0];
    EXPECT_TRUE(reports[0].ends_with("); going on without it")) << reports[0];
    EXPECT_EQ(fs::symlink_status(file).type(), kind);
    EXPECT_FALSE(fs::exists(folder / "missing"));
    if (fs::exists(folder / "other.txt")) {
      EXPECT_EQ(readFileContents(folder / "other.txt"), "other");
    }
    if (reader.isOpen()) {
      char byte = 0;
      EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "a line went into the pipe";
    }
    log.setFile(file);  // pointed at a file again: a failure is worth saying again
    log.write("three", when);
    EXPECT_EQ(reports.size(), 2u);
    reader = FileDescriptor();
  }
}

TEST(ActivityLog, ConcurrentLinesNeverInterleave) {
  TemporaryFolder folder;
  const auto file = folder / "activity.log";
  ActivityLog log(file, 4000);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) log.write(std::string(40, static_cast<char>('a' + t)), when);
    });
  for (auto& thread : threads) thread.join();
  for (const auto& path : {file, folder / "activity.old.log"}) {
    std::istringstream lines(readFileContents(path));
    for (std::string line; std::getline(lines, line);) {
      ASSERT_EQ(line.size(), 21u + 40u);
      EXPECT_EQ(line.substr(21), std::string(40, line[21]));
    }
  }
}

}  // namespace
}  // namespace zephalt

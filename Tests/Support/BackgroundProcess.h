#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "ZephaltCore/PosixFile.h"

namespace zephalt::test {

/// A helper program that a test starts and keeps running beside it (a local server, a bus
/// daemon); `runProcess` is for programs that run to their end. Its standard output comes back through a pipe; its
/// standard error goes to the test's own. The program is stopped (SIGTERM, then SIGKILL) and reaped when the object
/// goes away.
class BackgroundProcess {
 public:
  /// Starts `argv[0]` (looked up in PATH) with the test's environment. Throws std::runtime_error
  /// when the process cannot be made; a program that cannot be run exits with status 127.
  explicit BackgroundProcess(const std::vector<std::string>& argv);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  /// The next line the program writes to standard output, without its line feed. Throws
  /// std::runtime_error when the output ends first or nothing comes within `timeout`.
  std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds{20});

  /// The program's process id, for a test that ends it some other way (a child of its own that
  /// kills it, as a crash would).
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  FileDescriptor output_;
  std::string buffered_;
};

}  // namespace zephalt::test

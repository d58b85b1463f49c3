#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

namespace zephalt {

/// The complete environment of a child process: exactly these variables, nothing inherited.
using ProcessEnvironment = std::map<std::string, std::string>;

/// What a finished child process left behind.
struct ProcessResult {
  /// The exit status, or for a child ended by a signal the signal number itself (9 for SIGKILL),
  /// not the shell's 128 + number. Either way only 0 means success.
  std::int32_t status = 0;
  /// Everything the child wrote to standard output and standard error, as raw bytes. (Named in
  /// full because `stdout` and `stderr` are macros in some C libraries.)
  std::string standardOutput;
  std::string standardError;
  bool operator==(const ProcessResult&) const = default;
};

/// A child process could not be started (missing or non-executable program, no resources).
/// `code()` holds the system's error number.
class ProcessLaunchError : public std::system_error {
 public:
  ProcessLaunchError(int error, const std::filesystem::path& executable)
      : std::system_error(error, std::generic_category(), "cannot start " + executable.string()) {}
};

/// Runs a program and collects its output. The seam between the command-line tool's driver and
/// the system, so tests can put a scripted fake in its place.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;

  /// Runs `executable` with exactly `arguments` (no shell, nothing interpreted) and exactly
  /// `environment`, standard input from /dev/null, and waits until it has ended. Throws
  /// `ProcessLaunchError` when it cannot be started, `OperationCancelled` when `stop` is stopped
  /// first (the child is then terminated). Safe to call from many threads at once.
  virtual ProcessResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                            const ProcessEnvironment& environment, std::stop_token stop) = 0;
};

/// `ProcessRunner` on posix_spawn. The child inherits no descriptor but its three standard
/// streams and starts with default signal handling. Both output pipes are drained together, so a
/// child that fills one pipe while the other is empty never deadlocks. The run ends when the
/// child has exited and what it wrote is read; output that a grandchild still holding the pipes
/// writes later is not waited for (a browser started during a sign-in may keep them open for
/// hours).
class SystemProcessRunner final : public ProcessRunner {
 public:
  /// `terminationGrace`: how long a cancelled child has between SIGTERM and SIGKILL.
  explicit SystemProcessRunner(std::chrono::milliseconds terminationGrace = std::chrono::seconds{3})
      : terminationGrace_(terminationGrace) {}

  /// See `ProcessRunner::run`. Also throws std::invalid_argument for an argument or variable
  /// holding a NUL byte or a variable name holding "=", which could not be passed exactly.
  ProcessResult run(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                    const ProcessEnvironment& environment, std::stop_token stop) override;

 private:
  std::chrono::milliseconds terminationGrace_;
};

}  // namespace zephalt

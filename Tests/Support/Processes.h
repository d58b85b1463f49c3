#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zephalt::test {

/// What a finished command printed on its standard output and how it ended.
struct CommandResult {
  int exitCode = -1;   ///< the exit status, or -1 when it did not exit normally
  std::string output;  ///< standard output; standard error goes to the test's own
};

/// Runs `argv` (argv[0] looked up in PATH) and waits for it. Throws when it cannot be started.
CommandResult runCommand(const std::vector<std::string>& argv);

/// Whether the tests run as root, where permission bits do not stop reads.
bool runningAsRoot();

/// Runs `body` in a child process that, when the tests run as root, first drops to the unprivileged
/// user 65534, so permission bits apply to it; returns the child's exit code (`body`'s result,
/// or 99 when it threw). Files the child should reach must be open to others.
int runUnprivileged(const std::function<int()>& body);

}  // namespace zephalt::test

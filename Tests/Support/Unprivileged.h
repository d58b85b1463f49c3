#pragma once

#include <functional>
#include <string>

namespace zephalt::test {

/// Runs `work` in a forked child process that first takes the ids of "nobody" (uid and gid 65534,
/// no supplementary groups) when the tests run as root, where permission bits stop nothing; as
/// any other user it keeps its ids. Returns the text `work` returned (serialise results into it).
/// A child that cannot drop its privileges, or whose `work` throws, fails the calling test and
/// gives "". The files `work` touches must be reachable by "nobody": a `TemporaryFolder` is
/// private to its owner until the test opens it (for example with `fs::perms::others_exec`).
std::string runUnprivileged(const std::function<std::string()>& work);

/// Runs `work` in a forked child process with the test's own ids, for work that must not leave
/// state in the test process (a library that reads the environment once per process, a mount
/// namespace of its own). Returns what `work` returned; a child whose `work` throws fails the
/// calling test and gives "".
std::string runInChildProcess(const std::function<std::string()>& work);

}  // namespace zephalt::test

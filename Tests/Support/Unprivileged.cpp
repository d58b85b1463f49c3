#include "Support/Unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace zephalt::test {

namespace {

[[noreturn]] void runChild(int output, const std::function<std::string()>& work, bool dropPrivileges) {
  if (dropPrivileges && ::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
    ::_exit(2);
  std::string text;
  try {
    text = work();
  } catch (...) {
    ::_exit(3);
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(output, rest.data(), rest.size());
    if (written <= 0) ::_exit(4);
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  ::_exit(0);
}

std::string runForked(const std::function<std::string()>& work, bool dropPrivileges) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipeFds[0]);
    runChild(pipeFds[1], work, dropPrivileges);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return text;
  ADD_FAILURE() << "child process failed (status " << status
                << "; 2: could not drop privileges, 3: the work threw, 4: could not report)";
  return "";
}

}  // namespace

std::string runUnprivileged(const std::function<std::string()>& work) { return runForked(work, true); }

std::string runInChildProcess(const std::function<std::string()>& work) { return runForked(work, false); }

}  // namespace zephalt::test

#include "Support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "ZephaltCore/PosixFile.h"

extern char** environ;

namespace zephalt::test {

namespace {

/// A pipe whose ends close themselves; both ends are close-on-exec until dup2 puts one in place.
struct Pipe {
  FileDescriptor read;
  FileDescriptor write;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read = FileDescriptor(fds[0]);
    write = FileDescriptor(fds[1]);
  }
};

/// Moves `input` into the child and both outputs out of it until the child closes them.
void pump(Pipe& in, Pipe& out, Pipe& err, std::string_view input, ProcessResult& result) {
  if (input.empty()) in.write = FileDescriptor();
  // Never block on the input: a child that answers line by line fills its output pipe while we
  // would still be writing, and both would wait for ever.
  if (in.write.isOpen()) ::fcntl(in.write.get(), F_SETFL, ::fcntl(in.write.get(), F_GETFL) | O_NONBLOCK);
  std::array<char, 65536> buffer;
  while (out.read.isOpen() || err.read.isOpen()) {
    std::array<pollfd, 3> fds{pollfd{in.write.get(), POLLOUT, 0}, pollfd{out.read.get(), POLLIN, 0},
                              pollfd{err.read.get(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    if (fds[0].revents != 0) {
      const ssize_t written = ::write(in.write.get(), input.data(), input.size());
      if (written > 0) input.remove_prefix(static_cast<std::size_t>(written));
      const bool full = written < 0 && (errno == EAGAIN || errno == EINTR);
      if ((written < 0 && !full) || input.empty()) in.write = FileDescriptor();  // EPIPE: the child stopped reading
    }
    for (auto [index, pipe, text] : {std::tuple{1, &out, &result.standardOutput}, {2, &err, &result.standardError}}) {
      if (fds[index].revents == 0) continue;
      const ssize_t count = ::read(pipe->read.get(), buffer.data(), buffer.size());
      if (count > 0)
        text->append(buffer.data(), static_cast<std::size_t>(count));
      else if (count == 0 || errno != EINTR)
        pipe->read = FileDescriptor();
    }
  }
  in.write = FileDescriptor();
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& arguments, std::string_view input,
                         const std::filesystem::path& workingDirectory) {
  if (arguments.empty()) throw std::invalid_argument("runProcess needs a program");
  // Writing into a child that exited must give EPIPE, not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int status = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(status));
  in.read = FileDescriptor();
  out.write = FileDescriptor();
  err.write = FileDescriptor();

  ProcessResult result;
  pump(in, out, err, input, result);
  int waitStatus = 0;
  while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return result;
}

std::filesystem::path testPeersFolder() { return std::filesystem::path(ZEPHALT_SOURCE_DIR) / "Tests" / "peers"; }

}  // namespace zephalt::test

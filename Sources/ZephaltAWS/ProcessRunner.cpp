#include "ZephaltAWS/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "ZephaltCore/Cancellation.h"

namespace zephalt {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void throwSystemError(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

/// An owned file descriptor, closed when it goes away.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

/// Moves a descriptor above 0–2, so the child's own set-up of its standard streams can never
/// overwrite it (possible when the application was started with a standard stream closed).
Descriptor aboveStandardStreams(int fd) {
  if (fd > 2) return Descriptor(fd);
  Descriptor low(fd);
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) throwSystemError("fcntl");
  return Descriptor(moved);
}

struct Pipe {
  Descriptor read;
  Descriptor write;
};

Pipe makePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throwSystemError("pipe2");
  Pipe pipe{aboveStandardStreams(fds[0]), aboveStandardStreams(fds[1])};
  if (::fcntl(pipe.read.get(), F_SETFL, O_NONBLOCK) != 0) throwSystemError("fcntl");
  return pipe;
}

void checkPassable(const std::vector<std::string>& arguments, const ProcessEnvironment& environment) {
  auto hasNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  for (const auto& argument : arguments)
    if (hasNul(argument)) throw std::invalid_argument("a process argument holds a NUL byte");
  for (const auto& [name, value] : environment)
    if (name.empty() || hasNul(name) || hasNul(value) || name.find('=') != std::string::npos)
      throw std::invalid_argument("environment variable \"" + name + "\" cannot be passed");
}

/// The file actions and attributes of one spawn, released when it goes away.
class SpawnSetup {
 public:
  SpawnSetup(int outputFd, int errorFd) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions_, errorFd, STDERR_FILENO);
    // Descriptors the application opened without O_CLOEXEC (libraries do) stay out of the child.
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setsigdefault(&attributes_, &all);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t spawn(const fs::path& executable, const std::vector<std::string>& arguments,
            const ProcessEnvironment& environment, int outputFd, int errorFd) {
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp;
  for (const auto& [name, value] : environment) envp.push_back(name + "=" + value);
  auto argvPointers = pointersTo(argv);
  auto envpPointers = pointersTo(envp);
  SpawnSetup setup(outputFd, errorFd);
  pid_t pid = 0;
  int error = ::posix_spawn(&pid, executable.c_str(), setup.actions(), setup.attributes(), argvPointers.data(),
                            envpPointers.data());
  if (error != 0) throw ProcessLaunchError(error, executable);
  return pid;
}

std::int32_t exitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
  return -1;
}

/// One running child: drains its two pipes, notices its exit and a stop request, and reaps it.
class RunningChild {
 public:
  RunningChild(pid_t pid, Pipe& output, Pipe& error, std::chrono::milliseconds grace)
      : pid_(pid), output_(std::move(output.read)), error_(std::move(error.read)), grace_(grace) {
    // Without a pidfd (kernels before 5.3) the exit is found by polling every 50 ms instead.
    // The raw system call: glibc 2.36's <sys/pidfd.h> lacks C linkage for its wrapper.
    exitFd_.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  }
  ~RunningChild() {
    if (!reaped_) {  // only reached when collecting failed: never leave a child or a zombie behind
      ::kill(pid_, SIGKILL);
      reap();
    }
  }
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  /// Reads both pipes until the child has exited, then reaps it. Throws `OperationCancelled`
  /// when `stop` was stopped before the child exited (the child is terminated, then killed).
  ProcessResult collect(const std::stop_token& stop) {
    std::stop_callback onStop(stop, [this] { requestStop(); });
    while (!childExited()) pollOnce();
    drainRemaining();
    if (!reaped_) reap();
    if (terminating_) throw OperationCancelled();
    return result_;
  }

 private:
  void requestStop() {
    // An eventfd write of 1 cannot block or be short; there is nothing useful to do on failure.
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(wake_.get(), &one, sizeof one);
  }

  bool childExited() {
    if (exited_) return true;
    if (exitFd_.get() < 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        result_.status = exitStatus(status);
        reaped_ = exited_ = true;
      }
    }
    return exited_;
  }

  int pollTimeout() const {
    int timeout = exitFd_.get() < 0 ? 50 : -1;
    if (!terminating_ || killed_) return timeout;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(killAt_ - Clock::now()).count();
    int untilKill = static_cast<int>(std::max<decltype(left)>(left, 0));
    return timeout < 0 ? untilKill : std::min(timeout, untilKill);
  }

  void pollOnce() {
    std::array<pollfd, 4> fds{{{output_.get(), POLLIN, 0},
                               {error_.get(), POLLIN, 0},
                               {exitFd_.get(), POLLIN, 0},
                               {terminating_ ? -1 : wake_.get(), POLLIN, 0}}};
    int ready = ::poll(fds.data(), fds.size(), pollTimeout());
    if (ready < 0 && errno != EINTR) throwSystemError("poll");
    if (fds[0].revents != 0) readSome(output_, result_.standardOutput);
    if (fds[1].revents != 0) readSome(error_, result_.standardError);
    if (fds[2].revents != 0) exited_ = true;
    if (fds[3].revents != 0) beginTermination();
    if (terminating_ && !killed_ && Clock::now() >= killAt_) {
      ::kill(pid_, SIGKILL);
      killed_ = true;
    }
  }

  void beginTermination() {
    terminating_ = true;
    killAt_ = Clock::now() + grace_;
    ::kill(pid_, SIGTERM);
  }

  /// Reads what is there now; returns false when nothing more will come (end or nothing ready).
  bool readSome(Descriptor& pipe, std::string& into) {
    std::array<char, 16384> buffer;
    ssize_t count = ::read(pipe.get(), buffer.data(), buffer.size());
    if (count > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(count));
      return true;
    }
    if (count < 0 && (errno == EINTR)) return true;
    if (count == 0 || errno != EAGAIN) pipe.reset();  // end of stream (or a broken pipe)
    return false;
  }

  /// What the exited child wrote is complete in the pipes now; read it without waiting for an
  /// end of stream that a grandchild holding the pipes might delay indefinitely.
  void drainRemaining() {
    while (output_.get() >= 0 && readSome(output_, result_.standardOutput)) {
    }
    while (error_.get() >= 0 && readSome(error_, result_.standardError)) {
    }
  }

  void reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    result_.status = exitStatus(status);
    reaped_ = true;
  }

  pid_t pid_;
  Descriptor output_;
  Descriptor error_;
  Descriptor exitFd_;
  Descriptor wake_;
  std::chrono::milliseconds grace_;
  ProcessResult result_;
  bool exited_ = false;
  bool reaped_ = false;
  bool terminating_ = false;
  bool killed_ = false;
  Clock::time_point killAt_;
};

}  // namespace

ProcessResult SystemProcessRunner::run(const fs::path& executable, const std::vector<std::string>& arguments,
                                       const ProcessEnvironment& environment, std::stop_token stop) {
  throwIfCancelled(stop);
  checkPassable(arguments, environment);
  Pipe output = makePipe();
  Pipe error = makePipe();
  pid_t pid = spawn(executable, arguments, environment, output.write.get(), error.write.get());
  // The parent's copies of the write ends must go, or the pipes never report their end.
  output.write.reset();
  error.write.reset();
  RunningChild child(pid, output, error, terminationGrace_);
  return child.collect(stop);
}

}  // namespace zephalt

#include "ZephaltUI/Main/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PosixFile.h"

namespace zephalt {

namespace fs = std::filesystem;

namespace {

/// The one message a later launch sends.
constexpr char showRequest[] = "show\n";

/// FNV-1a over the folder's path: a name that is the same for every build and process.
std::uint64_t folderHash(const fs::path& folder) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char byte : folder.native()) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

/// Why the lock file at `file` could not be used, `error` being the failed call's errno: what is
/// in its place when that is the cause, else the system's text.
std::string lockProblem(const fs::path& file, int error) {
  std::string reason = std::strerror(error);
  if (struct stat status{}; ::lstat(file.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode))
      reason = "a folder is in its place";
    else if (S_ISLNK(status.st_mode))
      reason = "a link is in its place";
    else if (!S_ISREG(status.st_mode))
      reason = "something that is not a file is in its place";
  }
  return "Zephalt can't use its lock file " + file.string() + ": " + reason +
         ". The lock keeps a second copy of Zephalt from working on the same files, so Zephalt won't start "
         "without it. Remove or repair that file, then open Zephalt again.";
}

/// The lock file at `file`, opened (made when missing) for locking; not open when that fails,
/// with errno saying why. Only a regular file of its own: a link is not followed, and a named
/// pipe in its place neither holds the start up (O_NONBLOCK) nor passes (EINVAL).
FileDescriptor openLockFile(const fs::path& file) {
  FileDescriptor lock(::open(file.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0600));
  struct stat status {};
  if (lock.isOpen() && ::fstat(lock.get(), &status) == 0 && !S_ISREG(status.st_mode)) {
    lock = FileDescriptor();
    errno = EINVAL;
  }
  return lock;
}

fs::path normalFolder(const fs::path& folder) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(folder, error);
  return error || resolved.empty() ? folder.lexically_normal() : resolved;
}

}  // namespace

/// The lock a running instance holds, and the means to take it again once its file is gone.
class SingleInstance::HeldLock {
 public:
  HeldLock(fs::path file, FileDescriptor lock) : file_(std::move(file)), lock_(std::move(lock)) {}

  /// When the file this lock is on is no longer at the lock's path (removed with the store
  /// folder), locks a new file there. Closing the old one frees a lock nobody can reach any more.
  void takeAgainIfGone() {
    std::lock_guard guard(mutex_);
    struct stat held {
    }, there{};
    if (::fstat(lock_.get(), &held) != 0) return;
    if (::lstat(file_.c_str(), &there) == 0 && there.st_dev == held.st_dev && there.st_ino == held.st_ino) return;
    FileDescriptor fresh = openLockFile(file_);
    if (!fresh.isOpen() || ::flock(fresh.get(), LOCK_EX | LOCK_NB) != 0) {
      ActivityLog::shared().write("single instance: could not take the lock " + file_.string() +
                                  " again: " + std::strerror(errno));
      return;
    }
    lock_ = std::move(fresh);
  }

 private:
  std::mutex mutex_;
  const fs::path file_;
  FileDescriptor lock_;
};

fs::path SingleInstance::lockFile(const fs::path& folder) { return folder / "zephalt.lock"; }

QString SingleInstance::socketPath(const fs::path& folder) {
  const fs::path normal = normalFolder(folder);
  const QString name = QStringLiteral("zephalt-%1.socket").arg(folderHash(normal), 16, 16, QLatin1Char('0'));
  // Never inside the store folder while there is another place: a store folder removed while
  // the app runs would take the socket with it, and a later launch would find no one to ask.
  const fs::path base = userRuntimeFolder().value_or(normal);
  return QString::fromStdString((base / name.toStdString()).string());
}

SingleInstance::SingleInstance(const fs::path& folder, std::chrono::milliseconds handOverWait, QObject* parent)
    : QObject(parent) {
  // A running instance answers whatever became of its lock file (removed with the store folder).
  if (requestShow(folder, std::chrono::milliseconds(0))) {
    outcome_ = Outcome::handedOver;
    return;
  }
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path file = lockFile(folder);
  FileDescriptor lock = openLockFile(file);
  if (!lock.isOpen()) {
    outcome_ = Outcome::refused;
    problem_ = lockProblem(file, errno);
    return;
  }
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error != EWOULDBLOCK) {
      outcome_ = Outcome::refused;
      problem_ = lockProblem(file, error);
      return;
    }
    outcome_ = Outcome::handedOver;
    requestShow(folder, handOverWait);
    return;
  }
  lock_ = std::make_shared<HeldLock>(file, std::move(lock));
  outcome_ = Outcome::first;
  listen(folder);
}

std::function<void()> SingleInstance::lockKeeper() const {
  if (!lock_) return [] {};
  return [lock = lock_] { lock->takeAgainIfGone(); };
}

SingleInstance::~SingleInstance() {
  if (server_ != nullptr) server_->close();  // removes the socket file while the lock is still held
}

void SingleInstance::listen(const fs::path& folder) {
  const QString path = socketPath(folder);
  // Holding the lock, whatever socket is there was left by a dead instance.
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
  if (!server_->listen(path)) {
    delete server_;
    server_ = nullptr;
  }
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Only the first line counts and only the show request is understood; a peer that sends
      // more is cut off.
      if (!socket->canReadLine() && socket->bytesAvailable() < 64) return;
      const QByteArray line = socket->readLine(64);
      if (line == showRequest) {
        socket->write("ok\n");
        socket->flush();
        emit showRequested();
      }
      socket->disconnectFromServer();
    });
  }
}

bool SingleInstance::requestShow(const fs::path& folder, std::chrono::milliseconds wait) {
  const QString path = socketPath(folder);
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(500)) {
      socket.write(showRequest);
      socket.flush();
      return socket.waitForReadyRead(2000) && socket.readLine(8) == "ok\n";
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    // The holder may still be starting its listener.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace zephalt

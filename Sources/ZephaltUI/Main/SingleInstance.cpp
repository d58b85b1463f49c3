#include "ZephaltUI/Main/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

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

fs::path normalFolder(const fs::path& folder) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(folder, error);
  return error || resolved.empty() ? folder.lexically_normal() : resolved;
}

}  // namespace

fs::path SingleInstance::lockFile(const fs::path& folder) { return folder / "zephalt.lock"; }

QString SingleInstance::socketPath(const fs::path& folder) {
  const fs::path normal = normalFolder(folder);
  const QString name = QStringLiteral("zephalt-%1.socket").arg(folderHash(normal), 16, 16, QLatin1Char('0'));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const fs::path base = runtime != nullptr && runtime[0] == '/' ? fs::path(runtime) : normal;
  return QString::fromStdString((base / name.toStdString()).string());
}

SingleInstance::SingleInstance(const fs::path& folder, std::chrono::milliseconds handOverWait, QObject* parent)
    : QObject(parent) {
  std::error_code error;
  fs::create_directories(folder, error);
  const fs::path file = lockFile(folder);
  // O_NONBLOCK: a named pipe in its place does not hold the start up; the check below refuses it.
  lock_ = FileDescriptor(::open(file.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0600));
  struct stat status {};
  if (lock_.isOpen() && ::fstat(lock_.get(), &status) == 0 && !S_ISREG(status.st_mode)) {
    lock_ = FileDescriptor();
    errno = EINVAL;
  }
  if (!lock_.isOpen()) {
    outcome_ = Outcome::refused;
    problem_ = lockProblem(file, errno);
    return;
  }
  if (::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    lock_ = FileDescriptor();
    if (error != EWOULDBLOCK) {
      outcome_ = Outcome::refused;
      problem_ = lockProblem(file, error);
      return;
    }
    outcome_ = Outcome::handedOver;
    requestShow(folder, handOverWait);
    return;
  }
  outcome_ = Outcome::first;
  listen(folder);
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
  do {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(500)) {
      socket.write(showRequest);
      socket.flush();
      if (socket.waitForReadyRead(2000) && socket.readLine(8) == "ok\n") return true;
      return false;
    }
    // The holder may still be starting its listener.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace zephalt

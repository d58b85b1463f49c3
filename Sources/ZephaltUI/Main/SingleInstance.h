#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "ZephaltCore/PosixFile.h"

class QLocalServer;

namespace zephalt {

/// One running application per store folder. The first process takes an exclusive lock on
/// "zephalt.lock" in the folder (an advisory `flock`, which the kernel drops when its holder dies,
/// so a crashed instance's lock is simply taken over) and listens on a local socket; a later
/// process finds the lock taken, asks the first one over that socket to show its window, and
/// steps aside. So one upload queue never runs twice over one "upload-queue.json".
///
/// The socket lives in `$XDG_RUNTIME_DIR` (private to the user) when that is set, else in the store
/// folder itself, and is named after the folder, so instances of different folders never meet.
/// It is reachable by the user only, and the only message understood is a show request.
///
/// The guard fails closed: when the lock file cannot be opened or locked for any reason but
/// another running instance (it is a folder or a link, it is read-only, the folder cannot be
/// made), the outcome is `refused` and the process must not go on.
///
/// Made and used on the GUI thread; `showRequested` comes from its event loop.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  /// What `claim` found.
  enum class Outcome {
    first,       ///< this process holds the lock and listens for show requests
    handedOver,  ///< another process holds the lock; it was asked to show its window
    refused,     ///< the lock could not be taken for another reason: `problem()` says why
  };

  /// The lock file of `folder`.
  static std::filesystem::path lockFile(const std::filesystem::path& folder);
  /// The full path of `folder`'s socket.
  static QString socketPath(const std::filesystem::path& folder);

  /// Takes the lock of `folder` (creating the folder when missing). When another process holds
  /// it, sends that process a show request, trying for up to `handOverWait` while it may still be
  /// starting its listener, and reports `handedOver` whether or not it answered.
  explicit SingleInstance(const std::filesystem::path& folder,
                          std::chrono::milliseconds handOverWait = std::chrono::seconds(3), QObject* parent = nullptr);
  /// Stops listening and releases the lock.
  ~SingleInstance() override;

  Outcome outcome() const { return outcome_; }

  /// With `refused`, a message for the user naming the lock file and what is wrong with it; else
  /// empty.
  const std::string& problem() const { return problem_; }

  /// Asks the instance holding `folder`'s lock to show its window; true when it took the request.
  static bool requestShow(const std::filesystem::path& folder, std::chrono::milliseconds wait);

 signals:
  /// Another launch asked this instance to show its window.
  void showRequested();

 private:
  void listen(const std::filesystem::path& folder);
  void accept();

  Outcome outcome_ = Outcome::refused;
  std::string problem_;
  FileDescriptor lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace zephalt

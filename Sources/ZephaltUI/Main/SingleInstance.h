#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>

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
/// Made and used on the GUI thread; `showRequested` comes from its event loop.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  /// What `claim` found.
  enum class Outcome {
    first,       ///< this process holds the lock and listens for show requests
    handedOver,  ///< another process holds the lock; it was asked to show its window
    unguarded,   ///< the lock file could not be made: the process runs without the guard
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

  /// Asks the instance holding `folder`'s lock to show its window; true when it took the request.
  static bool requestShow(const std::filesystem::path& folder, std::chrono::milliseconds wait);

 signals:
  /// Another launch asked this instance to show its window.
  void showRequested();

 private:
  void listen(const std::filesystem::path& folder);
  void accept();

  Outcome outcome_ = Outcome::unguarded;
  FileDescriptor lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace zephalt

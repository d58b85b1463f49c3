#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace zephalt {

/// One running application per store folder. The first process takes an exclusive lock on
/// "zephalt.lock" in the folder (an advisory `flock`, which the kernel drops when its holder dies,
/// so a crashed instance's lock is simply taken over) and listens on a local socket; a later
/// process asks whoever answers on that socket to show its window and steps aside, and when none
/// answers, finds the lock taken and steps aside all the same. So one upload queue never runs
/// twice over one "upload-queue.json", also when the lock file went with a removed store folder:
/// the running copy still answers, and takes its lock again when the folder is made again
/// (`lockKeeper`).
///
/// The socket lives in this user's private runtime folder (`userRuntimeFolder`: $XDG_RUNTIME_DIR,
/// else a folder of the user's own in the temporary folder), or in the store folder itself when
/// there is none, and is named after the folder, so instances of different folders never meet.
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

  /// Asks a running instance of `folder` to show its window, and reports `handedOver` when one
  /// answers. Else takes the lock of `folder` (creating the folder when missing); when another
  /// process holds it, sends that process a show request, trying for up to `handOverWait` while
  /// it may still be starting its listener, and reports `handedOver` whether or not it answered.
  explicit SingleInstance(const std::filesystem::path& folder,
                          std::chrono::milliseconds handOverWait = std::chrono::seconds(3), QObject* parent = nullptr);
  /// Stops listening and releases the lock.
  ~SingleInstance() override;

  Outcome outcome() const { return outcome_; }

  /// With `refused`, a message for the user naming the lock file and what is wrong with it; else
  /// empty.
  const std::string& problem() const { return problem_; }

  /// Asks the instance holding `folder`'s lock to show its window; true when it took the request.
  /// Tries to reach it until `wait` has passed (once when zero).
  static bool requestShow(const std::filesystem::path& folder, std::chrono::milliseconds wait);

  /// With `first`: a function that takes the lock again when its file is gone (removed with the
  /// store folder and the folder made again), so that a later launch finds it held; for the local
  /// store to run when it makes its folder again. Callable from any thread, also after this
  /// object is gone; does nothing without the lock.
  std::function<void()> lockKeeper() const;

 signals:
  /// Another launch asked this instance to show its window.
  void showRequested();

 private:
  void listen(const std::filesystem::path& folder);
  void accept();

  class HeldLock;

  Outcome outcome_ = Outcome::refused;
  std::string problem_;
  /// The lock this process holds; shared with `lockKeeper`'s functions.
  std::shared_ptr<HeldLock> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace zephalt

#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zephalt {

class LocalStore;

/// Turns SIGTERM, SIGINT and SIGHUP into a request to leave the event loop, so a system shutdown,
/// a Ctrl+C in a terminal or a closed terminal quits the way the menu does. The signal handler only writes one byte to a
/// pipe; the GUI thread reads it and emits `requested`. One instance per process, made on the GUI
/// thread; destroying it puts the default handlers back.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;

 signals:
  /// A quit signal arrived.
  void requested();

 private:
  void drain();

  QSocketNotifier* notifier_ = nullptr;
};

/// The last steps of quitting, after the event loop has ended: asks every worker (Worker.h) to
/// stop, waits up to `timeout` for all of them to return, and then runs `tearDown` (destroying the
/// windows and models) and returns true. When a worker is still running after `timeout`, returns
/// false without tearing anything down: the models stay alive under it, and the caller ends the
/// process at once (`std::quick_exit`, which `StoreWritesOnExit` makes finish the store's writes
/// first). The local store writes in the background: tearing down the last owner of the store
/// finishes its writes, and files are written atomically, so each is left with its old or its new
/// content either way. Call on the GUI thread.
bool finishQuitting(const std::function<void()>& tearDown, std::chrono::milliseconds timeout = std::chrono::seconds(5));

/// While it lives, the ways out of the process that skip destroying the models finish the
/// store's writes first (`LocalStore::finishWrites`): `exit()`, which Qt calls when the
/// connection to the display breaks, and `std::quick_exit`, which ends the process when a worker
/// does not stop in time. Holds the store until it goes. One at a time; make it on the GUI
/// thread after the store.
class StoreWritesOnExit {
 public:
  explicit StoreWritesOnExit(std::shared_ptr<const LocalStore> store);
  ~StoreWritesOnExit();

  StoreWritesOnExit(const StoreWritesOnExit&) = delete;
  StoreWritesOnExit& operator=(const StoreWritesOnExit&) = delete;

 private:
  std::shared_ptr<const LocalStore> store_;
};

}  // namespace zephalt

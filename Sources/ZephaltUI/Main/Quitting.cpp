#include "ZephaltUI/Main/Quitting.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Worker.h"

namespace zephalt {

namespace {

/// The pipe the handler writes to; -1 while no `QuitSignals` exists. Read and written by the
/// handler, so a plain `volatile sig_atomic_t`-sized int.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

/// The store whose writes an `exit()` or `std::quick_exit` finishes; null when none.
std::atomic<const LocalStore*> storeToFinish = nullptr;

void finishStoreWrites() {
  if (const LocalStore* store = storeToFinish.load()) store->finishWrites();
}

void onQuitSignal(int) {
  const int fd = writeEnd;
  if (fd < 0) return;
  const int saved = errno;
  const char byte = 'q';
  [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);  // a full pipe already holds a request
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readEnd = ends[0];
  writeEnd = ends[1];
  notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
  struct sigaction action = {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : quitSignals) ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals() {
  if (notifier_ == nullptr) return;
  for (const int signal : quitSignals) std::signal(signal, SIG_DFL);
  const int fd = writeEnd;
  writeEnd = -1;
  delete notifier_;
  ::close(fd);
  ::close(readEnd);
  readEnd = -1;
}

void QuitSignals::drain() {
  char buffer[64];
  bool any = false;
  while (::read(readEnd, buffer, sizeof buffer) > 0) any = true;
  if (any) emit requested();
}

bool finishQuitting(const std::function<void()>& tearDown, std::chrono::milliseconds timeout) {
  stopAllWorkers();
  if (!waitForAllWorkers(timeout)) return false;
  tearDown();
  return true;
}

StoreWritesOnExit::StoreWritesOnExit(std::shared_ptr<const LocalStore> store) : store_(std::move(store)) {
  // Registered once per process, after the store and the activity log it writes to exist, so
  // `exit()` runs the handler before it destroys them.
  static const bool registered = [] {
    std::atexit(finishStoreWrites);
    std::at_quick_exit(finishStoreWrites);
    return true;
  }();
  (void)registered;
  storeToFinish = store_.get();
}

StoreWritesOnExit::~StoreWritesOnExit() { storeToFinish = nullptr; }

}  // namespace zephalt

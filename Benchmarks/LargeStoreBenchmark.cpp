// How long the GUI thread is held up with a large store: catalogs of 200,000 files stored one
// object per file and of N files in bundles (200,000 or 1,000,000), and a queued upload of N
// files, on Qt's offscreen platform. Every event the application dispatches is timed (a
// QApplication whose `notify` notes the time of each outermost dispatch), so "the longest GUI
// pass" of an action is the longest single stretch the event loop was away: the click itself,
// and every posted call, timer, paint and completion that follows until the action is done and
// the loop has been idle a while. Run: Benchmarks/large_store.sh.
//
//   LargeStoreBenchmark prepare DIR N    writes the store: "archives" with the two catalogs,
//                                        "upload-queue.json" with the paused upload of N files,
//                                        "settings.json" with setup complete
//   LargeStoreBenchmark decode DIR       the bare decode: reads and decodes every catalog file of
//                                        DIR with the codec alone (milliseconds, peak memory)
//   LargeStoreBenchmark start DIR        start-up as main.cpp does it over DIR (the real storage
//                                        service, which is never called: the queued upload is
//                                        paused): milliseconds from the start of `main` to the end
//                                        of the window's first paint, then the longest GUI pass in
//                                        the 3 s after it, and the peak memory
//   LargeStoreBenchmark actions DIR R    the window over DIR with a scripted storage service, and
//                                        R rounds of every action: Resume (the upload starts),
//                                        progress reports, Pause, the upload finishing, Start
//                                        upload, the Settings page, the delete sheet, the Costs
//                                        page, the Archives page, Find space "Free", and the big
//                                        archive's removal sheet (opening it and its count of the
//                                        files still on disk) and "Move to Trash"; beside a plain
//                                        `cp` of the queue file and of the big catalog
//
// The upload that runs is the big catalog's folder uploaded again (same id, same files), so its
// finish rewrites that catalog and the store keeps its two catalogs round after round. Before
// each removal the big catalog's files are written into its folder as it has them (sparse, so a
// million take no room), and the Trash they go to is emptied: the desktop's Trash of a home
// folder inside DIR.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FirstPaint.h"
#include "MemoryProbe.h"
#include "ZephaltCore/ActivityLog.h"
#include "ZephaltCore/BundlePlanner.h"
#include "ZephaltCore/CatalogCodec.h"
#include "ZephaltCore/Files.h"
#include "ZephaltCore/PriceTable.h"
#include "ZephaltServices/StorageServiceFactory.h"
#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Brand/PlainButton.h"
#include "ZephaltUI/Brand/StatusBadge.h"
#include "ZephaltUI/Fakes/SilentNotifier.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Main/AppScene.h"
#include "ZephaltUI/Main/ArchiveDetailView.h"
#include "ZephaltUI/Main/ArchiveListView.h"
#include "ZephaltUI/Main/MainView.h"
#include "ZephaltUI/Main/Quitting.h"
#include "ZephaltUI/Main/RemoveSheet.h"
#include "ZephaltUI/Services/RecordBuilder.h"
#include "ZephaltUI/Settings/DeleteSheet.h"
#include "ZephaltUI/Settings/SettingsView.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Store/StoreJson.h"
#include "ZephaltUI/SystemAmazonPhotosHelper.h"
#include "ZephaltUI/SystemNotifier.h"
#include "ZephaltUI/Upload/UploadQueue.h"
#include "ZephaltUI/Upload/UploadRowView.h"
#include "ZephaltUI/Worker.h"

namespace fs = std::filesystem;
using namespace zephalt;
using bench::Clock;
using bench::msSince;

namespace {

constexpr int projectFiles = 200'000;
constexpr const char* libraryID = "20230415-101500-photos";
constexpr const char* projectID = "20220910-084500-projects";
/// Reports of a one-by-one upload of small files to the local S3 peer: about 135 a second.
constexpr auto reportInterval = std::chrono::microseconds(1'000'000 / 135);
constexpr int reportsPerRound = 810;  // six seconds of them

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// MARK: The store

/// `count` files as a photo library holds them, in path order, the same for every call.
std::vector<ScannedFile> libraryFiles(int count, const char* pattern, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<ScannedFile> files;
  files.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char path[96];
    std::snprintf(path, sizeof path, pattern, i / 100'000, i / 100, i);
    const auto size = static_cast<std::int64_t>(random() % 8'000'000);
    const Date modified{
        std::chrono::milliseconds{1'600'000'000'000 + static_cast<std::int64_t>(random() % 1'000'000'000)}};
    files.push_back({path, size, modified, false});
  }
  return files;
}

fs::path libraryRoot(const fs::path& dir) { return dir / "sources" / "Photo library"; }

/// The home folder of the actions, whose Trash the removal fills.
fs::path homeFolder(const fs::path& dir) { return dir / "home"; }

/// Writes `files` below `root` as sparse files of their sizes and modification times, making
/// their folders as needed.
void placeFiles(const fs::path& root, const std::vector<ScannedFile>& files) {
  fs::path made;
  for (const ScannedFile& file : files) {
    const fs::path path = root / file.relativePath;
    if (path.parent_path() != made) {
      made = path.parent_path();
      fs::create_directories(made);
    }
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(file.modified.time_since_epoch()).count();
    const timespec times[2] = {{since / 1'000'000'000, since % 1'000'000'000},
                               {since / 1'000'000'000, since % 1'000'000'000}};
    if (handle < 0 || ::ftruncate(handle, file.size) != 0 || ::futimens(handle, times) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
    ::close(handle);
  }
}

/// The upload of the photo library's folder: N files in bundles, paused by the user.
QueuedUpload libraryUpload(const fs::path& dir, int count) {
  auto files = libraryFiles(count, "Library %03d/Album %04d/IMG_%07d.HEIC", 7);
  auto plan = planArchive(files, PlanMode::smartBundling, standardSmallFileCutoff, standardMaxBundleBytes,
                          standardMaxFilesPerBundle);
  QueuedUpload upload{.archiveID = libraryID,
                      .name = "Photo library",
                      .rootPath = libraryRoot(dir).string(),
                      .files = std::move(files),
                      .plan = std::move(plan),
                      .createdAt = Date{std::chrono::milliseconds{1'681'553'700'000}}};
  upload.state = QueuedUpload::State::paused();
  upload.copiedPhotos.emplace();
  return upload;
}

/// The catalog an upload of `upload` (its files planned `mode`) gives.
ArchiveRecord catalogOf(const QueuedUpload& upload, PlanMode mode) {
  UploadJob job = upload.job({}, {});
  if (mode != PlanMode::smartBundling)
    job.plan =
        planArchive(job.scan.files, mode, standardSmallFileCutoff, standardMaxBundleBytes, standardMaxFilesPerBundle);
  return makeRecord(job, upload.createdAt, upload.createdAt + std::chrono::hours(30));
}

void writeCatalog(const fs::path& dir, const ArchiveRecord& record) {
  writeFileAtomically(dir / "archives" / (record.id + ".json"), CatalogCodec::encode(record));
}

int prepare(const fs::path& dir, int count) {
  fs::remove_all(dir);
  fs::create_directories(dir / "archives");
  fs::create_directories(libraryRoot(dir));
  fs::create_directories(homeFolder(dir));
  AppSettings settings;
  settings.setupComplete = true;
  settings.bucket = "zephalt-123456789012-bench01";
  writeFileAtomically(dir / "settings.json", encodeSettings(settings));

  QueuedUpload projects{.archiveID = projectID,
                        .name = "Project tree",
                        .rootPath = (dir / "sources" / "Project tree").string(),
                        .files = libraryFiles(projectFiles, "src/module %03d/part %04d/file_%07d.c", 11),
                        .createdAt = Date{std::chrono::milliseconds{1'662'799'500'000}}};
  writeCatalog(dir, catalogOf(projects, PlanMode::individual));
  const QueuedUpload library = libraryUpload(dir, count);
  writeCatalog(dir, catalogOf(library, PlanMode::smartBundling));
  writeFileAtomically(dir / "upload-queue.json", encodeStoreJson(std::vector<QueuedUpload>{library}));
  std::printf("store of %d files: catalogs %.0f MB + %.0f MB, queue %.0f MB\n", count,
              static_cast<double>(fs::file_size(dir / "archives" / (std::string(projectID) + ".json"))) / 1e6,
              static_cast<double>(fs::file_size(dir / "archives" / (std::string(libraryID) + ".json"))) / 1e6,
              static_cast<double>(fs::file_size(dir / "upload-queue.json")) / 1e6);
  return 0;
}

// MARK: Timing the GUI thread

/// Every outermost event dispatch of the GUI thread, timed while recording.
class PassLog {
 public:
  void begin() {
    recording_ = true;
    longest_ = busy_ = 0;
    count_ = 0;
    lastEnd_ = Clock::now();
  }
  void end() { recording_ = false; }
  void add(Clock::time_point start, Clock::time_point end) {
    lastEnd_ = end;
    if (!recording_) return;
    const double taken = ms(end - start);
    longest_ = std::max(longest_, taken);
    busy_ += taken;
    ++count_;
  }
  double longestMs() const { return longest_; }
  double busyMs() const { return busy_; }
  Clock::time_point lastEnd() const { return lastEnd_; }

 private:
  bool recording_ = false;
  double longest_ = 0;
  double busy_ = 0;
  int count_ = 0;
  Clock::time_point lastEnd_ = Clock::now();
};

class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  PassLog& log() { return log_; }
  /// Events for `object` are not passes of the application (the benchmark's own poll).
  void ignore(QObject* object) { ignored_ = object; }

  /// Runs `work` as one pass, as if one event had run it.
  void pass(const std::function<void()>& work) {
    const auto start = Clock::now();
    ++depth_;
    work();
    --depth_;
    log_.add(start, Clock::now());
  }

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0 || receiver == ignored_) return QApplication::notify(receiver, event);
    const auto start = Clock::now();
    ++depth_;
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    log_.add(start, Clock::now());
    return handled;
  }

 private:
  PassLog log_;
  int depth_ = 0;
  QObject* ignored_ = nullptr;
};

TimedApplication& timedApp() { return *static_cast<TimedApplication*>(QCoreApplication::instance()); }

/// Runs the event loop until `done` holds and the loop has been idle for 300 ms (or 2 s have
/// passed since `done` first held: an animation may never let it idle), at most 10 minutes.
/// Returns when `done` first held.
Clock::time_point settle(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  timedApp().ignore(&poll);
  const auto deadline = Clock::now() + std::chrono::minutes(10);
  std::optional<Clock::time_point> doneAt;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const auto now = Clock::now();
    if (!doneAt && done()) doneAt = now;
    const bool idle = now - timedApp().log().lastEnd() > std::chrono::milliseconds(300);
    if ((doneAt && (idle || now - *doneAt > std::chrono::seconds(2))) || now > deadline) loop.quit();
  });
  poll.start();
  loop.exec();
  timedApp().ignore(nullptr);
  if (!doneAt) std::fprintf(stderr, "an action did not finish within 10 minutes\n");
  return doneAt.value_or(Clock::now());
}

struct Pass {
  double longestMs = 0;
  double busyMs = 0;
  double totalMs = 0;  ///< from the click until `done` first held
};

/// `act` as one pass (the click), then everything it leads to until `done` and idle.
Pass measure(const std::function<void()>& act, const std::function<bool()>& done) {
  timedApp().log().begin();
  const auto start = Clock::now();
  timedApp().pass(act);
  const auto doneAt = settle(done);
  timedApp().log().end();
  return {timedApp().log().longestMs(), timedApp().log().busyMs(), ms(doneAt - start)};
}

// MARK: A scripted upload

/// The storage service of the actions: an upload reports when told (at the rate of small files
/// going to the local S3 peer) and returns the catalog `makeRecord` gives when told to finish.
class ScriptedService final : public StorageService {
 public:
  void signIn(std::stop_token) override {}
  SetupInfoUI runSetup(const std::string&, const SetupProgress&, std::stop_token) override { return {}; }
  void requestRestore(const std::vector<std::string>&, RestoreTierUI, int, std::stop_token) override {}
  std::map<std::string, RestoreStatusUI> restoreStatus(const std::vector<std::string>&, std::stop_token) override {
    return {};
  }
  void download(const std::vector<std::string>&, const ArchiveRecord&, const fs::path&, std::stop_token) override {}
  void deleteArchive(const ArchiveRecord&, std::stop_token) override {}
  void updateBudget(const Decimal&, std::stop_token) override {}
  void reconnect(std::stop_token) override {}

  ArchiveRecord upload(const UploadJob& job, const UploadProgressCallback& progress, std::stop_token stop) override {
    std::int64_t total = 0;
    for (const auto& file : job.scan.files) total += file.size;
    std::unique_lock lock(mutex_);
    ++started_;
    for (;;) {
      changed_.wait(lock, stop, [&] { return reportsWanted_ > 0 || finish_; });
      if (stop.stop_requested()) throw OperationCancelled();
      if (finish_) break;
      const int reports = std::exchange(reportsWanted_, 0);
      lock.unlock();
      auto next = Clock::now();
      for (int i = 0; i < reports && !stop.stop_requested(); ++i) {
        std::this_thread::sleep_until(next);
        next += reportInterval;
        const std::int64_t done = total / 1'000'000 * (++sent_ % 1'000'000);
        const UploadProgressUI report{done, total, "archives/bundle"};
        lastFraction_ = report.fraction();
        lastReportAt_ = Clock::now();
        progress(report);
      }
      lock.lock();
      ++reportRounds_;
    }
    finish_ = false;
    lock.unlock();
    return makeRecord(job, job.createdAt, currentDate());
  }

  int started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  void sendReports(int count) {
    std::lock_guard lock(mutex_);
    reportsWanted_ = count;
    changed_.notify_all();
  }
  int reportRounds() const {
    std::lock_guard lock(mutex_);
    return reportRounds_;
  }
  void finish() {
    std::lock_guard lock(mutex_);
    finish_ = true;
    changed_.notify_all();
  }
  double lastFraction() const { return lastFraction_; }
  Clock::time_point lastReportAt() const { return lastReportAt_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  int started_ = 0;
  int reportsWanted_ = 0;
  int reportRounds_ = 0;
  bool finish_ = false;
  std::int64_t sent_ = 0;
  std::atomic<double> lastFraction_ = 0;
  std::atomic<Clock::time_point> lastReportAt_ = Clock::now();
};

// MARK: Modes

int decode(const fs::path& dir) {
  std::vector<ArchiveRecord> records;
  const double taken = bench::secondsFor([&] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir / "archives")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) records.push_back(CatalogCodec::decode(readFileContents(file)));
  });
  std::size_t count = 0;
  for (const auto& record : records) count += record.files.size();
  std::printf("%.1f %.1f %zu\n", taken * 1000, static_cast<double>(bench::statusBytes("VmHWM")) / 1e6, count);
  return 0;
}

/// main.cpp's start-up over `dir`, without the one-instance guard.
int start(int argc, char** argv, const fs::path& dir, Clock::time_point begun) {
  TimedApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zephalt"));
  QApplication::setQuitOnLastWindowClosed(false);
  ActivityLog::shared().setFile(dir / "logs" / "activity.log");
  ActivityLog::shared().write("Zephalt ? started");
  auto store = std::make_shared<LocalStore>(dir);
  std::shared_ptr<StorageService> service = makeRealStorageService(dir);
  auto amazon = std::make_shared<SystemAmazonPhotosHelper>(dir / "Zephalt for Amazon Photos");
  auto notifier = std::make_shared<SystemNotifier>();
  auto app = std::make_unique<AppModel>(store, service, amazon, PriceTable::usEast1(), notifier);
  auto scene = std::make_unique<AppScene>(*app, false);
  bench::FirstPaint paint(scene->window(), begun, false);
  scene->showWindow();
  settle([&] { return paint.milliseconds() >= 0; });
  timedApp().log().begin();
  QTimer::singleShot(3000, &application, &QCoreApplication::quit);
  QApplication::exec();
  timedApp().log().end();
  std::printf("%.1f %.1f %.1f\n", paint.milliseconds(), timedApp().log().longestMs(),
              static_cast<double>(bench::statusBytes("VmHWM")) / 1e6);
  finishQuitting([&] {
    scene.reset();
    app.reset();
  });
  return 0;
}

/// Best and worst of the rounds of one action.
class Row {
 public:
  void add(double value) { values_.push_back(value); }
  std::string text() const {
    if (values_.empty()) return "-";
    const auto [least, most] = std::minmax_element(values_.begin(), values_.end());
    char line[64];
    std::snprintf(line, sizeof line, "%8.1f ms (worst %8.1f)", *least, *most);
    return line;
  }

 private:
  std::vector<double> values_;
};

class Actions {
 public:
  Actions(const fs::path& dir, int count)
      : dir_(dir),
        service_(std::make_shared<ScriptedService>()),
        upload_(libraryUpload(dir, count)),
        store_(std::make_shared<LocalStore>(dir)),
        app_(store_, service_, std::make_shared<SystemAmazonPhotosHelper>(dir / "Zephalt for Amazon Photos"),
             PriceTable::usEast1(), std::make_shared<SilentNotifier>()) {
    FindSpaceEnvironment environment = FindSpaceEnvironment::system(homeFolder(dir));
    // The folder to free holds the catalog's first 1,000 files as they are stored; the Trash
    // takes them without moving anything.
    ScanResult folder{.root = libraryRoot(dir)};
    folder.files.assign(upload_.files.begin(),
                        upload_.files.begin() + std::min<std::size_t>(1000, upload_.files.size()));
    environment.scanFolder = [folder](const fs::path&, std::stop_token) { return folder; };
    environment.trash = [](const fs::path&) {};
    app_.setFindSpaceEnvironment(std::move(environment));
    app_.findSpaceModel();
  }

  void run(int rounds) {
    AppScene scene(app_, false);
    scene_ = &scene;
    record(
        "open the window (launch saves the queue)", [&] { scene.showWindow(); }, [] { return true; });
    for (int round = 0; round < rounds; ++round) {
      uploadRound();
      pagesRound();
      removalRound();
      std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
    }
    for (const char* name :
         {"open the window (launch saves the queue)", "Resume (the upload starts)",
          "Start upload (confirm; the upload starts)", "Pause", "the upload finishes", "open the Settings page",
          "open the delete sheet", "open the Costs page", "open the Archives page", "Find space \"Free\"",
          "open the removal sheet and count", "Move to Trash (every file moves)", "progress: longest pass"})
      std::printf("  %-44s %s  peak %5.0f MB\n", name, rows_[name].text().c_str(),
                  static_cast<double>(peaks_[name]) / 1e6);
    std::printf("  %-44s %s\n", "progress: GUI time per report", rows_["per report"].text().c_str());
    std::printf("  %-44s %s\n", "progress: last report shown after", rows_["lag"].text().c_str());
    std::printf("  %-44s %s  (%s)\n", "removal sheet: until the count is in", rows_["count"].text().c_str(),
                countedText_.c_str());
    std::printf("  %-44s %s  (%s)\n", "Move to Trash: until the sheet closes", rows_["removal"].text().c_str(),
                removedText_.c_str());
    std::printf("  peak memory of the run: %.0f MB\n", static_cast<double>(peakBytes_) / 1e6);
    scene_ = nullptr;
  }

 private:
  /// Measures `act` as the row `name` (see `measure`) once the last action's work is all done:
  /// no worker running but the upload, every store write on disk. Notes the peak memory of the
  /// action, its background writes included.
  Pass record(const std::string& name, const std::function<void()>& act, const std::function<bool()>& done) {
    waitForQuiet();
    bench::resetPeak();
    const Pass pass = measure(act, done);
    rows_[name].add(pass.longestMs);
    waitForQuiet();
    const auto peak = bench::statusBytes("VmHWM");
    peaks_[name] = std::max(peaks_[name], peak);
    peakBytes_ = std::max(peakBytes_, peak);
    return pass;
  }

  void waitForQuiet() {
    while (runningWorkerCount() > (queue().isUploading() ? 1 : 0))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    store_->flush();
  }

  MainView& mainView() const { return *scene_->window().view(); }
  UploadQueue& queue() { return app_.queue(); }
  bool uploading() { return queue().isUploading() && service_->started() > startedBefore_; }

  UploadRowView& uploadRow() const {
    auto* list = qobject_cast<ArchiveListView*>(mainView().page());
    return *list->uploadRows().front();
  }

  void section(AppModel::Section section) {
    const auto row =
        std::find(AppModel::allSections.begin(), AppModel::allSections.end(), section) - AppModel::allSections.begin();
    mainView().sidebar()->setCurrentRow(static_cast<int>(row));
  }

  void uploadRound() {
    startedBefore_ = service_->started();
    record(
        "Resume (the upload starts)", [&] { uploadRow().resumeButton()->click(); }, [&] { return uploading(); });
    progress();
    record(
        "Pause", [&] { uploadRow().pauseButton()->click(); }, [&] { return !queue().isUploading(); });
    startedBefore_ = service_->started();
    record(
        "Resume (the upload starts)", [&] { uploadRow().resumeButton()->click(); }, [&] { return uploading(); });
    record(
        "the upload finishes", [&] { service_->finish(); },
        [&] { return queue().items().empty() && !queue().isUploading(); });
    QueuedUpload again = upload_;  // what the analysis hands over
    startedBefore_ = service_->started();
    record(
        "Start upload (confirm; the upload starts)", [&] { app_.startUpload(std::move(again)); },
        [&] { return uploading(); });
    record(
        "Pause", [&] { uploadRow().pauseButton()->click(); }, [&] { return !queue().isUploading(); });
  }

  /// Six seconds of reports with the upload's row on screen.
  void progress() {
    const int roundsBefore = service_->reportRounds();
    timedApp().log().begin();
    service_->sendReports(reportsPerRound);
    const auto shown = settle([&] {
      return service_->reportRounds() > roundsBefore && !queue().items().empty() &&
             queue().items().front().progress == service_->lastFraction();
    });
    timedApp().log().end();
    rows_["progress: longest pass"].add(timedApp().log().longestMs());
    rows_["per report"].add(timedApp().log().busyMs() / reportsPerRound);
    rows_["lag"].add(ms(shown - service_->lastReportAt()));
  }

  void pagesRound() {
    record(
        "open the Settings page", [&] { section(AppModel::Section::settings); }, [] { return true; });
    auto* settings = qobject_cast<SettingsView*>(mainView().page());
    QPushButton* deleteLibrary = nullptr;
    for (QPushButton* button : settings->deleteButtons())
      if (button->accessibleName().contains(QStringLiteral("Photo library"))) deleteLibrary = button;
    record(
        "open the delete sheet", [&] { deleteLibrary->click(); }, [&] { return settings->deleteSheet() != nullptr; });
    waitForQuiet();
    measure([&] { settings->deleteSheet()->reject(); }, [] { return true; });
    record(
        "open the Costs page", [&] { section(AppModel::Section::costs); }, [] { return true; });
    record(
        "open the Archives page", [&] { section(AppModel::Section::archives); }, [] { return true; });
    bool freed = false;
    const SpaceSuggestion suggestion{.path = libraryRoot(dir_).string(), .bytes = 1'000'000'000};
    record(
        "Find space \"Free\"",
        [&] { app_.findSpaceModel().freeSpace(suggestion, [&](std::int64_t) { freed = true; }); },
        [&] { return freed; });
  }

  /// Opens the big archive, opens its removal sheet (which checks every file on a worker) and, once
  /// the count is in, moves them all to the Trash, then goes back to the list. The files are
  /// written and the Trash emptied first.
  void removalRound() {
    fs::remove_all(homeFolder(dir_) / ".local" / "share" / "Trash");
    placeFiles(libraryRoot(dir_), upload_.files);
    section(AppModel::Section::archives);
    auto* list = qobject_cast<ArchiveListView*>(mainView().page());
    list->openArchive(libraryID);
    settle([&] { return list->detail() != nullptr; });
    ArchiveDetailView* detail = list->detail();
    const Pass open = record(
        "open the removal sheet and count", [&] { detail->removeButton()->click(); },
        [&] { return detail->removeSheet() != nullptr && !detail->removeSheet()->isChecking(); });
    rows_["count"].add(open.totalMs);
    countedText_ = detail->removeSheet()->summaryText().toStdString();
    const Pass move = record(
        "Move to Trash (every file moves)", [&] { detail->removeSheet()->moveButton()->click(); },
        [&] { return detail->removeSheet() == nullptr; });
    rows_["removal"].add(move.totalMs);
    removedText_ = detail->resultBadge()->text().toStdString();
    detail->backButton()->click();
    settle([&] { return list->detail() == nullptr; });
  }

  fs::path dir_;
  std::shared_ptr<ScriptedService> service_;
  QueuedUpload upload_;
  std::shared_ptr<LocalStore> store_;
  AppModel app_;
  AppScene* scene_ = nullptr;
  int startedBefore_ = 0;
  std::map<std::string, Row> rows_;
  std::map<std::string, std::int64_t> peaks_;
  std::int64_t peakBytes_ = 0;
  std::string countedText_;
  std::string removedText_;
};

int actions(int argc, char** argv, const fs::path& dir, int rounds) {
  // The removal's Trash is the one of this home folder, on the file system of the archived folder.
  setenv("HOME", homeFolder(dir).c_str(), 1);
  setenv("XDG_DATA_HOME", (homeFolder(dir) / ".local" / "share").c_str(), 1);
  TimedApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const auto queueFile = dir / "upload-queue.json";
  const auto catalogFile = dir / "archives" / (std::string(libraryID) + ".json");
  const auto copied = dir / "copied.json";
  const double cpQueue = bench::bestOfCommand("cp '" + queueFile.string() + "' '" + copied.string() + "'", 3);
  const double cpCatalog = bench::bestOfCommand("cp '" + catalogFile.string() + "' '" + copied.string() + "'", 3);
  fs::remove(copied);
  const auto count =
      static_cast<int>(decodeStoreJson<std::vector<QueuedUpload>>(readFileContents(queueFile)).front().files.size());
  std::printf("longest GUI pass per action, best of %d rounds, store of %d files:\n", rounds, count);
  std::printf("  peer: cp of the queue file (%.0f MB) %.1f ms; cp of the big catalog (%.0f MB) %.1f ms\n",
              static_cast<double>(fs::file_size(queueFile)) / 1e6, cpQueue * 1000,
              static_cast<double>(fs::file_size(catalogFile)) / 1e6, cpCatalog * 1000);
  {
    Actions actions(dir, count);
    actions.run(rounds);
  }
  waitForAllWorkers(std::chrono::minutes(1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const auto begun = Clock::now();
  const std::string mode = argc > 2 ? argv[1] : "";
  const fs::path dir = argc > 2 ? argv[2] : "";
  if (mode == "prepare" && argc > 3) return prepare(dir, std::atoi(argv[3]));
  if (mode == "decode") return decode(dir);
  if (mode == "start") return start(argc, argv, dir, begun);
  if (mode == "actions" && argc > 3) return actions(argc, argv, dir, std::atoi(argv[3]));
  std::fprintf(stderr, "usage: %s prepare DIR FILES | decode DIR | start DIR | actions DIR ROUNDS\n", argv[0]);
  return 2;
}

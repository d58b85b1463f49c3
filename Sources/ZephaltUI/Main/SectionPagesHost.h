#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ZephaltCore/Catalog.h"
#include "ZephaltCore/Date.h"
#include "ZephaltCore/PriceTable.h"

namespace zephalt {

class LocalStore;
class RestoresModel;
class StorageService;
class UploadQueue;

/// What the archive list and the archive detail page need from the application around them, and
/// nothing more: the shared services and models, the archive list with the drop message, the two
/// demo hooks, and the two calls the list makes. The application model implements it (it derives
/// from this class, which gives it its QObject); tests use a small stub over real models.
///
/// The four observable values each have a change signal, emitted by the implementation after the
/// value really changed (never for an equal value). Everything is called on the GUI thread; the
/// references returned live as long as the host.
class SectionPagesHost : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~SectionPagesHost() override = default;

  /// The application's local store.
  virtual std::shared_ptr<LocalStore> store() const = 0;
  /// The application's storage service: the real one, or the fake in demo mode.
  virtual std::shared_ptr<StorageService> service() const = 0;
  /// The price table in use.
  virtual const PriceTable& prices() const = 0;
  /// The application's clock: the current date, read afresh at every call. A page that makes a
  /// screen model reads it once at that moment.
  virtual Date now() const = 0;
  /// The application's one upload queue.
  virtual UploadQueue& queue() = 0;
  /// The application's one restore tracker, handed to every restore sheet.
  virtual RestoresModel& restores() = 0;

  /// The archives to list, newest `createdAt` first: those with no stored objects or with at least
  /// one object not deleted; shared read-only records (never null). Signalled by `archivesChanged`.
  virtual const std::vector<std::shared_ptr<const ArchiveRecord>>& archives() const = 0;
  /// The message shown above the archive list about the last drop; absent when there is none.
  /// Signalled by `dropMessageChanged`.
  virtual const std::optional<std::string>& dropMessage() const = 0;

  /// Demo mode only: an archive id the archive list opens once. The list takes it and sets it
  /// back to absent. Signalled by `demoOpenArchiveIDChanged`.
  virtual const std::optional<std::string>& demoOpenArchiveID() const = 0;
  virtual void setDemoOpenArchiveID(std::optional<std::string> id) = 0;
  /// Demo mode only: picked paths (as the detail page's selection holds them) for which the
  /// archive detail page opens a restore when it is shown; the page takes them and sets them back
  /// to absent. Signalled by `demoRestorePathsChanged`.
  virtual const std::optional<std::set<std::string>>& demoRestorePaths() const = 0;
  virtual void setDemoRestorePaths(std::optional<std::set<std::string>> paths) = 0;

  /// Takes the folders the drop zone accepted (never empty): refuses those already in the queue
  /// with a drop message and opens the analysis of the first of the others.
  virtual void analyze(const std::vector<std::filesystem::path>& folders) = 0;
  /// Clears the drop message; nothing else.
  virtual void dismissDropMessage() = 0;

 signals:
  void archivesChanged();
  void dropMessageChanged();
  void demoOpenArchiveIDChanged();
  void demoRestorePathsChanged();
};

}  // namespace zephalt

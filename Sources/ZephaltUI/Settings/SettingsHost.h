#pragma once

#include <memory>

namespace zephalt {

class AmazonPhotosHelper;
class LocalStore;
class StorageService;
class WizardModel;

/// What the settings page needs from the application around it: the shared store, storage service
/// and Amazon Photos probe (for the Amazon Photos wizard it opens), and a refresh of the
/// application's archive list after a sheet's work. The application model implements it; tests
/// use a small fake. Everything is called on the GUI thread.
class SettingsHost {
 public:
  virtual ~SettingsHost() = default;

  virtual std::shared_ptr<LocalStore> store() const = 0;
  virtual std::shared_ptr<StorageService> service() const = 0;
  virtual std::shared_ptr<AmazonPhotosHelper> amazon() const = 0;

  /// Reloads the application's archive list (and whatever else follows from the stored state).
  /// Called after the Amazon Photos wizard finished and after a delete sheet closed.
  virtual void refresh() = 0;

  /// A new Amazon-Photos-only wizard over `store()`, `service()` and `amazon()`, on its first
  /// page. The default makes a `WizardModel` in mode `amazonOnly`; a host may override it (demo
  /// mode, tests).
  virtual std::unique_ptr<WizardModel> makeAmazonWizard() const;
};

}  // namespace zephalt

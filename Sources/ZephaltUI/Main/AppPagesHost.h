#pragma once

#include "ZephaltUI/Main/SectionPagesHost.h"

namespace zephalt {

class AppModel;

/// The application model as the section pages see it: every member forwards to `AppModel`, and
/// its change signals are passed on one for one. Owned by the main window; GUI thread only.
class AppPagesHost : public SectionPagesHost {
  Q_OBJECT

 public:
  /// `app` must outlive this object.
  explicit AppPagesHost(AppModel& app, QObject* parent = nullptr);

  std::shared_ptr<LocalStore> store() const override;
  std::shared_ptr<StorageService> service() const override;
  const PriceTable& prices() const override;
  Date now() const override;
  UploadQueue& queue() override;
  RestoresModel& restores() override;
  const std::vector<std::shared_ptr<const ArchiveRecord>>& archives() const override;
  const std::optional<std::string>& dropMessage() const override;
  const std::optional<std::string>& demoOpenArchiveID() const override;
  void setDemoOpenArchiveID(std::optional<std::string> id) override;
  const std::optional<std::set<std::string>>& demoRestorePaths() const override;
  void setDemoRestorePaths(std::optional<std::set<std::string>> paths) override;
  void analyze(const std::vector<std::filesystem::path>& folders) override;
  void dismissDropMessage() override;

 private:
  AppModel& app_;
};

}  // namespace zephalt

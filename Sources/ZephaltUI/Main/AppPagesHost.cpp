/*
 * Shows the section pages the application model through the SectionPagesHost interface, passing
 * each call straight on to AppModel and keeping no state apart from the reference. The constructor
 * relays AppModel's change signals, so pages connected to the host hear about the app's changes.
 */
#include "ZephaltUI/Main/AppPagesHost.h"

#include "ZephaltUI/AppModel.h"

namespace zephalt {

AppPagesHost::AppPagesHost(AppModel& app, QObject* parent) : SectionPagesHost(parent), app_(app) {
  // A signal connected to a signal re-emits it as it is, so nothing needs writing for each relayed
  // change.
  connect(&app_, &AppModel::archivesChanged, this, &SectionPagesHost::archivesChanged);
  connect(&app_, &AppModel::dropMessageChanged, this, &SectionPagesHost::dropMessageChanged);
  connect(&app_, &AppModel::demoOpenArchiveIDChanged, this, &SectionPagesHost::demoOpenArchiveIDChanged);
  connect(&app_, &AppModel::demoRestorePathsChanged, this, &SectionPagesHost::demoRestorePathsChanged);
}

std::shared_ptr<LocalStore> AppPagesHost::store() const { return app_.store(); }
std::shared_ptr<StorageService> AppPagesHost::service() const { return app_.service(); }
const PriceTable& AppPagesHost::prices() const { return app_.prices(); }
// app_.now() returns a callable; calling it here gives a fresh Date on every call rather than a
// stored one.
Date AppPagesHost::now() const { return app_.now()(); }
UploadQueue& AppPagesHost::queue() { return app_.queue(); }
RestoresModel& AppPagesHost::restores() { return app_.restores(); }
const std::vector<std::shared_ptr<const ArchiveRecord>>& AppPagesHost::archives() const { return app_.archives(); }
const std::optional<std::string>& AppPagesHost::dropMessage() const { return app_.dropMessage(); }
const std::optional<std::string>& AppPagesHost::demoOpenArchiveID() const { return app_.demoOpenArchiveID(); }
// The value is moved straight to AppModel; any change signal AppModel emits in response reaches
// the pages through the relay set up in the constructor.
void AppPagesHost::setDemoOpenArchiveID(std::optional<std::string> id) { app_.setDemoOpenArchiveID(std::move(id)); }
const std::optional<std::set<std::string>>& AppPagesHost::demoRestorePaths() const { return app_.demoRestorePaths(); }
void AppPagesHost::setDemoRestorePaths(std::optional<std::set<std::string>> paths) {
  app_.setDemoRestorePaths(std::move(paths));
}
// The folder list is passed as it is; AppModel decides what analysing them involves.
void AppPagesHost::analyze(const std::vector<std::filesystem::path>& folders) { app_.analyze(folders); }
void AppPagesHost::dismissDropMessage() { app_.dismissDropMessage(); }

}  // namespace zephalt

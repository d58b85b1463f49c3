#include "ZephaltUI/Demo.h"

#include "ZephaltUI/AppModel.h"
#include "ZephaltUI/Demo/DemoStart.h"
#include "ZephaltUI/Fakes/FakeAmazonPhotosHelper.h"
#include "ZephaltUI/Fakes/FakeStorageService.h"
#include "ZephaltUI/Fakes/SilentNotifier.h"
#include "ZephaltUI/FindSpace/FindSpaceDemo.h"
#include "ZephaltUI/FindSpace/FindSpaceModel.h"
#include "ZephaltUI/Store/LocalStore.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt::Demo {

namespace {

/// Jumps the first-run wizard, when there is one, to the page asked for.
void jumpWizard(AppModel& app, const Requests& requests) {
  if (!requests.wizardPage || app.wizard() == nullptr) return;
  app.wizard()->demoJump(WizardModel::stepFromName(*requests.wizardPage).value_or(WizardModel::Step::welcome));
}

/// Selects the section asked for; Find space also scans the home folder and the demo drive.
void selectSection(AppModel& app, const Requests& requests) {
  if (!requests.section) return;
  const std::optional<AppModel::Section> section = AppModel::sectionFromID(*requests.section);
  if (!section) return;
  app.setSection(*section);
  if (*section != AppModel::Section::findSpace) return;
  FindSpaceModel& findSpace = app.findSpaceModel();
  findSpace.setTickedDrives({std::string(FindSpaceDemo::drivePath)});
  findSpace.startScan();
}

}  // namespace

std::unique_ptr<AppModel> makeApp(const std::vector<std::string>& arguments, const Location& location) {
  const Start start = Demo::start(arguments, location);
  auto app = std::make_unique<AppModel>(start.store, start.service, start.amazon, start.prices, start.notifier);
  // Before anything makes the Find-space model, which keeps the environment it was made with.
  app->setFindSpaceEnvironment(FindSpaceDemo::environment(start.now));

  const Requests& requests = start.requests;
  jumpWizard(*app, requests);
  selectSection(*app, requests);
  if (start.sampleFolder) app->analyze({*start.sampleFolder});
  if (requests.openArchiveID) app->setDemoOpenArchiveID(requests.openArchiveID);
  if (requests.restorePaths) app->setDemoRestorePaths(requests.restorePaths);
  return app;
}

std::unique_ptr<AppModel> makeApp(const std::vector<std::string>& arguments) { return makeApp(arguments, locate()); }

}  // namespace zephalt::Demo

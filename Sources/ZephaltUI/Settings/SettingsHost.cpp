/*
 * Builds the default Amazon-Photos-only wizard from the host's own store, service and Amazon
 * probe.
 */
#include "ZephaltUI/Settings/SettingsHost.h"

#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {

std::unique_ptr<WizardModel> SettingsHost::makeAmazonWizard() const {
  return std::make_unique<WizardModel>(store(), service(), amazon(), WizardModel::Mode::amazonOnly);
}

}  // namespace zephalt

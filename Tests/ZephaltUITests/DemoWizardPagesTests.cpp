#include <gtest/gtest.h>

#include "ZephaltUI/Demo/DemoOptions.h"
#include "ZephaltUI/Wizard/WizardModel.h"

namespace zephalt {
namespace {

// Demo mode reads wizard page names without Qt; they must stay the wizard's own step names, in
// page order, so every page a demo option names is one the wizard can jump to.
TEST(DemoWizardPages, AreTheWizardsStepNamesInOrder) {
  ASSERT_EQ(Demo::wizardPages.size(), WizardModel::allSteps.size());
  for (std::size_t i = 0; i < Demo::wizardPages.size(); ++i) {
    EXPECT_EQ(WizardModel::stepFromName(Demo::wizardPages[i]), WizardModel::allSteps[i]) << Demo::wizardPages[i];
  }
}

}  // namespace
}  // namespace zephalt

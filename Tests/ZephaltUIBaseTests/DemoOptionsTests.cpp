#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ZephaltUI/Demo/DemoOptions.h"

namespace zephalt {
namespace {

using Arguments = std::vector<std::string>;

TEST(DemoOption, ReadsOnlyTheFirstWholeArgumentThatMatches) {
  struct Case {
    Arguments arguments;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases{
      {{"zephalt", "--demo-wizard=signIn"}, "signIn"},
      {{"--demo-wizard"}, "welcome"},                                 // bare
      {{"--demo-wizard="}, ""},                                       // empty
      {{"--demo-wizard=a=b"}, "a=b"},                                 // only the first "=" separates
      {{"--demo-wizard", "signIn"}, "welcome"},                       // a separate value is not read
      {{"--demo-wizard=setup", "--demo-wizard=done"}, "setup"},       // first occurrence wins
      {{"--demo-wizard", "--demo-wizard=done"}, "welcome"},           // also when it is bare
      {{"--demo-wizardry"}, std::nullopt},                            // only begins with the name
      {{"x--demo-wizard=done", "--demo-wizard:done"}, std::nullopt},  // not at the start, no "="
      {{"--DEMO-WIZARD=done"}, std::nullopt},                         // case counts
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(Demo::option("--demo-wizard", c.arguments), c.value);
  }
}

TEST(DemoOption, DemoModeNeedsTheWholeSwitchAnywhere) {
  EXPECT_TRUE(Demo::isDemoMode({"zephalt", "--demo"}));
  EXPECT_TRUE(Demo::isDemoMode({"zephalt", "--demo-section=costs", "--demo"}));
  EXPECT_FALSE(Demo::isDemoMode({"zephalt", "--demo-wizard"}));
  EXPECT_FALSE(Demo::isDemoMode({"zephalt", "--demo="}));
  EXPECT_FALSE(Demo::isDemoMode({}));
}

TEST(DemoRequests, OptionsCountOnlyInDemoMode) {
  EXPECT_EQ(Demo::requests({"zephalt", "--demo-wizard=signIn", "--demo-section=costs", "--demo-analyze",
                            "--demo-archive", "--demo-restore"}),
            std::nullopt);
  const auto plain = Demo::requests({"zephalt", "--demo"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, Demo::Requests{});
  EXPECT_TRUE(plain->setupComplete());
}

TEST(DemoRequests, FollowTheOptionTable) {
  using Paths = std::set<std::string>;
  struct Case {
    Arguments options;
    Demo::Requests expected;
  };
  const std::vector<Case> cases{
      // Wizard pages by name, anything else the welcome page; any wizard option means setup is not complete.
      {{"--demo-wizard=signIn"}, {.wizardPage = "signIn"}},
      {{"--demo-wizard=amazonSetup"}, {.wizardPage = "amazonSetup"}},
      {{"--demo-wizard=done"}, {.wizardPage = "done"}},
      {{"--demo-wizard"}, {.wizardPage = "welcome"}},
      {{"--demo-wizard="}, {.wizardPage = "welcome"}},
      {{"--demo-wizard=SignIn"}, {.wizardPage = "welcome"}},
      {{"--demo-wizard", "signIn"}, {.wizardPage = "welcome"}},
      // Sections by their five ids; other values, the bare option included, are ignored.
      {{"--demo-section=archives"}, {.section = "archives"}},
      {{"--demo-section=findSpace"}, {.section = "findSpace"}},
      {{"--demo-section=restores"}, {.section = "restores"}},
      {{"--demo-section=costs"}, {.section = "costs"}},
      {{"--demo-section=settings"}, {.section = "settings"}},
      {{"--demo-section=Costs"}, {}},
      {{"--demo-section"}, {}},
      {{"--demo-section="}, {}},
      {{"--demo-section=nowhere", "--demo-section=costs"}, {}},  // the first occurrence counts, even unknown
      // The analysis is a flag: only the whole argument counts.
      {{"--demo-analyze"}, {.analyze = true}},
      {{"--demo-analyze=yes"}, {}},
      // Archives: "welcome" (also from the bare option) stands for the first seeded archive.
      {{"--demo-archive"}, {.openArchiveID = "demo-family"}},
      {{"--demo-archive=welcome"}, {.openArchiveID = "demo-family"}},
      {{"--demo-archive=demo-wedding"}, {.openArchiveID = "demo-wedding"}},
      {{"--demo-archive=no-such-archive"}, {.openArchiveID = "no-such-archive"}},
      {{"--demo-archive="}, {.openArchiveID = ""}},
      // The restore request opens "demo-family" over any archive option.
      {{"--demo-restore"}, {.openArchiveID = "demo-family", .restorePaths = Paths{"2019/"}}},
      {{"--demo-archive=demo-clients", "--demo-restore"},
       {.openArchiveID = "demo-family", .restorePaths = Paths{"2019/"}}},
      {{"--demo-restore", "--demo-archive=demo-clients"},
       {.openArchiveID = "demo-family", .restorePaths = Paths{"2019/"}}},
      {{"--demo-restore=yes"}, {}},
      // Together.
      {{"--demo-section=findSpace", "--demo-wizard=setup", "--demo-analyze"},
       {.wizardPage = "setup", .section = "findSpace", .analyze = true}},
  };
  for (const auto& c : cases) {
    Arguments arguments{"zephalt", "--demo"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const auto requests = Demo::requests(arguments);
    ASSERT_TRUE(requests);
    EXPECT_EQ(requests->wizardPage, c.expected.wizardPage);
    EXPECT_EQ(requests->section, c.expected.section);
    EXPECT_EQ(requests->analyze, c.expected.analyze);
    EXPECT_EQ(requests->openArchiveID, c.expected.openArchiveID);
    EXPECT_EQ(requests->restorePaths, c.expected.restorePaths);
    EXPECT_EQ(requests->setupComplete(), !c.expected.wizardPage);
  }
}

}  // namespace
}  // namespace zephalt

#include "TestHome.h"

#include <glib.h>

#include <cstdlib>

namespace zephalt::test {

namespace fs = std::filesystem;

namespace {

/// Set in the environment of a test program that made its home, so that the test program a test
/// of it starts again (one it kills midway, say) takes the same home, which the first one removes.
constexpr const char* homeVariable = "ZEPHALT_TEST_PROGRAM_HOME";

}  // namespace

TestHome::TestHome() {
  if (std::getenv(homeVariable) == nullptr) {
    folder_.emplace();
    const fs::path home = folder_->path() / "home";
    fs::create_directories(home);
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec;
    fs::permissions(folder_->path(), open, fs::perm_options::replace);
    fs::permissions(home, open, fs::perm_options::replace);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv(homeVariable, home.c_str(), 1);
  }
  // GLib reads them now, before any test can set them to a folder of its own.
  g_get_home_dir();
  g_get_user_data_dir();
}

DesktopTrash::DesktopTrash() : folder_(fs::path(g_get_user_data_dir()) / "Trash") { fs::remove_all(folder_); }

DesktopTrash::~DesktopTrash() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

}  // namespace zephalt::test

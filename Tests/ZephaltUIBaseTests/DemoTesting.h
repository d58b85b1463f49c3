#pragma once

// A sandbox for demo-mode tests: HOME, the XDG folders and the temporary folder all point into
// one temporary folder, so a demo start can be checked for touching nothing of the real user's.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Support/TemporaryFolder.h"
#include "ZephaltCore/Files.h"

namespace zephalt::test {

/// The whole content of a file, or "<missing>" when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
  try {
    return readFileContents(path);
  } catch (const std::exception&) {
    return "<missing>";
  }
}

/// Sets environment variables for its lifetime and puts the old values (or their absence) back.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }

  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (saved_.contains(name)) return;
    const char* value = std::getenv(name.c_str());
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

/// A temporary folder holding "home" (HOME; XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
/// XDG_STATE_HOME below it, none created), "runtime" (XDG_RUNTIME_DIR, mode 0700) and "tmp"
/// (TMPDIR); all three exist and are empty at first.
class DemoSandbox {
 public:
  DemoSandbox() {
    namespace fs = std::filesystem;
    for (const auto* folder : {"home", "runtime", "tmp"}) fs::create_directory(root_ / folder);
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
    environment_.set("HOME", home());
    environment_.set("XDG_DATA_HOME", home() / ".local/share");
    environment_.set("XDG_CONFIG_HOME", home() / ".config");
    environment_.set("XDG_CACHE_HOME", home() / ".cache");
    environment_.set("XDG_STATE_HOME", home() / ".local/state");
    environment_.set("XDG_RUNTIME_DIR", runtime());
    environment_.set("TMPDIR", tmp());
  }

  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path runtime() const { return root_ / "runtime"; }
  std::filesystem::path tmp() const { return root_ / "tmp"; }
  const std::filesystem::path& root() const { return root_.path(); }
  ScopedEnvironment& environment() { return environment_; }

 private:
  TemporaryFolder root_;
  ScopedEnvironment environment_;
};

}  // namespace zephalt::test

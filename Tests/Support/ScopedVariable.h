#pragma once

#include <optional>
#include <string>

namespace zephalt::test {

/// Sets an environment variable for the life of the object, then puts back what was there (its
/// old value, or its absence). Not thread-safe, like the environment itself.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace zephalt::test

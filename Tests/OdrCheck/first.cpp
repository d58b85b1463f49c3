// One of two translation units that define a class of the same name differently, as two test
// helpers once did: this one keeps the variable's name as a std::string.
#include <string>

namespace fixture {

class ScopedName {
 public:
  explicit ScopedName(const char* name);
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  int uses_ = 0;
};

ScopedName::ScopedName(const char* name) : name_(name) {}

}  // namespace fixture

std::size_t firstLength() { return fixture::ScopedName("first").name().size(); }

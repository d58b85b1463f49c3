// A second translation unit with the same definition of fixture::ScopedName as first.cpp: what
// the One Definition Rule allows.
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

}  // namespace fixture

std::size_t secondLength() { return fixture::ScopedName("agreeing").name().size(); }

// The other definition of fixture::ScopedName: a smaller object whose constructor is inline.
#include <cstddef>
#include <cstring>

namespace fixture {

class ScopedName {
 public:
  explicit ScopedName(const char* name) : name_(name) {}
  std::size_t length() const { return std::strlen(name_); }

 private:
  const char* name_;
};

}  // namespace fixture

std::size_t secondLength() { return fixture::ScopedName("second").length(); }

// The store's writer when memory has really run out on its thread: saying why a try failed needs
// memory too (an error's text, a copy of its message), and that must not end the process with
// every write in line. The allocator below fails every allocation of the writer's thread from the
// moment the disk fails a write until the writer reports it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Support/Eventually.h"
#include "ZephaltUI/Store/StoreWriter.h"

namespace {

/// While set, every allocation through the global operator new of this thread fails.
thread_local bool allocationsFail = false;

void* allocate(std::size_t size) {
  if (allocationsFail) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
  if (allocationsFail) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace zephalt {
namespace {

namespace fs = std::filesystem;
using test::eventually;

/// Throws `error` with the allocations of this thread failing from here on, as when the failure
/// comes from memory running out.
template <typename Error>
[[noreturn]] void throwOutOfMemory(const Error& error) {
  allocationsFail = true;
  throw error;  // the copy shares the text: it allocates nothing
}

/// Long enough for its text to need memory of its own wherever it is copied.
constexpr const char* longReason = "a reason far longer than the few characters a string keeps in itself";

TEST(StoreWriterOutOfMemory, SayingWhyATryFailedNeverEndsTheWriterAndTheWriteLandsLater) {
  struct Case {
    const char* name;
    std::function<void()> failOnce;  ///< the first try of the write, or of its encoding
    bool inEncoding;
    std::vector<std::string> reports;
  };
  const Case cases[] = {
      {"an error code whose message needs memory",
       [] { throwOutOfMemory(std::system_error(EIO, std::generic_category(), "rename")); },
       false,
       {"failing a: out of memory", "recovered a"}},
      {"an error whose text needs copying",
       [] { throwOutOfMemory(std::runtime_error(longReason)); },
       false,
       {"failing a: out of memory", "recovered a"}},
      {"a write no retry can mend",
       [] { throwOutOfMemory(StoreWriter::Unwritable(longReason)); },
       false,
       {"dropped a: out of memory"}},
      {"a content that cannot be encoded",
       [] { throwOutOfMemory(std::invalid_argument(longReason)); },
       true,
       {"dropped a: out of memory"}},
  };
  for (const auto& [name, failOnce, inEncoding, expected] : cases) {
    SCOPED_TRACE(name);
    std::mutex mutex;
    std::vector<std::string> writes, reports;
    bool failed = false;
    const auto failTheFirstTime = [&] {
      if (std::exchange(failed, true)) return;
      failOnce();
    };
    // Each report comes on the writer's thread: memory is back from there on.
    const auto report = [&](const char* what, const fs::path& path, const std::string* reason) {
      allocationsFail = false;
      std::lock_guard lock(mutex);
      reports.push_back(what + (" " + path.string()) + (reason ? ": " + *reason : ""));
    };
    StoreWriter writer(
        [&](const fs::path& path, const std::string& text) {
          if (!inEncoding) failTheFirstTime();
          std::lock_guard lock(mutex);
          writes.push_back(path.string() + " " + text);
        },
        {.failing = [&](const fs::path& path, const std::string& reason) { report("failing", path, &reason); },
         .recovered = [&](const fs::path& path) { report("recovered", path, nullptr); },
         .dropped = [&](const fs::path& path, const std::string& reason) { report("dropped", path, &reason); }},
        {std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
    writer.write("a", [&] {
      if (inEncoding) failTheFirstTime();
      return std::string("1");
    });
    writer.write("b", [] { return std::string("2"); });
    writer.flush();
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(mutex);
      return !writes.empty() && writes.back() == "b 2";
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports, expected);
  }
}

}  // namespace
}  // namespace zephalt

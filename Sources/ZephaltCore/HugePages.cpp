#include "ZephaltCore/HugePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace zephalt {

void adviseHugePages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t hugePage = 2 << 20;
  if (bytes < 32 * hugePage) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
  // Only advice: where huge pages are off or the call fails, ordinary pages serve as before.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace zephalt

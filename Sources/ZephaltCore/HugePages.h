#pragma once

#include <cstddef>

namespace zephalt {

/// Asks the system to back the whole 2 MiB pages of `bytes` bytes at `data` with huge pages, for
/// a buffer of many megabytes about to be filled: a fresh page costs a fault on first touch, and
/// on virtual machines a few hundred thousand of them take seconds. Only advice: where huge pages
/// are off, or the buffer is smaller than 64 MiB, nothing changes.
void adviseHugePages(void* data, std::size_t bytes);

}  // namespace zephalt

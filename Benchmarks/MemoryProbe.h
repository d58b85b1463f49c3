// Peak-memory readings for the benchmark programs, from the kernel's own accounting of this
// process (/proc/self/status), so allocator and library overheads are counted too.
#pragma once

#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace zephalt::bench {

/// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when absent.
inline std::int64_t statusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  return 0;
}

/// Resets the peak resident size to the current one, so the next `statusBytes("VmHWM")` is the
/// peak of what runs in between. Returns the resident size at the reset.
inline std::int64_t resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusBytes("VmRSS");
}

/// Seconds taken by `work`.
template <typename Work>
double secondsFor(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Resident memory now, after handing freed memory back to the system.
inline std::int64_t residentBytes() {
  ::malloc_trim(0);
  return statusBytes("VmRSS");
}

/// Best wall time of `rounds` runs of a shell command (its output discarded). Exit status 1 is
/// grep's "nothing found", no failure.
inline double bestOfCommand(const std::string& command, int rounds) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round)
    best = std::min(best, secondsFor([&] {
                      const int status = std::system((command + " > /dev/null").c_str());
                      if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
                        std::fprintf(stderr, "failed: %s\n", command.c_str());
                    }));
  return best;
}

}  // namespace zephalt::bench

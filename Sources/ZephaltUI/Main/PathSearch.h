#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/Catalog.h"

namespace zephalt {

/// Finds the catalog files whose relative path contains a text, ignoring case and treating
/// canonically equivalent text as equal (a composed "é" and "e" with a combining acute; "ß" and
/// "SS"), whole characters only. Built once from a catalog: every path folded (decomposed and
/// fully case-folded) into one block of text, so a search is one pass over contiguous memory
/// rather than a walk over a million separate strings. Only read after it is built; safe to read
/// from any thread.
class PathSearch {
 public:
  /// Indexes the relative paths of `files`, in order. Keeps no reference to `files`. A stopped
  /// `stop` ends it with `OperationCancelled`.
  explicit PathSearch(const std::vector<CatalogFile>& files, std::stop_token stop = {});

  /// The indices, ascending, of the files whose folded path contains `text` folded, the hit
  /// starting and ending where a character can start (never before a combining mark, nor between
  /// the jamo of a Hangul syllable). An empty `text` matches every file.
  std::vector<std::uint32_t> matching(std::string_view text) const;

  /// Number of files indexed.
  std::size_t size() const { return starts_.size() - 1; }

 private:
  std::string folded_;               ///< the folded paths, one after another
  std::vector<std::size_t> starts_;  ///< where each path starts in `folded_`, then its end
};

}  // namespace zephalt

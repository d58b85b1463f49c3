#include "ZephaltUI/Main/PathSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstring>
#include <numeric>

#include "ZephaltCore/Cancellation.h"

namespace zephalt {

namespace {

/// Appends `run` (valid UTF-8, no ASCII byte) in the form that canonical caseless matching
/// compares: decomposed, fully case-folded, decomposed again (the folding can undo the first
/// decomposition). So a composed "é" and "e" with a combining acute fold alike, and "ß" folds to
/// "ss". A run that starts after an ASCII byte is folded on its own: an ASCII character is never
/// changed or reordered by what follows it.
void appendFoldedRun(std::string& out, std::string_view run) {
  static const icu::Normalizer2* const nfd = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), static_cast<std::int32_t>(run.size())));
  if (nfd != nullptr) text = nfd->normalize(text, status);
  text.foldCase(U_FOLD_CASE_DEFAULT);
  if (nfd != nullptr) text = nfd->normalize(text, status);
  if (nfd == nullptr || U_FAILURE(status)) {
    out.append(run);  // cannot happen with the built-in data; the text as it is still finds itself
    return;
  }
  text.toUTF8String(out);
}

/// Appends `text` folded for matching (`appendFoldedRun`), so searching the folded text for a
/// folded needle is a case-insensitive search that treats canonically equivalent text as equal
/// (default case folding, the same in every locale). Bytes that are no valid UTF-8 are kept as
/// they are.
void appendFolded(std::string& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    if (i + 8 <= length) {  // eight ASCII bytes at once, nearly every byte of most paths
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      constexpr std::uint64_t ones = 0x0101010101010101ULL;
      if ((word & (0x80 * ones)) == 0) {
        // Bit 7 of a byte is set where it is at least 'A', and where it is more than 'Z'.
        const std::uint64_t atLeastA = word + (0x80 - 'A') * ones;
        const std::uint64_t aboveZ = word + (0x80 - 'Z' - 1) * ones;
        word |= ((atLeastA ^ aboveZ) & (0x80 * ones)) >> 2;  // 0x20 added to 'A' to 'Z'
        out.append(reinterpret_cast<const char*>(&word), sizeof word);
        i += 8;
        continue;
      }
    }
    const std::uint8_t byte = bytes[i];
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
      ++i;
      continue;
    }
    // A run of valid non-ASCII characters, folded as one so that combining marks are ordered.
    const std::int32_t start = i;
    std::int32_t end = i;
    while (end < length && bytes[end] >= 0x80) {
      std::int32_t next = end;
      UChar32 c;
      U8_NEXT(bytes, next, length, c);
      if (c < 0) break;
      end = next;
    }
    if (end > start) {
      appendFoldedRun(out, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
      i = end;
      continue;
    }
    UChar32 c;
    U8_NEXT(bytes, i, length, c);  // invalid: kept byte for byte
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
}

/// Whether a character can start at the code point `c` of folded text, rather than `c` going on
/// with the character before it. Canonical composition decides for combining marks and for the
/// vowel and final jamo of a Hangul syllable, which compose with what comes before them (a
/// decomposed "한" is the two jamo of "하" and a final "ᆫ"); the grapheme rules add the
/// marks that compose with nothing, like the half-width voiced sound mark and a zero-width joiner.
bool startsCharacter(UChar32 c) {
  static const icu::Normalizer2* const nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  if (nfc != nullptr && !nfc->hasBoundaryBefore(c)) return false;
  const auto kind = static_cast<UGraphemeClusterBreak>(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK));
  return kind != U_GCB_EXTEND && kind != U_GCB_SPACING_MARK && kind != U_GCB_ZWJ;
}

/// Whether a character can start at `at` in the folded text before `end`, where there is a byte
/// that is not ASCII: at bytes that are no valid UTF-8 (kept as they are) always.
[[gnu::noinline]] bool startsCharacterBeyondASCII(std::string_view text, std::size_t at, std::size_t end) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  auto i = static_cast<std::int32_t>(at);
  UChar32 c;
  U8_NEXT(bytes, i, static_cast<std::int32_t>(end), c);
  return c < 0 || startsCharacter(c);
}

/// Whether a character can start at `at` in the folded text before `end`: at `end` itself and at
/// ASCII always. Those two are tested here, in the search loop, as they decide nearly every hit;
/// the rest is out of line, so the loop stays small.
[[gnu::always_inline]] inline bool startsCharacter(std::string_view text, std::size_t at, std::size_t end) {
  return at >= end || static_cast<std::uint8_t>(text[at]) < 0x80 || startsCharacterBeyondASCII(text, at, end);
}

/// Sixteen bytes, compared all at once (SSE2 on x86-64, NEON on ARM).
using Block = unsigned char __attribute__((vector_size(16)));

Block load(const char* at) {
  Block block;
  std::memcpy(&block, at, sizeof block);
  return block;
}

/// The first position at or after `from` where `needle` (not empty) starts in `text`, or npos.
/// Looks for the needle's first and last byte sixteen positions at a time and compares the rest
/// only where both match, which leaves few candidates even for one- and two-letter searches.
std::size_t find(std::string_view text, std::size_t from, std::string_view needle) {
  const std::size_t size = needle.size();
  if (size == 1) {
    const void* hit = std::memchr(text.data() + from, needle[0], text.size() - from);
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
  }
  const Block first = Block{} + static_cast<unsigned char>(needle.front());
  const Block last = Block{} + static_cast<unsigned char>(needle.back());
  std::size_t at = from;
  for (; at + size - 1 + sizeof(Block) <= text.size(); at += sizeof(Block)) {
    const auto both = (load(text.data() + at) == first) & (load(text.data() + at + size - 1) == last);
    std::uint64_t halves[2];
    std::memcpy(halves, &both, sizeof halves);
    if ((halves[0] | halves[1]) == 0) continue;
    for (std::size_t lane = 0; lane < sizeof(Block); ++lane) {
      if (both[lane] != 0 && std::memcmp(text.data() + at + lane + 1, needle.data() + 1, size - 2) == 0)
        return at + lane;
    }
  }
  for (; at + size <= text.size(); ++at) {
    if (std::memcmp(text.data() + at, needle.data(), size) == 0) return at;
  }
  return std::string_view::npos;
}

}  // namespace

PathSearch::PathSearch(const std::vector<CatalogFile>& files, std::stop_token stop) {
  std::size_t total = 0;
  for (const CatalogFile& file : files) total += file.relativePath.size();
  folded_.reserve(total + total / 16);
  starts_.reserve(files.size() + 1);
  for (const CatalogFile& file : files) {
    if (starts_.size() % 65536 == 0) throwIfCancelled(stop);
    starts_.push_back(folded_.size());
    appendFolded(folded_, file.relativePath);
  }
  starts_.push_back(folded_.size());
}

std::vector<std::uint32_t> PathSearch::matching(std::string_view text) const {
  std::vector<std::uint32_t> found;
  if (text.empty()) {
    found.resize(size());
    std::iota(found.begin(), found.end(), 0U);
    return found;
  }
  std::string needle;
  appendFolded(needle, text);
  // A hit starts and ends where a character can start, so it never takes in part of a character:
  // "e" is not in "é" (an "e" and a combining acute when folded), "하" not in "한".
  // Where the needle starts with a character of its own, every place it is found can start one;
  // otherwise (it starts with a combining mark) only the start of a path can.
  const bool needleStartsCharacter = startsCharacter(needle, 0, needle.size());
  std::size_t file = 0;
  std::size_t from = 0;
  while (from < folded_.size()) {
    const std::size_t at = find(folded_, from, needle);
    if (at == std::string_view::npos) break;
    while (starts_[file + 1] <= at) ++file;
    const std::size_t end = starts_[file + 1];
    if (at + needle.size() <= end && (needleStartsCharacter || at == starts_[file]) &&
        startsCharacter(folded_, at + needle.size(), end)) {
      found.push_back(static_cast<std::uint32_t>(file));
      from = end;  // one hit is enough; go on with the next path
    } else {
      from = at + 1;  // the hit runs into the next path or takes in part of a character: no hit here
    }
  }
  return found;
}

}  // namespace zephalt

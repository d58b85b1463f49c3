#include "ZephaltCore/PathOrder.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "ZephaltCore/Encoding.h"

namespace zephalt {

std::string pathSortKey(std::string_view path) {
  if (isOwnSortKey(path) || !isValidUTF8(path)) return std::string(path);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(path);
  const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(path.data(), static_cast<int32_t>(path.size())));
  const icu::UnicodeString normalised = nfc->normalize(source, status);
  if (U_FAILURE(status)) return std::string(path);
  std::string key;
  normalised.toUTF8String(key);
  return key;
}

bool pathLess(std::string_view a, std::string_view b) { return pathSortKey(a) < pathSortKey(b); }

}  // namespace zephalt

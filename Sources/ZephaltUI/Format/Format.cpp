#include "ZephaltUI/Format/Format.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "ZephaltCore/Units.h"

namespace zephalt::Format {
namespace {

namespace number = icu::number;

/// One unit of the two size forms: its name and how many decimals it shows.
struct SizeUnit {
  std::string_view name;
  int fractionDigits;
};

// Every text the size forms write, in one place. Index n of `sizeUnits` is base^n bytes.
constexpr std::string_view zeroSize = "Zero KB";  // 0, whatever the base
constexpr std::string_view singleByte = "byte";   // 1 and -1
constexpr std::array<SizeUnit, 7> sizeUnits{{
    {"bytes", 0}, {"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2},  // the int64 range ends at 9.22 EB
}};

// Magnitudes times 100 pass 2^64; GCC's 128-bit integer holds them exactly.
__extension__ using UInt128 = unsigned __int128;

icu::Locale localeFor(std::string_view id) {
  return id.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(id).c_str());
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

/// `digits` (plain decimal text such as "-1234.5") in the locale's grouped form with at most
/// `maxFractionDigits` decimals, or the digits themselves when ICU cannot format them.
std::string localizedDecimal(const std::string& digits, int maxFractionDigits, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const auto text = number::NumberFormatter::withLocale(locale)
                        .precision(number::Precision::minMaxFraction(0, maxFractionDigits))
                        .formatDecimal(digits, status)
                        .toString(status);
  return U_SUCCESS(status) ? utf8(text) : digits;
}

/// numerator ÷ denominator rounded to the nearest integer, halves to even (the rounding of the
/// platform's number formatters).
std::uint64_t roundedQuotient(UInt128 numerator, UInt128 denominator) {
  UInt128 quotient = numerator / denominator;
  const UInt128 twiceRemainder = 2 * (numerator % denominator);
  if (twiceRemainder > denominator || (twiceRemainder == denominator && quotient % 2 == 1)) ++quotient;
  return static_cast<std::uint64_t>(quotient);
}

/// `scaled` ÷ 10^fractionDigits as plain decimal text ("1234", 2 → "12.34"; "5", 1 → "0.5").
std::string decimalText(bool negative, std::uint64_t scaled, int fractionDigits) {
  std::string digits = std::to_string(scaled);
  if (fractionDigits > 0) {
    if (digits.size() <= std::size_t(fractionDigits)) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
    digits.insert(digits.size() - fractionDigits, ".");
  }
  return negative ? "-" + digits : digits;
}

std::string sizeText(std::int64_t byteCount, std::uint64_t base, std::string_view localeID) {
  if (byteCount == 0) return std::string(zeroSize);
  const icu::Locale locale = localeFor(localeID);
  if (byteCount == 1 || byteCount == -1)
    return localizedDecimal(std::to_string(byteCount), 0, locale) + " " + std::string(singleByte);

  const bool negative = byteCount < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN exact.
  const std::uint64_t magnitude = negative ? 0 - std::uint64_t(byteCount) : std::uint64_t(byteCount);
  std::size_t unit = 0;
  UInt128 scale = 1;
  while (unit + 1 < sizeUnits.size() && magnitude >= scale * base) {
    scale *= base;
    ++unit;
  }
  for (;;) {
    const int digits = sizeUnits[unit].fractionDigits;
    UInt128 tenPower = 1;
    for (int i = 0; i < digits; ++i) tenPower *= 10;
    const std::uint64_t scaled = roundedQuotient(magnitude * tenPower, scale);
    // 999,999 bytes would read "1,000 KB": show it as "1 MB" instead.
    if (unit + 1 < sizeUnits.size() && scaled >= base * tenPower) {
      scale *= base;
      ++unit;
      continue;
    }
    return localizedDecimal(decimalText(negative, scaled, digits), digits, locale) + " " +
           std::string(sizeUnits[unit].name);
  }
}

/// "2026-01-05": the day where ICU cannot make its formatter.
std::string isoDay(Date date, const TimeZone& zone) {
  const DateComponents parts = Calendar(zone).components(date);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
  return text;
}

}  // namespace

std::string count(std::int64_t n, std::string_view singular, std::optional<std::string_view> plural,
                  std::string_view locale) {
  std::string text = localizedDecimal(std::to_string(n), 0, localeFor(locale));
  text += ' ';
  if (n == 1)
    text += singular;
  else if (plural)
    text += *plural;
  else
    (text += singular) += 's';
  return text;
}

std::string bytes(std::int64_t byteCount, std::string_view locale) { return sizeText(byteCount, 1000, locale); }

std::string allowanceBytes(std::int64_t byteCount, std::string_view locale) {
  return sizeText(byteCount, 1024, locale);
}

std::string day(Date date, const TimeZone& zone, std::string_view localeID) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createInstanceForSkeleton(u"yMMMMd", localeFor(localeID), status));
  if (U_FAILURE(status) || !format) return isoDay(date, zone);
  // The offset in effect at this instant puts it on the right local day, including across a
  // daylight-saving change, and keeps the zone rules in one place (Calendar).
  const auto offset = std::chrono::duration_cast<std::chrono::milliseconds>(zone.offset(date));
  format->adoptTimeZone(new icu::SimpleTimeZone(std::int32_t(offset.count()), u"Zephalt"));
  const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch());
  icu::UnicodeString text;
  format->format(UDate(milliseconds.count()), text);
  return text.isEmpty() ? isoDay(date, zone) : utf8(text);
}

std::string money(const Decimal& amount) {
  const Decimal rounded = roundedCents(amount);
  if (rounded.isZero() && amount.sign() > 0) return "less than $0.01";
  // A negative amount that rounds to zero may keep its sign; zero has none.
  const std::string digits = rounded.isZero() ? "0" : rounded.text();
  UErrorCode status = U_ZERO_ERROR;
  const icu::CurrencyUnit dollars(u"USD", status);
  const auto text = number::NumberFormatter::withLocale(icu::Locale("en_US"))
                        .unit(dollars)
                        .precision(number::Precision::fixedFraction(2))
                        .formatDecimal(digits, status)
                        .toString(status);
  if (U_FAILURE(status) || text.isEmpty()) return "$" + digits;
  return utf8(text);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace zephalt::Format

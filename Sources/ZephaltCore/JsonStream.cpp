/*
 * Writes and reads JSON text without building a document. `JsonWriter` appends to one string and
 * keeps a stack of levels that records whether each open object or array is still empty; it also
 * records whether a key was just written, so commas, newlines and indentation land correctly.
 * `fragment` caches the text of a subtree in a `JsonFragments`, keyed by owner and depth, and
 * `sweep` drops entries not reused since the previous sweep. `JsonReader` moves one cursor through
 * a string view while callers pull values in the order they expect. Syntax faults throw
 * `JsonSyntaxError` at the cursor offset, and values of the wrong type or range throw
 * `JsonShapeError`.
 */
#include "ZephaltCore/JsonStream.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "ZephaltCore/Date.h"
#include "ZephaltCore/Encoding.h"
#include "ZephaltCore/HugePages.h"

namespace zephalt {

namespace {

// Byte classes inside a JSON string: 0 plain ASCII, 1 needs attention (quote, backslash, control
// character), 2 part of a multi-byte UTF-8 sequence (must be validated).
constexpr std::array<std::uint8_t, 256> makeStringClasses() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    // For example, 'A' stays class 0, a newline is class 1, and a UTF-8 lead byte such as 0xC3 is
    // class 2.
    if (c < 0x20 || c == '"' || c == '\\')
      classes[c] = 1;
    else if (c >= 0x80)
      classes[c] = 2;
  }
  return classes;
}
constexpr auto stringClasses = makeStringClasses();

// The cast to unsigned char makes bytes above 0x7F index entries 128 to 255 instead of a negative
// position.
std::uint8_t classOf(char ch) { return stringClasses[static_cast<unsigned char>(ch)]; }

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Only the first character is tested, so "tx" counts as starting a value; `wrongType` relies on
// this to call it a wrong type rather than bad syntax.
bool startsValue(char ch) {
  return ch == '{' || ch == '[' || ch == '"' || ch == '-' || isDigit(ch) || ch == 't' || ch == 'f' || ch == 'n';
}

// Encodes one code point in 1 to 4 bytes. For example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29
// = 0xA9. The escape parser never passes a surrogate, and the largest pair it can combine is
// 0x10FFFF.
void appendUTF8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace

// MARK: - Writer

JsonWriter::JsonWriter(Style style) : style_(style) {}

void JsonWriter::reserve(std::size_t bytes) {
  out_.reserve(bytes);
  // Advice covers the whole capacity, since that is the region about to be filled;
  // `adviseHugePages` ignores small buffers.
  adviseHugePages(out_.data(), out_.capacity());
}

void JsonWriter::newline() {
  if (style_ == Style::compact) return;
  out_.push_back('\n');
  // Two spaces per level, counting `outerDepth_`, so text produced by a nested fragment writer is
  // indented as if written in place.
  out_.append((outerDepth_ + levels_.size()) * 2, ' ');
}

// Without an attached `JsonFragments` the subtree is simply written. Otherwise its text is cached
// per owner and depth, because the same owner at another depth needs different indentation. The
// stored `shared_ptr` keeps the owner alive, so its address cannot be taken by another object
// while the entry exists.
void JsonWriter::fragment(const std::shared_ptr<const void>& owner, const std::function<void(JsonWriter&)>& write) {
  if (fragments_ == nullptr) return write(*this);
  const std::size_t depth = outerDepth_ + levels_.size();
  auto& fragments = fragments_->fragments_;
  auto found = fragments.find({owner.get(), depth});
  if (found == fragments.end()) {
    JsonWriter nested(style_);
    nested.outerDepth_ = depth;
    // The nested writer starts with no levels and no pending key, so its text begins with the
    // value itself and has no separator.
    write(nested);
    found = fragments.insert_or_assign({owner.get(), depth}, JsonFragments::Fragment{owner, nested.takeText()}).first;
  }
  found->second.used = true;
  // The comma and newline come from this writer, so they depend on where the fragment lands each
  // time while the cached text stays the same.
  beforeValue();
  out_.append(found->second.text);
}

// `std::exchange` reads the used flag and clears it in one step. An entry therefore survives only
// if `fragment` used it between two sweeps.
void JsonFragments::sweep() {
  for (auto entry = fragments_.begin(); entry != fragments_.end();) {
    if (std::exchange(entry->second.used, false))
      ++entry;
    else
      entry = fragments_.erase(entry);
  }
}

// After a key, the value follows the colon directly. At top level nothing precedes a value. Inside
// an array, a comma is written unless the value is the first, and then a newline.
void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  auto& level = levels_.back();
  assert(!level.isObject && "a value inside an object needs a key first");
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  newline();
}

void JsonWriter::open(char bracket, bool isObject) {
  beforeValue();
  out_.push_back(bracket);
  levels_.push_back(Level{isObject});
}

void JsonWriter::close(char bracket) {
  assert(!levels_.empty() && !afterKey_);
  // An empty container closes on the same line, giving "{}" or "[]". The level is popped before
  // `newline()` so the closing bracket sits one indent shallower than the members.
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) newline();
  out_.push_back(bracket);
}

void JsonWriter::beginObject() { open('{', true); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('[', false); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
  assert(!levels_.empty() && levels_.back().isObject && !afterKey_);
  auto& level = levels_.back();
#ifndef NDEBUG
  // Debug builds only: keys must come in strictly ascending order, so a duplicate key also trips
  // this assertion.
  assert((level.empty || level.lastKey < name) && "keys must be written in ascending order");
  level.lastKey = name;
#endif
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  newline();
  appendEscaped(name);
  out_.append(style_ == Style::pretty ? " : " : ":");
  afterKey_ = true;
}

// A first pass classifies the bytes. A string of only class-0 bytes is copied with a single
// append, and UTF-8 validation runs only when a byte of 0x80 or above was seen. The invalid text
// throws before the opening quote is written.
void JsonWriter::appendEscaped(std::string_view text) {
  bool plain = true;
  bool multiByte = false;
  for (const char ch : text) {
    const auto kind = classOf(ch);
    plain = plain && kind == 0;
    multiByte = multiByte || kind == 2;
  }
  if (multiByte && !isValidUTF8(text)) throw std::invalid_argument("JSON text must be valid UTF-8");
  out_.push_back('"');
  if (plain) {
    out_.append(text);
  } else {
    static constexpr char hexDigits[] = "0123456789abcdef";
    for (const char ch : text) {
      // Multi-byte UTF-8 bytes are copied as they are; only class-1 bytes are escaped.
      if (classOf(ch) != 1) {
        out_.push_back(ch);
        continue;
      }
      switch (ch) {
        case '"':
          out_.append("\\\"");
          break;
        case '\\':
          out_.append("\\\\");
          break;
        case '\b':
          out_.append("\\b");
          break;
        case '\f':
          out_.append("\\f");
          break;
        case '\n':
          out_.append("\\n");
          break;
        case '\r':
          out_.append("\\r");
          break;
        case '\t':
          out_.append("\\t");
          break;
        default:
          out_.append("\\u00");
          out_.push_back(hexDigits[(ch >> 4) & 0xF]);
          out_.push_back(hexDigits[ch & 0xF]);
      }
    }
  }
  out_.push_back('"');
}

void JsonWriter::string(std::string_view text) {
  beforeValue();
  appendEscaped(text);
}

void JsonWriter::integer(std::int64_t value) {
  beforeValue();
  // 24 bytes hold the longest Int64, "-9223372036854775808", which is 20 characters.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::unsignedInteger(std::uint64_t value) {
  beforeValue();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void JsonWriter::number(double value) {
  // NaN and the infinities have no JSON form, so they are rejected before anything is written.
  if (!std::isfinite(value)) throw std::invalid_argument("JSON numbers must be finite");
  beforeValue();
  out_.append(shortestDoubleText(value));
}

void JsonWriter::numberText(std::string_view token) {
  // The reader's grammar check decides what a number is, so both sides agree.
  JsonReader check(token);
  try {
    // The reader skips leading whitespace, so the first and last characters are tested here to
    // reject " 1" and "1 ". `expectEnd` then rejects "01", because the number grammar stops after
    // the "0".
    if (token.empty() || (token.front() != '-' && !isDigit(token.front())) || !isDigit(token.back()))
      throw std::exception();
    check.readNumberText("number");
    check.expectEnd();
  } catch (const std::exception&) {
    throw std::invalid_argument("not a JSON number: " + std::string(token));
  }
  beforeValue();
  out_.append(token);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  out_.append(value ? "true" : "false");
}

void JsonWriter::null() {
  beforeValue();
  out_.append("null");
}

// MARK: - Reader

JsonReader::JsonReader(std::string_view text) : text_(text) {}

void JsonReader::fail(const std::string& problem) const { throw JsonSyntaxError(at_, problem); }

// For example, "abc" where an integer is expected is a syntax error, but "\"x\"" is a shape error
// naming `what`.
void JsonReader::wrongType(std::string_view what, const char* expected) const {
  // Only a value that begins well is a value of the wrong type; anything else is bad syntax.
  if (at_ >= text_.size()) fail("unexpected end of text");
  if (!startsValue(text_[at_])) fail("unexpected character");
  throw JsonShapeError(std::string(what), std::string("expected ") + expected);
}

// Returns '\0' at the end of the text, but a NUL byte can also appear inside it. That is why every
// caller also checks `at_` against the size.
char JsonReader::peekNonSpace() {
  while (at_ < text_.size()) {
    const char ch = text_[at_];
    if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t') return ch;
    ++at_;
  }
  return '\0';
}

void JsonReader::enterContainer(char bracket, std::string_view what) {
  if (peekNonSpace() != bracket || at_ >= text_.size()) wrongType(what, bracket == '{' ? "an object" : "an array");
  // `depth_` goes back down only when `closeIfEmpty` or `continueContainer` consumes the closing
  // bracket.
  if (++depth_ > maxDepth) fail("nested too deeply");
  ++at_;
}

bool JsonReader::closeIfEmpty(char bracket) {
  if (peekNonSpace() != bracket || at_ >= text_.size()) return false;
  ++at_;
  --depth_;
  return true;
}

// Called after each element: a comma means another element follows and returns true, and the
// closing bracket ends the container and returns false.
bool JsonReader::continueContainer(char bracket) {
  const char ch = peekNonSpace();
  if (at_ < text_.size() && ch == ',') {
    ++at_;
    return true;
  }
  if (at_ < text_.size() && ch == bracket) {
    ++at_;
    --depth_;
    return false;
  }
  fail(at_ >= text_.size() ? "unexpected end of text" : std::string("expected ',' or '") + bracket + "'");
}

std::string_view JsonReader::readKey() {
  if (peekNonSpace() != '"' || at_ >= text_.size()) fail("expected a key");
  // Keys use `keyScratch_`, separate from `valueScratch_`, so the view of an escaped key stays
  // valid while its value is read.
  const auto key = parseString(keyScratch_);
  if (peekNonSpace() != ':' || at_ >= text_.size()) fail("expected ':'");
  ++at_;
  return key;
}

// The fast path returns a view into the text. At the first backslash, the bytes read so far are
// copied into `scratch` and decoding continues there. The result then points into `scratch` and
// lasts until that buffer is next used. For example, "a\nb" copies "a", appends a newline, then
// appends 'b'.
std::string_view JsonReader::parseString(std::string& scratch) {
  ++at_;  // the opening quote
  const std::size_t start = at_;
  bool multiByte = false;
  // Fast path: no escapes, so the string is a view into the text.
  while (true) {
    if (at_ >= text_.size()) fail("unterminated string");
    const char ch = text_[at_];
    const auto kind = classOf(ch);
    if (kind == 0) {
      ++at_;
      continue;
    }
    if (kind == 2) {
      multiByte = true;
      ++at_;
      continue;
    }
    if (ch == '"') {
      const auto view = text_.substr(start, at_ - start);
      // UTF-8 is validated once, over the whole string, and only when a byte of 0x80 or above was
      // seen.
      if (multiByte && !isValidUTF8(view)) fail("string is not valid UTF-8");
      ++at_;
      return view;
    }
    if (ch == '\\') break;
    fail("control character in string");
  }
  scratch.assign(text_.substr(start, at_ - start));
  while (true) {
    if (at_ >= text_.size()) fail("unterminated string");
    const char ch = text_[at_];
    const auto kind = classOf(ch);
    if (kind != 1) {
      multiByte = multiByte || kind == 2;
      scratch.push_back(ch);
      ++at_;
    } else if (ch == '\\') {
      parseEscape(scratch);
    } else if (ch == '"') {
      if (multiByte && !isValidUTF8(scratch)) fail("string is not valid UTF-8");
      ++at_;
      return scratch;
    } else {
      fail("control character in string");
    }
  }
}

void JsonReader::parseEscape(std::string& scratch) {
  const auto hex4 = [&]() -> std::uint32_t {
    if (at_ + 4 > text_.size()) fail("short \\u escape");
    std::uint32_t value = 0;
    // Base 16 accepts either case, and all four characters must be consumed: "12g4" stops at 'g'
    // and fails.
    const auto result = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (result.ptr != text_.data() + at_ + 4) fail("bad \\u escape");
    at_ += 4;
    return value;
  };
  ++at_;  // the backslash
  if (at_ >= text_.size()) fail("unterminated string");
  const char ch = text_[at_++];
  switch (ch) {
    case '"':
      scratch.push_back('"');
      return;
    case '\\':
      scratch.push_back('\\');
      return;
    case '/':
      scratch.push_back('/');
      return;
    case 'b':
      scratch.push_back('\b');
      return;
    case 'f':
      scratch.push_back('\f');
      return;
    case 'n':
      scratch.push_back('\n');
      return;
    case 'r':
      scratch.push_back('\r');
      return;
    case 't':
      scratch.push_back('\t');
      return;
    case 'u':
      break;
    default:
      fail("bad escape");
  }
  std::uint32_t codePoint = hex4();
  if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) fail("lone low surrogate");
  if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
    if (text_.substr(at_, 2) != "\\u") fail("lone high surrogate");
    at_ += 2;
    const std::uint32_t low = hex4();
    if (low < 0xDC00 || low > 0xDFFF) fail("lone high surrogate");
    codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
  }
  appendUTF8(scratch, codePoint);
}

// Follows the JSON number grammar: an optional minus, then either a single 0 or a run of digits,
// then an optional fraction and an optional exponent. "012" yields "0" and leaves '1' for the
// caller to reject. A lone "-" fails in `digits`. The token is integral only when it has neither a
// fraction nor an exponent.
std::string_view JsonReader::parseNumber(bool& integral) {
  const std::size_t start = at_;
  const auto digits = [&] {
    const std::size_t first = at_;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    if (at_ == first) fail("bad number");
  };
  if (at_ < text_.size() && text_[at_] == '-') ++at_;
  if (at_ < text_.size() && text_[at_] == '0')
    ++at_;
  else
    digits();
  integral = true;
  if (at_ < text_.size() && text_[at_] == '.') {
    integral = false;
    ++at_;
    digits();
  }
  if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
    integral = false;
    ++at_;
    if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
    digits();
  }
  return text_.substr(start, at_ - start);
}

// Integral tokens are parsed as Int64, and overflow becomes a range error. Other tokens are parsed
// as double and must be whole: "1e3" gives 1000 and "1.5" throws "expected an integer".
std::int64_t JsonReader::integerIn(std::string_view what, std::int64_t low, std::int64_t high) {
  const char ch = peekNonSpace();
  if (at_ >= text_.size() || (ch != '-' && !isDigit(ch))) wrongType(what, "an integer");
  bool integral = false;
  const auto token = parseNumber(integral);
  const auto outOfRange = [&] { return JsonShapeError(std::string(what), "number out of range"); };
  if (integral) {
    std::int64_t value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec == std::errc::result_out_of_range || value < low || value > high) throw outOfRange();
    return value;
  }
  double value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec == std::errc::result_out_of_range) throw outOfRange();
  if (std::trunc(value) != value) throw JsonShapeError(std::string(what), "expected an integer");
  if (static_cast<long double>(value) < static_cast<long double>(low) ||
      static_cast<long double>(value) > static_cast<long double>(high))
    throw outOfRange();
  return static_cast<std::int64_t>(value);
}

std::string JsonReader::readString(std::string_view what) {
  if (peekNonSpace() != '"' || at_ >= text_.size()) wrongType(what, "a string");
  return std::string(parseString(valueScratch_));
}

std::int64_t JsonReader::readInt64(std::string_view what) {
  return integerIn(what, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

int JsonReader::readInt32(std::string_view what) {
  return static_cast<int>(integerIn(what, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::uint32_t JsonReader::readUInt32(std::string_view what) {
  return static_cast<std::uint32_t>(integerIn(what, 0, std::numeric_limits<std::uint32_t>::max()));
}

// Integer tokens are also accepted here; those above 2^53 lose precision as a double.
double JsonReader::readDouble(std::string_view what) {
  const char ch = peekNonSpace();
  if (at_ >= text_.size() || (ch != '-' && !isDigit(ch))) wrongType(what, "a number");
  bool integral = false;
  const auto token = parseNumber(integral);
  double value = 0;
  const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
  if (result.ec == std::errc::result_out_of_range) throw JsonShapeError(std::string(what), "number out of range");
  return value;
}

// Returns the token unparsed so its exact digits can be kept; it is valid for as long as the text
// is.
std::string_view JsonReader::readNumberText(std::string_view what) {
  const char ch = peekNonSpace();
  if (at_ >= text_.size() || (ch != '-' && !isDigit(ch))) wrongType(what, "a number");
  bool integral = false;
  return parseNumber(integral);
}

bool JsonReader::readBool(std::string_view what) {
  const char ch = peekNonSpace();
  if (at_ < text_.size() && ch == 't') {
    // `skipLiteral` checks the full word, so "tru" is a syntax error rather than a wrong type.
    skipLiteral("true");
    return true;
  }
  if (at_ < text_.size() && ch == 'f') {
    skipLiteral("false");
    return false;
  }
  wrongType(what, "true or false");
}

void JsonReader::skipLiteral(std::string_view literal) {
  if (text_.substr(at_, literal.size()) != literal) fail("bad literal");
  at_ += literal.size();
}

bool JsonReader::skipNull() {
  // Consumes nothing when the value is not null, so the caller can read the value instead.
  if (peekNonSpace() != 'n' || at_ >= text_.size()) return false;
  skipLiteral("null");
  return true;
}

// Nested containers recurse through `readObject` and `readArray`, with every key ignored.
void JsonReader::skipValue() {
  const char ch = peekNonSpace();
  if (at_ >= text_.size()) fail("unexpected end of text");
  bool integral = false;
  switch (ch) {
    case '{':
      readObject("", [&](std::string_view) { skipValue(); });
      return;
    case '[':
      readArray("", [&] { skipValue(); });
      return;
    case '"':
      parseString(valueScratch_);
      return;
    case 't':
      skipLiteral("true");
      return;
    case 'f':
      skipLiteral("false");
      return;
    case 'n':
      skipLiteral("null");
      return;
    default:
      if (ch != '-' && !isDigit(ch)) fail("unexpected character");
      parseNumber(integral);
  }
}

void JsonReader::expectEnd() {
  // Trailing whitespace is allowed; anything else after the value fails.
  peekNonSpace();
  if (at_ != text_.size()) fail("unexpected text after the value");
}

}  // namespace zephalt

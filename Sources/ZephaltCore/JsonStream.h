#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ZephaltCore/JsonShapeError.h"

namespace zephalt {

/// Text that is not well-formed JSON (RFC 8259: strict numbers, valid UTF-8, no lone
/// surrogates, nothing after the top-level value). The message gives the byte offset.
class JsonSyntaxError : public std::runtime_error {
 public:
  JsonSyntaxError(std::size_t offset, const std::string& problem)
      : std::runtime_error("malformed JSON at byte " + std::to_string(offset) + ": " + problem), offset_(offset) {}
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

class JsonWriter;

/// The texts of values that one kind of file writes again unchanged time after time (the upload
/// queue's files and plans), kept from one text to the next so they are not encoded again. Each
/// text is found by the identity of the value it was written from (an owner that no other value
/// can take while it is held here) and the depth it was written at. Used by one writer at a time.
class JsonFragments {
 public:
  /// Forgets every text not used since the last call, with the owners it holds.
  void sweep();
  /// The length of the last whole text written with these fragments (0 before any), noted by
  /// its writer so the next text can have its room reserved at once instead of doubling into it.
  std::size_t lastLength() const { return lastLength_; }
  void noteLength(std::size_t length) { lastLength_ = length; }

 private:
  friend class JsonWriter;
  struct Fragment {
    std::shared_ptr<const void> owner;
    std::string text;
    bool used = true;
  };
  std::map<std::pair<const void*, std::size_t>, Fragment> fragments_;
  std::size_t lastLength_ = 0;
};

/// Writes JSON text value by value into a growing string, without building a document first, so
/// that a catalog of a million files costs only its text. The caller writes members in the order
/// they should appear (sorted, where a format asks for sorted keys; debug builds check it).
///
/// Pretty style: one member or element per line, two spaces per level, `"key" : value`, empty
/// containers as `[]` and `{}`, no trailing newline. Compact style: no white space at all.
/// Strings are written as UTF-8 with `"`, `\` and control characters escaped; "/" stays plain.
/// Not thread-safe; one writer per text.
class JsonWriter {
 public:
  enum class Style { compact, pretty };

  explicit JsonWriter(Style style);

  /// Makes room for `bytes` of text up front, so a large text is not copied while it grows.
  /// Room for many megabytes is asked to be backed by huge pages where the system allows it,
  /// which saves the kernel hundreds of thousands of page faults for a large catalog.
  void reserve(std::size_t bytes);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  /// The next member's key; the member's value follows with one of the value calls.
  void key(std::string_view name);

  /// Throws std::invalid_argument when `text` is not valid UTF-8 (JSON cannot carry it).
  void string(std::string_view text);
  void integer(std::int64_t value);
  void unsignedInteger(std::uint64_t value);
  /// A finite double in shortest round-trip form; throws std::invalid_argument for NaN or infinity.
  void number(double value);
  /// A number written exactly as `token` (for decimals that must keep every digit, such as
  /// "0.1" or "12.50"); throws std::invalid_argument unless `token` is a JSON number.
  void numberText(std::string_view token);
  void boolean(bool value);
  void null();

  /// Writes the value `write` writes to the writer it is given, or, when this writer uses
  /// fragments holding the text of `owner`'s value at this depth already, that text: the same
  /// bytes either way. A text written afresh is kept in the fragments for the next time. `write`
  /// must write one whole value, the same one for as long as `owner` lives.
  void fragment(const std::shared_ptr<const void>& owner, const std::function<void(JsonWriter&)>& write);
  /// Keeps and reuses texts in `fragments` (null: none), which must outlive the writer.
  void useFragments(JsonFragments* fragments) { fragments_ = fragments; }

  /// The text written so far.
  const std::string& text() const { return out_; }
  /// Moves the text out; the writer is spent afterwards.
  std::string takeText() { return std::move(out_); }

 private:
  struct Level {
    bool isObject;
    bool empty = true;
#ifndef NDEBUG
    std::string lastKey;
#endif
  };

  void beforeValue();
  void open(char bracket, bool isObject);
  void close(char bracket);
  void newline();
  void appendEscaped(std::string_view text);

  Style style_;
  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
  std::size_t outerDepth_ = 0;  ///< levels around the text, for a fragment's indentation
  JsonFragments* fragments_ = nullptr;
};

/// Reads JSON text value by value (a pull reader): the caller asks for the value it expects next,
/// so typed records are read straight from the text without a document in between. Strict in
/// syntax (see `JsonSyntaxError`); a value of the wrong type throws `JsonShapeError` naming `what`
/// (the key being read). Integers read strictly: 1.5 is not an integer, 2^32 is not a UInt32,
/// "1" is not a number; an integral number written with a fraction or exponent (3.0) is accepted.
/// The reader borrows `text`, which must outlive it. Not thread-safe.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text);

  /// Reads an object, calling `onMember(std::string_view key)` for each member in text order;
  /// `onMember` must consume the member's value (read it or `skipValue()`). The key view is valid
  /// only until the next key is read.
  template <typename OnMember>
  void readObject(std::string_view what, OnMember&& onMember) {
    enterContainer('{', what);
    if (closeIfEmpty('}')) return;
    do {
      onMember(readKey());
    } while (continueContainer('}'));
  }

  /// Reads an array, calling `onElement()` once per element; `onElement` must consume it.
  template <typename OnElement>
  void readArray(std::string_view what, OnElement&& onElement) {
    enterContainer('[', what);
    if (closeIfEmpty(']')) return;
    do {
      onElement();
    } while (continueContainer(']'));
  }

  std::string readString(std::string_view what);
  std::int64_t readInt64(std::string_view what);
  int readInt32(std::string_view what);
  std::uint32_t readUInt32(std::string_view what);
  double readDouble(std::string_view what);
  /// The next number exactly as written ("12.50", "1e-3"), for values that a double cannot hold
  /// exactly (decimals). The view is valid as long as the text.
  std::string_view readNumberText(std::string_view what);
  bool readBool(std::string_view what);

  /// Consumes a `null` when one comes next and says whether it did.
  bool skipNull();
  /// Reads past the next value of any type, checking its syntax.
  void skipValue();
  /// Throws `JsonSyntaxError` unless only white space is left.
  void expectEnd();

 private:
  static constexpr int maxDepth = 512;

  void enterContainer(char bracket, std::string_view what);
  bool closeIfEmpty(char bracket);
  bool continueContainer(char bracket);
  std::string_view readKey();
  /// The string starting at the current '"', unescaped; a view into the text when it holds no
  /// escapes, else into `scratch`.
  std::string_view parseString(std::string& scratch);
  void parseEscape(std::string& scratch);
  /// The number token at the current position (grammar checked); `integral` says it has neither
  /// fraction nor exponent.
  std::string_view parseNumber(bool& integral);
  std::int64_t integerIn(std::string_view what, std::int64_t low, std::int64_t high);
  void skipLiteral(std::string_view literal);
  char peekNonSpace();
  [[noreturn]] void fail(const std::string& problem) const;
  [[noreturn]] void wrongType(std::string_view what, const char* expected) const;

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::string keyScratch_;
  std::string valueScratch_;
};

}  // namespace zephalt

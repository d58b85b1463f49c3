/*
 * Tests the streaming JSON writer and reader. JsonWriter builds compact or pretty text from begin,
 * end, key and value calls, and it can reuse fragments cached in JsonFragments by owner and depth.
 * JsonReader parses strictly and throws JsonSyntaxError for malformed text. It throws
 * JsonShapeError, which carries the key being read, for well-formed values of the wrong type or
 * range.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ZephaltCore/JsonStream.h"

namespace zephalt {
namespace {

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  JsonWriter writer(JsonWriter::Style::compact);
  writer.beginArray();
  writer.string("a/b \"q\" \\ \n\t\x01 é 😀");
  // INT64_MIN is built as -MAX - 1, since its literal does not fit a signed 64-bit integer.
  writer.integer(-9223372036854775807 - 1);
  writer.unsignedInteger(18446744073709551615u);
  writer.number(0.1);
  writer.boolean(true);
  writer.null();
  writer.beginObject();
  writer.endObject();
  writer.endArray();
  EXPECT_EQ(writer.text(),
            "[\"a/b \\\"q\\\" \\\\ \\n\\t\\u0001 é 😀\",-9223372036854775808,18446744073709551615,0.1,true,null,{}]");
  // Invalid UTF-8 and non-finite numbers throw rather than produce text that is not JSON.
  EXPECT_THROW(writer.string("\xC3"), std::invalid_argument);
  EXPECT_THROW(writer.number(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

TEST(JsonWriter, PrettyLayout) {
  JsonWriter writer(JsonWriter::Style::pretty);
  writer.beginObject();
  writer.key("a");
  writer.beginArray();
  writer.integer(1);
  writer.beginArray();
  writer.endArray();
  writer.endArray();
  writer.key("b");
  writer.string("x");
  writer.endObject();
  // Pretty output indents by two spaces, puts " : " between a key and its value and keeps an empty
  // array as "[]".
  EXPECT_EQ(writer.text(), "{\n  \"a\" : [\n    1,\n    []\n  ],\n  \"b\" : \"x\"\n}");
}

/// A document with one value written through `fragment` at a depth of three, in both styles.
std::string withFragment(JsonWriter::Style style, JsonFragments* fragments, const std::shared_ptr<const void>& owner,
                         int& written) {
  JsonWriter writer(style);
  writer.useFragments(fragments);
  writer.beginArray();
  writer.beginObject();
  writer.key("files");
  // Writes the same nested value at depth three each time, so with fragments the cached text is
  // used from the second call on.
  writer.fragment(owner, [&](JsonWriter& nested) {
    ++written;
    nested.beginArray();
    nested.beginObject();
    nested.key("path");
    nested.string("a/b");
    nested.endObject();
    nested.integer(7);
    nested.endArray();
  });
  writer.key("z");
  writer.integer(1);
  writer.endObject();
  writer.endArray();
  return writer.takeText();
}

TEST(JsonWriter, AFragmentIsWrittenOnceAndReusedByteForByte) {
  const auto owner = std::make_shared<int>(0);
  for (const auto style : {JsonWriter::Style::pretty, JsonWriter::Style::compact}) {
    int written = 0;
    // Without fragments the callback runs on every call.
    const std::string plain = withFragment(style, nullptr, owner, written);
    JsonFragments fragments;
    // The first call with fragments runs the callback and the second reuses its text, so written
    // reaches 2 only after both.
    EXPECT_EQ(withFragment(style, &fragments, owner, written), plain);
    EXPECT_EQ(withFragment(style, &fragments, owner, written), plain);
    EXPECT_EQ(written, 2) << "written without fragments and once into them";
    // A sweep keeps what the last text used; the next forgets what the text since did not use.
    fragments.sweep();
    EXPECT_EQ(withFragment(style, &fragments, owner, written), plain);
    EXPECT_EQ(written, 2);
    fragments.sweep();
    fragments.sweep();
    // Two sweeps without use drop the cached entry, so the callback runs again and written becomes
    // 3.
    EXPECT_EQ(withFragment(style, &fragments, owner, written), plain);
    EXPECT_EQ(written, 3);
    // Another owner is another value, and at another depth the same value is another text.
    EXPECT_EQ(withFragment(style, &fragments, std::make_shared<int>(0), written), plain);
    EXPECT_EQ(written, 4);
    JsonWriter shallow(style);
    shallow.useFragments(&fragments);
    // At depth zero the indentation differs, so the cached depth-three text is not used and the
    // callback runs.
    shallow.fragment(owner, [&](JsonWriter& nested) {
      ++written;
      nested.beginArray();
      nested.integer(7);
      nested.endArray();
    });
    EXPECT_EQ(written, 5);
    EXPECT_EQ(shallow.text(), style == JsonWriter::Style::pretty ? "[\n  7\n]" : "[7]");
  }
  int written = 0;
  EXPECT_EQ(withFragment(JsonWriter::Style::pretty, nullptr, owner, written),
            "[\n  {\n    \"files\" : [\n      {\n        \"path\" : \"a/b\"\n      },\n      7\n    ],\n    \"z\" : "
            "1\n  }\n]");
}

TEST(JsonWriter, NumberTextKeepsEveryDigitAndRefusesWhatIsNoNumber) {
  JsonWriter writer(JsonWriter::Style::compact);
  writer.beginArray();
  // numberText writes the token verbatim, keeping trailing zeros and digits beyond what a double
  // holds.
  for (const auto* token : {"0.1", "12.50", "-5", "1e-3", "123456789012345678901234567890.123456789"})
    writer.numberText(token);
  writer.endArray();
  EXPECT_EQ(writer.text(), "[0.1,12.50,-5,1e-3,123456789012345678901234567890.123456789]");
  // Each token breaks the JSON number grammar, so it throws instead of being written.
  for (const auto* bad : {"", " 1", "1 ", "01", "1.", ".5", "+1", "NaN", "1e", "0x10", "1,2"})
    EXPECT_THROW(writer.numberText(bad), std::invalid_argument) << bad;
}

TEST(JsonReader, NumberTextIsTheTokenAsWritten) {
  const std::string text = R"([12.50, -0.0023, 1E+400, "7"])";
  JsonReader reader(text);
  std::vector<std::string> tokens;
  // Tokens read before the string "7" are kept; 1E+400 is accepted as text although no double
  // holds it, and the string raises a shape error.
  EXPECT_THROW(reader.readArray("list", [&] { tokens.emplace_back(reader.readNumberText("n")); }), JsonShapeError);
  EXPECT_EQ(tokens, (std::vector<std::string>{"12.50", "-0.0023", "1E+400"}));
}

TEST(JsonReader, ReadsStringsWithEveryEscape) {
  const std::string text = R"(["plain", "\"\\\/\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00", "é😀"])";
  JsonReader reader(text);
  std::vector<std::string> strings;
  reader.readArray("list", [&] { strings.push_back(reader.readString("item")); });
  reader.expectEnd();
  // An escaped surrogate pair becomes one four-byte UTF-8 character, matching the raw form in the
  // last item.
  EXPECT_EQ(strings, (std::vector<std::string>{"plain", "\"\\/\b\f\n\r\t", "é€😀", "é😀"}));
}

TEST(JsonReader, NumbersAreStrict) {
  // Integral values are accepted in decimal or exponent form and with surrounding whitespace.
  // Fractions, out-of-range values and non-numbers are shape errors, while grammar faults and
  // trailing tokens are syntax errors.
  const auto int64 = [](std::string text) {
    JsonReader reader(text);
    const auto value = reader.readInt64("n");
    reader.expectEnd();
    return value;
  };
  EXPECT_EQ(int64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(int64("3.0"), 3);
  EXPECT_EQ(int64("1e3"), 1000);
  EXPECT_EQ(int64(" 0 "), 0);
  for (const char* shape : {"1.5", "9223372036854775808", "\"1\"", "true", "null", "1e300"})
    EXPECT_THROW(int64(shape), JsonShapeError) << shape;
  for (const char* syntax : {"01", "+1", "1.", ".5", "-", "1e", "0x10", "1 2", ""})
    EXPECT_THROW(int64(syntax), JsonSyntaxError) << syntax;
  std::string uint32Max = "4294967295";
  EXPECT_EQ(JsonReader(uint32Max).readUInt32("n"), 4294967295u);
  std::string beyond = "4294967296";
  // One past UINT32_MAX is a shape error, not a wrap to zero.
  EXPECT_THROW(JsonReader(beyond).readUInt32("n"), JsonShapeError);
}

TEST(JsonReader, RefusesMalformedText) {
  for (const char* text : {
           "{",         "[1,]",          "{\"a\":1,}",   "{\"a\" 1}",   "{a:1}",       "[1 2]",
           "\"open",    "\"tab\there\"", "\"\\x\"",      "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"",
           "\"\\u12\"", "\"\xFF\"",      "\"\xC0\xAF\"", "tru",         "nul",         "[1]]",
           "{} {}",     "\x01",
       }) {
    JsonReader reader(text);
    // expectEnd after skipValue catches trailing text such as "[1]]" and "{} {}".
    EXPECT_THROW(
        {
          reader.skipValue();
          reader.expectEnd();
        },
        JsonSyntaxError)
        << text;
  }
  // 600 nested arrays exceed the reader's nesting limit and are refused as a syntax error.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  JsonReader reader(deep);
  EXPECT_THROW(reader.skipValue(), JsonSyntaxError);
}

TEST(JsonReader, WrongTypesNameTheKey) {
  std::string text = R"({"a":"x","b":[1],"c":{}})";
  JsonReader reader(text);
  std::vector<std::string> keys;
  // The callback must consume each value; after a shape error, skipValue consumes it so the reader
  // goes on to the next key.
  reader.readObject("top", [&](std::string_view key) {
    keys.emplace_back(key);
    try {
      if (key == "a") reader.readInt64(key);
      if (key == "b") reader.readObject(key, [](std::string_view) {});
      if (key == "c") reader.readString(key);
      ADD_FAILURE() << key;
    } catch (const JsonShapeError& error) {
      EXPECT_EQ(error.key(), key);
      reader.skipValue();
    }
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(JsonReader, KeysWithEscapesSurviveReadingTheirValue) {
  std::string text = R"({"k\u0065y":"v\u0061lue"})";
  JsonReader reader(text);
  // The key view stays valid after its value is read, even when the key needed unescaping.
  reader.readObject("top", [&](std::string_view key) {
    const auto value = reader.readString(key);
    EXPECT_EQ(key, "key");
    EXPECT_EQ(value, "value");
  });
}

}  // namespace
}  // namespace zephalt

#include <gtest/gtest.h>

#include "ZephaltCore/Json.h"
#include "ZephaltCore/JsonDocument.h"

namespace zephalt {
namespace {

using nlohmann::json;

TEST(StrictJson, RefusesWrongTypesAndRangesNamingTheKey) {
  const auto doc = json::parse(R"({"half":1.5,"big":4294967296,"neg":-1,"text":"1","whole":3.0,"ok":7,"flag":true})");
  const struct {
    std::function<void()> read;
    const char* key;
  } failures[] = {
      {[&] { strictjson::int64(doc, "half"); }, "half"},
      {[&] { strictjson::uint32(doc, "big"); }, "big"},
      {[&] { strictjson::uint64(doc, "neg"); }, "neg"},
      {[&] { strictjson::int64(doc, "text"); }, "text"},
      {[&] { strictjson::string(doc, "ok"); }, "ok"},
      {[&] { strictjson::boolean(doc, "ok"); }, "ok"},
      {[&] { strictjson::string(doc, "absent"); }, "absent"},
      {[&] { strictjson::uint16(doc, "big"); }, "big"},
  };
  for (const auto& failure : failures) {
    try {
      failure.read();
      ADD_FAILURE() << failure.key << " was accepted";
    } catch (const JsonShapeError& error) {
      EXPECT_EQ(error.key(), failure.key);
    }
  }
  EXPECT_EQ(strictjson::int64(doc, "whole"), 3);
  EXPECT_EQ(strictjson::uint32(doc, "ok"), 7u);
  EXPECT_EQ(strictjson::uint32(json::parse(R"({"max":4294967295})"), "max"), 4294967295u);
  EXPECT_TRUE(strictjson::boolean(doc, "flag"));
}

TEST(StrictJson, DatesAsSecondsSince2001) {
  const Date date = referenceDate2001 + std::chrono::milliseconds{726161229120};
  const json doc = {{"when", date2001Json(date)}};
  EXPECT_EQ(doc.dump(), R"({"when":726161229.12})");
  EXPECT_EQ(strictjson::date2001(json::parse(doc.dump()), "when"), date);
}

}  // namespace
}  // namespace zephalt

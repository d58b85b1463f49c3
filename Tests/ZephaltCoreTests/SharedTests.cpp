#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ZephaltCore/RecordJson.h"
#include "ZephaltCore/Shared.h"

namespace zephalt {
namespace {

TEST(Shared, CopiesShareUntilOneIsChanged) {
  Shared<std::vector<int>> original{1, 2, 3};
  const auto copy = original;
  EXPECT_TRUE(copy.sharesWith(original));
  EXPECT_EQ(&copy.get(), &original.get());

  original.push_back(4);
  EXPECT_FALSE(copy.sharesWith(original));
  EXPECT_EQ(copy.get(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(original.get(), (std::vector<int>{1, 2, 3, 4}));

  auto edited = copy;
  edited.edit()[0] = 9;
  EXPECT_EQ(copy[0], 1);
  EXPECT_EQ(edited[0], 9);
  EXPECT_EQ(edited.size(), 3u);
  EXPECT_EQ(edited.front(), 9);
  EXPECT_EQ(edited.back(), 3);
  EXPECT_TRUE(Shared<std::vector<int>>().empty());
}

TEST(Shared, EqualWhenSharedOrEqualInValue) {
  const Shared<std::vector<std::string>> a{"x", "y"};
  const Shared<std::vector<std::string>> sameValue{"x", "y"};
  const Shared<std::vector<std::string>> other{"x"};
  EXPECT_EQ(a, a);
  EXPECT_EQ(a, sameValue);
  EXPECT_FALSE(a.sharesWith(sameValue));
  EXPECT_NE(a, other);
  EXPECT_EQ(a, (std::vector<std::string>{"x", "y"}));
}

struct Box {
  std::string name;
  Shared<std::vector<std::int64_t>> sizes;
  bool operator==(const Box&) const = default;
};

constexpr auto boxMembers = std::tuple{jsonMember("name", &Box::name), jsonMember("sizes", &Box::sizes)};

TEST(Shared, ReadsAndWritesAsTheValueItShares) {
  const Box box{"b", Shared<std::vector<std::int64_t>>{5, 6}};
  JsonWriter writer(JsonWriter::Style::compact);
  writeJsonMembers(writer, box, DateForm::catalog, boxMembers);
  EXPECT_EQ(writer.text(), R"({"name":"b","sizes":[5,6]})");
  JsonReader reader(writer.text());
  EXPECT_EQ(readJsonMembers<Box>(reader, "box", DateForm::catalog, boxMembers), box);
}

}  // namespace
}  // namespace zephalt

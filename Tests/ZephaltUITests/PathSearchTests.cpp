#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTesting.h"
#include "ZephaltUI/Main/PathSearch.h"

namespace zephalt {
namespace {

// Hits end, and start, only where the folded text can start a new character: a search is never
// the first part of a longer character, whether that character is a letter with combining marks,
// a kana with a voiced sound mark or a Hangul syllable, all of which fold (decompose) into several
// code points.
TEST(PathSearch, AHitIsNeverPartOfALongerCharacter) {
  const std::vector<std::string> paths{
      "한국/사진.jpg",           // 0: Korean, "Korea/photo"
      "각주.txt",                // 1: "footnote"
      "하늘.png",                // 2: "sky"
      "がっこう/パン.txt",       // 3: "が" is "か" and a voiced mark, "パ" "ハ" and a semi-voiced one
      "かばん.txt",              // 4: "ば" is "は" and a voiced sound mark
      "ﾊﾟﾝ.txt",                 // 5: a half-width semi-voiced mark composes with nothing
      "Tiếng Việt/Người.doc",    // 6: Vietnamese, letters with one and two marks
      "Tieng Viet.txt",          // 7
      "re\u0301sume\u0301.pdf",  // 8: decomposed accents
      "\u0301orphan.txt",        // 9: a path that starts with a stray combining mark
  };
  std::vector<CatalogFile> files;
  for (const std::string& path : paths) files.push_back(test::catalogFile(path, 1));
  const PathSearch search(files);
  const struct {
    const char* typed;
    std::vector<std::uint32_t> matches;
  } cases[] = {
      {"하", {2}},  // not the start of "한", which has a final consonant
      {"가", {}},   // nor of "각"
      {"각", {1}},
      {"한", {0}},
      {"국", {0}},
      {"한국", {0}},
      {"\u1112\u1161\u11ab\u1100\u116e\u11a8", {0}},  // "한국" typed as jamo
      {"\u1112", {}},                                 // an initial consonant alone is no syllable
      {"\u11ab국", {}},                               // a final consonant and on: starts inside "한"
      {"か", {4}},                                    // not the start of "が"
      {"が", {3}},
      {"か\u3099", {3}},  // "が" decomposed
      {"は", {}},
      {"ば", {4}},
      {"ハ", {}},
      {"パン", {3}},
      {"ﾊ", {}},
      {"ﾊﾟ", {5}},
      {"viet", {7}},  // not the start of "Việt"
      {"việt", {6}},
      {"VIỆT", {6}},
      {"vie\u0302\u0323t", {6}},  // marks in another order, canonically the same
      {"viê", {}},                // "ệ" has a dot below as well
      {"tieng", {7}},
      {"ngươ", {}},  // "ờ" has a grave as well
      {"người", {6}},
      {"sum", {8}},
      {"sume", {}},  // stops before the acute of "é"
      {"résumé", {8}},
      {"e\u0301", {8}},
      {"\u0301", {9}},  // a mark typed alone starts a character only at the start of a path
      {"\u0301orphan", {9}},
  };
  for (const auto& c : cases) EXPECT_EQ(search.matching(c.typed), c.matches) << c.typed;
}

}  // namespace
}  // namespace zephalt

// The LOCATE reader: the lines the build writes, in any case and spacing,
// read as rules; malformed lines as file(line) errors.
#include "outside/L720x/LocateFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Good {
  const char* line;
  const char* section;
  LocateRule::Kind kind;
  uint32_t first, last;
  const char* after;
};

TEST(LocateFile, ReadsEveryFormTheBuildWrites) {
  const Good cases[] = {
      {"LOCATE  :  INT_JP_TABLE_SECTION   AFTER CODE", "INT_JP_TABLE_SECTION", LocateRule::kAfter, 0, 0, "CODE"},
      {"LOCATE  :  INTERNAL_TABLE   FROM 008000H To 0FFFFFH", "INTERNAL_TABLE", LocateRule::kRange, 0x8000, 0xFFFFF, ""},
      {"LOCATE  :  FPN_USED_RAM   AT   7a0H", "FPN_USED_RAM", LocateRule::kAt, 0x7A0, 0, ""},
      {"LOCATE  :  EXT_JP_TABLE_SECTION   AFTER    CODE", "EXT_JP_TABLE_SECTION", LocateRule::kAfter, 0, 0, "CODE"},
      {"LOCATE  :  EXTERNAL_TABLE  AT 808300H", "EXTERNAL_TABLE", LocateRule::kAt, 0x808300, 0, ""},
      {"LOCATE  :  EXT_PROGRAM   AT    818000H", "EXT_PROGRAM", LocateRule::kAt, 0x818000, 0, ""},
      {"LOCATE  :  EXT_PROGRAM   After _V_@1@_", "EXT_PROGRAM", LocateRule::kAfter, 0, 0, "_V_@1@_"},
      {"locate:data from 808001h to 808000H", "data", LocateRule::kRange, 0x808001, 0x808000, ""},
      {"\tLOCATE\t:\tDATA\tAT\tA8000H\r", "DATA", LocateRule::kAt, 0xA8000, 0, ""},
      {"LOCATE : T AT 18000H ; the first internal section", "T", LocateRule::kAt, 0x18000, 0, ""},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<LocateRule> rules;
    std::vector<LocateError> errors;
    const bool good = C_LocateFile::Parse(c.line, "a.loc", &rules, &errors);
    if (c.kind == LocateRule::kRange && c.first > c.last) {
      // A range upside down is refused, not turned round.
      EXPECT_FALSE(good);
      ASSERT_EQ(errors.size(), 1u);
      continue;
    }
    ASSERT_TRUE(good) << (errors.empty() ? "" : errors[0].text);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].section, c.section);
    EXPECT_EQ(rules[0].kind, c.kind);
    EXPECT_EQ(rules[0].first, c.first);
    if (c.kind == LocateRule::kRange) {
      EXPECT_EQ(rules[0].last, c.last);
    }
    EXPECT_EQ(rules[0].after, c.after);
    EXPECT_EQ(rules[0].file, "a.loc");
    EXPECT_EQ(rules[0].line, 1);
  }
}

TEST(LocateFile, NamesEachMalformedLineAndReadsTheRest) {
  const std::string text =
      "; template\n"
      "\n"
      "LOCATE : CODE AT 8000H\n"
      "LOCATE CODE AT 8000H\n"          // no ':'
      "LOCATE : DATA AT 8000\n"         // no H
      "LOCATE : DATA AT GH\n"           // not hex
      "LOCATE : DATA AT 123456789H\n"   // past 32 bits
      "LOCATE : DATA FROM 8000H 9000H\n"
      "LOCATE : DATA BESIDE CODE\n"
      "LOCATE :\n"
      "PLACE : DATA AT 8000H\n"
      "LOCATE : DATA AFTER\n"
      "LOCATE : TABLE AT 9000H\r\n";
  std::vector<LocateRule> rules;
  std::vector<LocateError> errors;
  EXPECT_FALSE(C_LocateFile::Parse(text, "p.loc", &rules, &errors));
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].line, 3);
  EXPECT_EQ(rules[1].section, "TABLE");
  EXPECT_EQ(rules[1].line, 13);
  std::vector<int> lines;
  for (const LocateError& e : errors) {
    EXPECT_EQ(e.file, "p.loc");
    EXPECT_FALSE(e.text.empty());
    lines.push_back(e.line);
  }
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(LocateFile, FormattedRulesReadBackAlike) {
  std::vector<LocateRule> rules;
  std::vector<LocateError> errors;
  ASSERT_TRUE(C_LocateFile::Parse("LOCATE : A AT 18000H\nLOCATE : B FROM 808000H To 80FFFFH\nLOCATE : C AFTER A\n",
                                  "f", &rules, &errors));
  std::string again;
  for (const LocateRule& r : rules) again += C_LocateFile::Format(r) + "\n";
  std::vector<LocateRule> back;
  ASSERT_TRUE(C_LocateFile::Parse(again, "f", &back, &errors));
  ASSERT_EQ(back.size(), rules.size());
  for (size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(back[i].section, rules[i].section);
    EXPECT_EQ(back[i].kind, rules[i].kind);
    EXPECT_EQ(back[i].first, rules[i].first);
    EXPECT_EQ(back[i].last, rules[i].last);
    EXPECT_EQ(back[i].after, rules[i].after);
  }
}

}  // namespace

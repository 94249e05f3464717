// The LOCATE reader: the lines the build writes, in any case and spacing,
// read as rules; malformed lines as file(line) errors.
#include "outside/L720x/LocateFile.h"

#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each test hands LOCATE text to C_LocateFile::Parse and compares the rules and errors that come
// back; nothing is shared between tests. A malformed line makes Parse return false, yet the rules
// of the sound lines are still delivered, so tests look at the result, the rules and the errors
// separately. Single lines are checked field by field against a Good row, formatted rules are
// parsed a second time, and whole golden files are reduced by Notation to one string that is
// compared with a table.
struct Good {
  const char* line;
  const char* section;
  LocateRule::Kind kind;
  // An address rule uses first alone and a range uses both; rows of the other kinds carry 0 for
  // last, which is not compared.
  uint32_t first, last;
  // Empty for address and range rows, and compared there too, so Parse must leave the name empty
  // for those kinds.
  const char* after;
};

// Keywords match in any case, but section names keep the case they were written in. Tabs and a
// closing carriage return count as blanks, and text after a semicolon is dropped.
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
      // Eight digits, the most an address has.
      {"LOCATE : TOP AT FFFFFFFFH", "TOP", LocateRule::kAt, 0xFFFFFFFF, 0, ""},
      {"LOCATE : EXT FROM 00808001H To 0081FFFFH", "EXT", LocateRule::kRange, 0x808001, 0x81FFFF, ""},
  };
  // The vectors are new for each row, so a rule or error left by one line cannot satisfy the
  // checks of the next.
  for (const Good& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<LocateRule> rules;
    std::vector<LocateError> errors;
    const bool good = C_LocateFile::Parse(c.line, "a.loc", &rules, &errors);
    // The row's own numbers choose the branch: 808001H to 808000H has first above last, so that
    // row expects a refusal instead of a rule.
    if (c.kind == LocateRule::kRange && c.first > c.last) {
      // A range upside down is refused, not turned round.
      EXPECT_FALSE(good);
      ASSERT_EQ(errors.size(), 1u);
      continue;
    }
    // Stops here on failure, because the checks below index rules[0]. The message tests for an
    // empty list first, as a failed parse might have left no error to quote.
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

// Of the thirteen lines, 3 and 13 are sound, 1 and 2 are a comment and an empty line, and 4 to 12
// each break one rule of the syntax.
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
  // The line numbers are gathered in the order reported and compared as a whole, so a missing,
  // doubled or misplaced error fails the test.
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
  // The line end is added here so that the joined rules stay on separate lines when they are
  // parsed again.
  std::string again;
  for (const LocateRule& r : rules) again += C_LocateFile::Format(r) + "\n";
  std::vector<LocateRule> back;
  ASSERT_TRUE(C_LocateFile::Parse(again, "f", &back, &errors));
  // The sizes must agree before the loop uses one index for both lists.
  ASSERT_EQ(back.size(), rules.size());
  for (size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(back[i].section, rules[i].section);
    EXPECT_EQ(back[i].kind, rules[i].kind);
    EXPECT_EQ(back[i].first, rules[i].first);
    // Compared for each kind, unlike in the first test: both sides come from Parse, so even an
    // unused last has to come out the same.
    EXPECT_EQ(back[i].last, rules[i].last);
    EXPECT_EQ(back[i].after, rules[i].after);
  }
}

// The rules in a short notation: "NAME@addr", "NAME=first..last",
// "NAME>other", the addresses in hexadecimal, space-separated.
std::string Notation(const std::vector<LocateRule>& rules) {
  std::string text;
  // Room for 63 characters and the terminator; snprintf cuts a longer AFTER name instead of
  // overrunning the buffer.
  char part[64];
  for (const LocateRule& r : rules) {
    // The blank goes before each rule except the first, so the result has no trailing blank and
    // can equal a table entry exactly.
    if (!text.empty()) text += ' ';
    text += r.section;
    // Each kind overwrites part, so a new kind needs its own line here or the text of the rule
    // before would be appended again. Addresses carry no leading zeros: 008000H becomes @8000.
    if (r.kind == LocateRule::kAt) std::snprintf(part, sizeof part, "@%X", r.first);
    if (r.kind == LocateRule::kRange) std::snprintf(part, sizeof part, "=%X..%X", r.first, r.last);
    // The name is passed as an argument, not as the format, so the golden name _X_%s%n_ is copied
    // literally.
    if (r.kind == LocateRule::kAfter) std::snprintf(part, sizeof part, ">%s", r.after.c_str());
    text += part;
  }
  return text;
}

// Every golden file of the build's locate writers reads without a fault,
// and each line names the section and the place that the writer's case
// meant (the shifted table ends, the bank after a block, the external
// start). A golden file without a row here fails the test.
TEST(LocateFile, ReadsEveryGoldenFileOfTheWriters) {
  // The beginning shared by the cw internal files. The play_by_index row builds on it directly,
  // because INTERNAL_TABLE comes between the template and FPN_USED_RAM there.
  const std::string cwTemplate = "CODE@8000 INT_JP_TABLE_SECTION>CODE";
  const std::string cwInternal = cwTemplate + " FPN_USED_RAM@900";
  const std::map<std::string, std::string> expected = {
      {"cw_plain.int.loc", cwInternal},
      {"cw_plain.ext.loc", "EXT_JP_TABLE_SECTION>CODE"},
      {"cw_after_block.int.loc", cwInternal},
      {"cw_after_block.ext.loc", "EXT_JP_TABLE_SECTION>CODE SONGS>_RES_VOICE TALK=808001..83FFFF"},
      {"cw_event_sections.int.loc", cwInternal + " CODE_A@18000 CODE_B=8000..3FFFE"},
      {"cw_event_sections.ext.loc", "EXT_JP_TABLE_SECTION@808001 SONGS@808301 TALK=808001..83FFFF"},
      {"cw_page0_chip.int.loc", cwTemplate},
      {"cw_page0_chip.ext.loc", "EXT_JP_TABLE_SECTION>CODE"},
      {"cw_play_by_index.int.loc", cwTemplate + " INTERNAL_TABLE=8000..3FFFE FPN_USED_RAM@900"},
      {"cw_play_by_index.ext.loc", "EXT_JP_TABLE_SECTION>CODE EXTERNAL_TABLE@808001 SONGS@819C41"},
      {"cw_program_before_resources.int.loc", cwInternal},
      {"cw_program_before_resources.ext.loc", "EXT_JP_TABLE_SECTION>CODE SONGS=808001..808001"},
      {"cw_too_big.int.loc", cwInternal},
      {"cw_too_big.ext.loc", "EXT_JP_TABLE_SECTION>CODE SONGS=808001..83FFFF"},
      {"ext_plain.ext.loc", "EXT_PROGRAM@808001"},
      {"ext_bank_shifts.ext.loc", "INTERNAL_TABLE=8000..2FFFF EXTERNAL_TABLE@828000 EXT_PROGRAM@828000"},
      {"ext_after_block.ext.loc", "EXT_PROGRAM@809001"},
      {"ext_block_at_bank_end.ext.loc", "EXT_PROGRAM@818000"},
      {"ext_block_at_rom_end.ext.loc", "EXT_PROGRAM>_X_%s%n_"},
      {"ext_sub_project.ext.loc", "EXT_PROGRAM@808001 MORE@828000 X>MORE"},
  };
  const std::string folder = std::string(va::test::FixturesDir()) + "locate/";
  const std::vector<std::string> files = platform::ListDirectory(folder, "*.loc");
  // Catches a row whose golden file has gone; the lookup in the loop catches the opposite, a file
  // without a row.
  EXPECT_EQ(files.size(), expected.size());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(folder + file, &text));
    std::vector<LocateRule> rules;
    std::vector<LocateError> errors;
    // An expectation rather than an assertion, so a file with a bad line still has its remaining
    // rules compared below.
    EXPECT_TRUE(C_LocateFile::Parse(text, file, &rules, &errors))
        << errors[0].file << "(" << errors[0].line << "): " << errors[0].text;
    const auto row = expected.find(file);
    // Has to stop the test, since row->second must not be read through the end iterator.
    ASSERT_NE(row, expected.end()) << "no expected rules for this golden file";
    // The order of the rules counts as well as their content.
    EXPECT_EQ(Notation(rules), row->second);
  }
}

}  // namespace

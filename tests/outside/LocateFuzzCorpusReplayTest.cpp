// Replays the committed corpus of the LOCATE reader's fuzz harness through
// its entry function, so that every input once found to fail stays fixed.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LocateFuzzCorpus, ReaderReplays) {
  const std::string folder = std::string(VA_SOURCE_DIR) + "tests/fuzz/corpus/locate_reader/";
  const std::vector<std::string> inputs = platform::ListDirectory(folder, "*", platform::ListKind::Files);
  ASSERT_FALSE(inputs.empty()) << folder;
  for (const std::string& input : inputs) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(folder + input, &bytes)) << input;
    SCOPED_TRACE(input);
    EXPECT_EQ(fuzz::LocateReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

// The carriage-return cases of the corpus: a CR is a blank, never part of
// a name.
TEST(LocateFuzzCorpus, CarriageReturnsAreBlanks) {
  std::vector<LocateRule> rules;
  std::vector<LocateError> errors;
  EXPECT_FALSE(C_LocateFile::Parse("LOCATE : A AFTER B\r\r\nLOCATE : X AT 1H\r\rY\n", "c.loc", &rules, &errors));
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].after, "B");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 2);
}

}  // namespace

// Replays the committed corpora of the stand-ins' readers (the LOCATE
// reader, the audio service's wave reader, Stockroom's definition reader)
// through their fuzz entry functions, so that every input once found to
// fail stays fixed.
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LocateFuzzCorpus, ReaderReplays) { fuzz::ReplayCorpus("locate_reader", fuzz::LocateReader); }
TEST(WaveFuzzCorpus, ReaderReplays) { fuzz::ReplayCorpus("wave_reader", fuzz::WaveReader); }
TEST(NresFuzzCorpus, ReaderReplays) { fuzz::ReplayCorpus("nres_reader", fuzz::NresReader); }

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

// Replays the committed corpus of the dependency record's fuzz harness
// through its entry function, so that every input once found to fail stays
// fixed.
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(DepRecordFuzzCorpus, ReaderReplays) {
  fuzz::ReplayCorpus("dep_record", fuzz::DependencyRecord);
}

}  // namespace

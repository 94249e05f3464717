// Replays the committed corpora of the object reader and writer harnesses
// through their entry functions in the normal build (and the sanitizer
// build), so that every input once found to fail stays fixed.
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(ObjectFuzzCorpus, ReaderReplays) { fuzz::ReplayCorpus("obj_reader", fuzz::ObjectReader); }
TEST(ObjectFuzzCorpus, WriterReplays) { fuzz::ReplayCorpus("obj_writer", fuzz::ObjectWriter); }

}  // namespace

// Replays the committed corpus of the parser-runtime fuzz target through
// its entry function, so that every input once found to fail stays fixed
// here (and under the sanitizers in the sanitizer build).
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(ParserRuntimeFuzzCorpus, Replays) { fuzz::ReplayCorpus("parser_runtime", fuzz::ParserRuntime); }

}  // namespace

// Replays the committed corpora of the parser-runtime and script-reader
// fuzz targets through their entry functions, so that every input once found to fail stays fixed
// here (and under the sanitizers in the sanitizer build).
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(ParserRuntimeFuzzCorpus, Replays) { fuzz::ReplayCorpus("parser_runtime", fuzz::ParserRuntime); }
TEST(ScriptReaderFuzzCorpus, Replays) { fuzz::ReplayCorpus("script_reader", fuzz::ScriptReader); }

}  // namespace

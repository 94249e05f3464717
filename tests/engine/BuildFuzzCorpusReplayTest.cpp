// Replays the committed corpora of the build engine's fuzz harnesses (the
// library version trailer, the tool-message matcher, the map-file figures)
// through their entry functions, so that every input once found to fail
// stays fixed.
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildFuzzCorpus, LibFileInfoReplays) { fuzz::ReplayCorpus("lib_file_info", fuzz::LibFileInfo); }
TEST(BuildFuzzCorpus, ToolMessageReplays) { fuzz::ReplayCorpus("tool_message", fuzz::ToolMessage); }
TEST(BuildFuzzCorpus, MapFileReplays) { fuzz::ReplayCorpus("map_file", fuzz::MapFile); }

}  // namespace

// Replays the committed corpora of the object reader and writer harnesses
// through their entry functions in the normal build (and the sanitizer
// build), so that every input once found to fail stays fixed.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ReplayObjectCorpus(const std::string& corpus, int (*entry)(const uint8_t*, size_t)) {
  const std::string folder = std::string(VA_SOURCE_DIR) + "tests/fuzz/corpus/" + corpus + "/";
  const std::vector<std::string> inputs = platform::ListDirectory(folder, "*", platform::ListKind::Files);
  ASSERT_FALSE(inputs.empty()) << folder;
  for (const std::string& input : inputs) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(folder + input, &bytes)) << input;
    SCOPED_TRACE(input);
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  fuzz::RemoveScratchFolder();
}

TEST(ObjectFuzzCorpus, ReaderReplays) { ReplayObjectCorpus("obj_reader", fuzz::ObjectReader); }
TEST(ObjectFuzzCorpus, WriterReplays) { ReplayObjectCorpus("obj_writer", fuzz::ObjectWriter); }

}  // namespace

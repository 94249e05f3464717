// Replays the committed corpus of the parser-runtime fuzz target through
// its entry function, so that every input once found to fail stays fixed
// here (and under the sanitizers in the sanitizer build).
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ParserRuntimeFuzzCorpus, Replays) {
  const std::string folder = std::string(VA_SOURCE_DIR) + "tests/fuzz/corpus/parser_runtime/";
  const std::vector<std::string> files = platform::ListDirectory(folder, "*", platform::ListKind::Files);
  ASSERT_FALSE(files.empty()) << folder;
  for (const std::string& name : files) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(folder + name, &bytes)) << name;
    SCOPED_TRACE(name);
    EXPECT_EQ(fuzz::ParserRuntime(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

}  // namespace

// Replays the committed fuzz corpora through the fuzz targets' entry
// functions, so that every input once found to crash stays fixed in the
// normal build (and under the sanitizers in the sanitizer build).
#include "fuzz/FuzzTargets.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using Entry = int (*)(const uint8_t*, size_t);

void Replay(const std::string& corpus, Entry entry) {
  const std::string folder = std::string(VA_SOURCE_DIR) + "tests/fuzz/corpus/" + corpus + "/";
  const std::vector<std::string> files = platform::ListDirectory(folder, "*", platform::ListKind::Files);
  ASSERT_FALSE(files.empty()) << folder;
  for (const std::string& name : files) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(folder + name, &bytes)) << name;
    SCOPED_TRACE(name);
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

TEST(FuzzCorpus, IniReaderReplays) {
  Replay("ini_reader", fuzz::IniReader);
  fuzz::RemoveScratchFolder();
}

TEST(FuzzCorpus, EncipheredHeaderReplays) {
  Replay("enc_header", fuzz::EncipheredHeader);
  fuzz::RemoveScratchFolder();
}

// A harness process that ends normally, as libFuzzer ends its runs, leaves
// no scratch folder behind.
TEST(FuzzCorpus, HarnessProcessRemovesItsScratchFolder) {
  std::fflush(nullptr);  // the child's exit must not write the parent's buffers again
  const pid_t child = fork();
  if (child == 0) {
    const std::string text = "[S]\nk=v\n";
    fuzz::IniReader(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::exit(platform::IsDirectory(fuzz::ScratchFolder() + "out") ? 0 : 3);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(platform::PathFileExists(platform::GetTempPath() + "va_fuzz_" + std::to_string(child)));
}

}  // namespace

// Replays the committed fuzz corpora through the fuzz targets' entry
// functions, so that every input once found to crash stays fixed in the
// normal build (and under the sanitizers in the sanitizer build).
#include "fuzz/CorpusReplay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FuzzCorpus, IniReaderReplays) { fuzz::ReplayCorpus("ini_reader", fuzz::IniReader); }
TEST(FuzzCorpus, EncipheredHeaderReplays) { fuzz::ReplayCorpus("enc_header", fuzz::EncipheredHeader); }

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

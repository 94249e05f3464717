// Replays a committed fuzz corpus through a harness's entry function in
// the normal test build (and the sanitizer build), so that every input
// once found to fail stays fixed.
#pragma once

#include "FuzzTargets.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace fuzz {

// Every file of tests/fuzz/corpus/<corpus>/ through `entry`; an empty or
// missing corpus fails the test. The scratch folder goes afterwards.
inline void ReplayCorpus(const std::string& corpus, int (*entry)(const uint8_t*, size_t)) {
  // Appended step by step: gcc 12 warns falsely (array-bounds) on the
  // chained form for some lengths of the source folder's path.
  std::string folder = va::test::SourceDir();
  folder += "tests/fuzz/corpus/";
  folder += corpus;
  folder += '/';
  const std::vector<std::string> inputs = platform::ListDirectory(folder, "*", platform::ListKind::Files);
  ASSERT_FALSE(inputs.empty()) << folder;
  for (const std::string& input : inputs) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(folder + input, &bytes)) << input;
    SCOPED_TRACE(input);
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
  RemoveScratchFolder();
}

}  // namespace fuzz

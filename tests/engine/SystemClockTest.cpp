// The clock's derived settings and the choice of the clock generator, and
// the generator stand-ins themselves.
#include "engine/SystemClock.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Checks clock settings as pure table lookups first, then the generator libraries those settings
// lead to. The first two tests compare chip and clock pairs with expected divisors, divider codes,
// library names and call forms. The last one follows the whole path: the chip picks a library and
// a form, the library is loaded and called, and the assembler text it leaves on disk is read back.
TEST(SystemClockTest, PlaybackDivisorAndDividerCodeByChip) {
  const struct {
    const char* chip;
    int32_t clock;
    int32_t divisor;
    int32_t divider;
  } cases[] = {
      {"K640L330", 6144000, 2, 2},   // 24000 Hz at divisor 256
      {"K630H001", 4096000, 1, 2},   // 21333 Hz at 192 beats 16000 at 256
      {"K720L100", 8192000, 3, 2},   // 25600 Hz at 320
      {"R640D010", 6144000, 0, 5},   // no synthesis configuration: no divisor
      {"R640D010", 1024000, 0, 0},   // 0.5 truncates to 0
      {"R640D010", 12000000, 0, 11},
      {"K720H010", 6144000, 0, 0},
      {"R720D010", 6144000, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChoosePlaybackDivisor(c.chip, c.clock, nullptr), c.divisor) << c.chip << " " << c.clock;
    EXPECT_EQ(GetClockDividerCode(c.chip, c.clock), c.divider) << c.chip << " " << c.clock;
  }
  // The second argument is an index, not the divisor itself: 5 selects 448, so 6144000 gives 13714
  // after integer division, and 9 selects 192, giving 32000.
  EXPECT_EQ(GetPlaybackRate(6144000, 5), 6144000 / 448);
  EXPECT_EQ(GetPlaybackRate(6144000, 9), 6144000 / 192);
}

TEST(SystemClockTest, GeneratorByChip) {
  const struct {
    const char* chip;
    const char* library;
    int32_t six;
  } cases[] = {
      {"R640D010", "GClk640D.dll", 1}, {"  k640l330 ", "GClk640H.dll", 1},
      {"K720L100", "GClk640H.dll", 1}, {"K630H001", "GClk640H.dll", 1},
      {"K720H010", "GClkK720H.dll", 0}, {"R210A", "GClk720.dll", 0},
  };
  for (const auto& c : cases) {
    // Starts at -1, which no row expects, so a lookup that leaves the flag unset fails.
    int32_t six = -1;
    EXPECT_STREQ(GetClockGeneratorLibrary(c.chip, &six), c.library) << c.chip;
    EXPECT_EQ(six, c.six) << c.chip;
  }
}

// Each stand-in writes its own chips' source in its own form and refuses
// the rest without writing.
TEST(SystemClockTest, GeneratorStandInsWriteTheirFormAndRefuse) {
  // The process id keeps test processes running at once from sharing the file.
  const std::string path = "/tmp/gclk_test_" + std::to_string(getpid()) + ".asm.app";
  const struct {
    const char* chip;
    int32_t clock;
    int32_t written;
    const char* firstLine;
  } cases[] = {
      {"K720H010", 4096000, 1, "; GClkK720H GenSysClkAsm(\"" },
      {"R210A", 6144000, 1, "; GClk720 GenSysClkAsm(\""},
      {"K640L330", 6144000, 1, "; GClk640H GenSysClkAsm(\""},
      {"K640L330", 12000001, 0, nullptr},
      {"K640L330", 999999, 0, nullptr},
  };
  for (const auto& c : cases) {
    // All cases share one path, so a file left by the previous case would make a refusal look like
    // a write.
    std::remove(path.c_str());
    int32_t six = 0;
    const std::string library = std::string(GetClockGeneratorLibrary(c.chip, &six));
    platform::HMODULE module = platform::LoadLibrary((va::test::BinDir() + library).c_str());
    ASSERT_NE(module, nullptr) << platform::GetLoadError();
    int32_t result = 0;
    // The flag decides the function type; calling the entry through the wrong one would be
    // undefined behaviour.
    if (six) {
      int32_t divider = 2;
      auto entry = platform::GetProc<GenSysClkAsm6Fn>(module, "GenSysClkAsm");
      ASSERT_NE(entry, nullptr);
      result = entry(path.c_str(), c.clock, c.chip, 2, &divider, "");
      EXPECT_EQ(entry("", c.clock, c.chip, 2, &divider, ""), 0);
    } else {
      auto entry = platform::GetProc<GenSysClkAsm3Fn>(module, "GenSysClkAsm");
      ASSERT_NE(entry, nullptr);
      result = entry(path.c_str(), c.clock, c.chip);
      // Another library's chip is refused.
      EXPECT_EQ(entry(path.c_str(), c.clock, "K640L330"), 0);
    }
    platform::FreeLibrary(module);
    EXPECT_EQ(result, c.written) << c.chip << " " << c.clock;
    std::ifstream in(path);
    EXPECT_EQ(in.good(), c.written != 0) << c.chip;
    // Refused cases have a null firstLine, which rfind must not receive.
    if (!c.written) continue;
    std::stringstream text;
    text << in.rdbuf();
    // Searching backwards from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(text.str().rfind(c.firstLine, 0), 0u) << text.str();
    EXPECT_NE(text.str().find("_SYSCLK_HZ:\tDL\t" + std::to_string(c.clock)), std::string::npos);
    // Only the six-argument form records the extra arguments, so the three-argument text must lack
    // them.
    EXPECT_EQ(text.str().find(", 2, 2, \"\")") != std::string::npos, six != 0) << text.str();
  }
  std::remove(path.c_str());
}

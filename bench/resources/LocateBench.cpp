// The 720-family locator on many resources, and the K640H instrument
// packing, as a build runs them on the real statistics hub.
//
//   bench_locate r720 SIZES OUT   places one whole resource per line of
//                                 SIZES (its size in bytes) in internal ROM
//                                 (banks 0x7F down to 0) and writes each
//                                 resource's bank and address to OUT, one
//                                 "bank address size" line each, in hex;
//                                 timed from outside by locate.sh
//   bench_locate growth           prints the growth of the K640H packing
//                                 from 200 to 2,000 looped instruments
//                                 (10 is linear growth)
#include "resources/LocatorTestSupport.h"
#include "resources/locator/ResourceLocatorK640H.h"
#include "resources/locator/ResourceLocatorR720.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

// Type 129 is never split: each resource is one piece, as a linker
// segment is.
constexpr int32_t kWholeType = 129;

int PlaceR720(const char* sizesPath, const char* outPath) {
  std::ifstream sizes(sizesPath);
  LocatorProject project;
  std::vector<I_PrjStatResUIDInfo*> parts;
  uint32_t size = 0;
  while (sizes >> size) {
    const std::string key = "r" + std::to_string(parts.size()) + ".lfm";
    parts.push_back(project.Resource(key.c_str(), kWholeType, static_cast<int32_t>(size)));
  }
  C_ResourceLocatorR720 locator(0);
  if (!locator.Locate(&project.hub, 0x7F, 0xFFFF, 0x80, 0x8000, 0x80, 0x8000, 0, 0)) {
    std::fprintf(stderr, "locate failed: %s\n", locator.GetErrorText());
    return 1;
  }
  FILE* out = std::fopen(outPath, "w");
  if (!out) return 1;
  for (I_PrjStatResUIDInfo* part : parts) {
    for (const Piece& p : LocatorProject::Pieces(part))
      std::fprintf(out, "%x %x %x\n", p.startBank, p.startAddress,
                   p.endAddress - p.startAddress + 1);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

// Seconds to pack `count` instruments of seeded sizes, most of them looped,
// into enough bank pairs.
double PackSeconds(uint32_t count) {
  std::mt19937 random(count);
  auto pick = [&](uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(random);
  };
  LocatorProject project;
  PackingLocator locator;
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = "i" + std::to_string(i) + ".wav";
    const uint32_t head = pick(0, 800), loop = pick(64, 1200);
    const bool looped = pick(0, 3) != 0;
    const uint32_t size = looped ? head + loop : pick(1, 2000);
    std::vector<std::pair<uint32_t, uint32_t>> loops;
    if (looped) loops.emplace_back(head, head + loop - 1);
    locator.sounds[name] = std::make_unique<FakeSound>(size, loops);
    project.Resource(name.c_str(), 38, 1, 0, 1);
    total += size + 64;
  }
  const uint32_t topBank = static_cast<uint32_t>(std::min<uint64_t>(0x7F, 2 + total * 3 / 2 / 0x8000));
  auto start = std::chrono::steady_clock::now();
  const bool ok = locator.Locate(&project.hub, topBank, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF,
                                 kInstrumentFilter, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) std::printf("packing of %u failed: %s\n", count, locator.GetErrorText());
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "r720") == 0) return PlaceR720(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "growth") == 0) {
    // The best of five runs of each size: a loaded machine only adds time.
    double small = 1e9, large = 1e9;
    for (int run = 0; run < 5; ++run) {
      small = std::min(small, PackSeconds(200));
      large = std::min(large, PackSeconds(2000));
    }
    std::printf("growth K640H packing 2000/200: %.2f\n", large / small);
    return 0;
  }
  std::fprintf(stderr, "usage: bench_locate r720 SIZES OUT | bench_locate growth\n");
  return 2;
}

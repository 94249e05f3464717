// What VaCmd asks of the allocator before it runs a command.
#include "host/VaHeap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(VaHeap, SettingsAreAskedForOnlyWhenNothingSaysOtherwise) {
  struct Case {
    const char* current;      // GLIBC_TUNABLES now; null: not set
    bool hugePagesOnRequest;  // the kernel gives huge pages on request
    std::optional<std::string> wanted;
  };
  const std::string both = "glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=65535";
  const std::vector<Case> cases = {
      {nullptr, true, both},
      {"", true, both},
      // Huge pages are asked for only where the kernel gives them on
      // request; the cache of freed blocks everywhere.
      {nullptr, false, "glibc.malloc.tcache_count=65535"},
      // The user's other settings are kept, in their order.
      {"glibc.malloc.check=3", true, "glibc.malloc.check=3:" + both},
      {"glibc.malloc.check=3:glibc.malloc.tcache_count=0", true,
       "glibc.malloc.check=3:glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
      // A choice already made stands, wherever it is and whatever it says;
      // this is also what stops a restarted VaCmd from starting again.
      {"glibc.malloc.hugetlb=1", true, "glibc.malloc.hugetlb=1:glibc.malloc.tcache_count=65535"},
      {"glibc.malloc.hugetlb=0:glibc.malloc.tcache_count=7", true, std::nullopt},
      {"glibc.malloc.tcache_count=7:glibc.malloc.check=3:glibc.malloc.hugetlb=2", true,
       std::nullopt},
      {"glibc.malloc.hugetlb:glibc.malloc.tcache_count", true, std::nullopt},
      {"glibc.malloc.tcache_count=7", false, std::nullopt},
      // Names that only begin or end alike are other settings.
      {"glibc.malloc.hugetlbx=0:x.glibc.malloc.tcache_count=1", true,
       "glibc.malloc.hugetlbx=0:x.glibc.malloc.tcache_count=1:" + both},
  };
  for (const Case& c : cases) {
    const std::string shown = c.current ? c.current : "(not set)";
    EXPECT_EQ(VaHeapTunables(c.current, c.hugePagesOnRequest), c.wanted) << shown;
    // What is asked for is never asked for twice.
    if (c.wanted) {
      EXPECT_EQ(VaHeapTunables(c.wanted->c_str(), c.hugePagesOnRequest), std::nullopt) << shown;
    }
  }
}

// A process whose allocator is to give huge pages lines its heap up with
// them; one whose allocator will not (another choice, or none yet) does not.
TEST(VaHeap, TheHeapIsLinedUpWithHugePagesOnlyWhenTheAllocatorAsksForThem) {
  const struct {
    const char* current;  // GLIBC_TUNABLES; null: not set
    bool asks;
  } cases[] = {
      {nullptr, false},
      {"", false},
      {"glibc.malloc.hugetlb=1", true},
      {"glibc.malloc.check=3:glibc.malloc.hugetlb=1", true},
      {"glibc.malloc.hugetlb=1:glibc.malloc.check=3", true},
      {"glibc.malloc.hugetlb=0", false},
      // Huge pages of the reserved pool, not the transparent ones.
      {"glibc.malloc.hugetlb=2", false},
      {"glibc.malloc.hugetlb", false},
      {"glibc.malloc.hugetlb=10", false},
      // The last setting of a name is the one the allocator takes.
      {"glibc.malloc.hugetlb=1:glibc.malloc.hugetlb=0", false},
      {"glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1", true},
      {"glibc.malloc.hugetlbx=1", false},
      {"x.glibc.malloc.hugetlb=1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VaHeapAsksHugePages(c.current), c.asks) << (c.current ? c.current : "(not set)");
  }
  // What VaCmd asks for when nothing says otherwise is what it then finds.
  EXPECT_TRUE(VaHeapAsksHugePages(VaHeapTunables(nullptr, true)->c_str()));
}

TEST(VaHeap, HugePagesAreAskedForOnlyWhereTheKernelGivesThemOnRequest) {
  EXPECT_TRUE(VaHugePagesOnRequest("always [madvise] never\n"));
  // Given to every heap anyway, or never given: asking would only cost a start.
  EXPECT_FALSE(VaHugePagesOnRequest("[always] madvise never\n"));
  EXPECT_FALSE(VaHugePagesOnRequest("always madvise [never]\n"));
  // No such settings file.
  EXPECT_FALSE(VaHugePagesOnRequest(""));
}

}  // namespace

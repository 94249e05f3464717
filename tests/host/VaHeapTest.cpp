// What VaCmd asks of the allocator before it runs a command.
#include "host/VaHeap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(VaHeap, HugePagesAreAskedForOnlyWhenNothingSaysOtherwise) {
  struct Case {
    const char* current;  // GLIBC_TUNABLES now; null: not set
    std::optional<std::string> wanted;
  };
  const std::vector<Case> cases = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      // The user's other settings are kept, in their order.
      {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.check=3:glibc.malloc.tcache_count=0",
       "glibc.malloc.check=3:glibc.malloc.tcache_count=0:glibc.malloc.hugetlb=1"},
      // A choice already made stands, wherever it is and whatever it says;
      // this is also what stops a restarted VaCmd from starting again.
      {"glibc.malloc.hugetlb=1", std::nullopt},
      {"glibc.malloc.hugetlb=0", std::nullopt},
      {"glibc.malloc.check=3:glibc.malloc.hugetlb=2", std::nullopt},
      {"glibc.malloc.hugetlb", std::nullopt},
      // Names that only begin or end alike are other settings.
      {"glibc.malloc.hugetlbx=0", "glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1"},
      {"x.glibc.malloc.hugetlb=0", "x.glibc.malloc.hugetlb=0:glibc.malloc.hugetlb=1"},
  };
  for (const Case& c : cases) {
    const std::string shown = c.current ? c.current : "(not set)";
    EXPECT_EQ(VaHeapTunables(c.current), c.wanted) << shown;
    // What is asked for is never asked for twice.
    if (c.wanted) {
      EXPECT_EQ(VaHeapTunables(c.wanted->c_str()), std::nullopt) << shown;
    }
  }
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

#include "host/VaHeap.h"

#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb";
// The number of freed blocks of one size that the allocator keeps at hand
// for the next request of that size, at its largest. A build frees and
// makes again tens of thousands of statistics and file records of a few
// sizes; with the default 7 the rest went to the allocator's bins, whose
// sorting and merging grew faster than the project (a full build of 2,000
// sources and 20,000 sounds: about a sixth less user time).
constexpr char kCacheCount[] = "glibc.malloc.tcache_count";
constexpr char kCacheCountValue[] = "65535";

// The value that the settings ("name=value", separated by ':') give
// `name` last; empty for a name without a value, nothing for a name they
// do not hold.
std::optional<std::string_view> SettingValue(std::string_view settings, std::string_view name) {
  std::optional<std::string_view> value;
  size_t at = 0;
  while (at <= settings.size()) {
    size_t end = settings.find(':', at);
    if (end == std::string_view::npos) end = settings.size();
    const std::string_view setting = settings.substr(at, end - at);
    const size_t equals = setting.find('=');
    if (setting.substr(0, equals) == name) {
      value = equals == std::string_view::npos ? std::string_view() : setting.substr(equals + 1);
    }
    at = end + 1;
  }
  return value;
}

}  // namespace

std::optional<std::string> VaHeapTunables(const char* current, bool hugePagesOnRequest) {
  const std::string_view now = current ? current : "";
  std::string wanted(now);
  bool added = false;
  auto add = [&](std::string_view name, std::string_view value) {
    if (SettingValue(now, name)) return;
    if (!wanted.empty()) wanted += ':';
    wanted.append(name).append("=").append(value);
    added = true;
  };
  if (hugePagesOnRequest) add(kHugePages, "1");
  add(kCacheCount, kCacheCountValue);
  if (!added) return std::nullopt;
  return wanted;
}

bool VaHeapAsksHugePages(const char* current) {
  return SettingValue(current ? current : "", kHugePages) == "1";
}

bool VaHugePagesOnRequest(const std::string& modeText) {
  return modeText.find("[madvise]") != std::string::npos;
}

namespace {

// The memory that puts the heap's free end on a huge-page boundary, held
// for the process's life where a leak check finds it. Nothing reads it:
// without volatile the compiler drops the store, and with it the
// allocation.
void* volatile g_vaHeapLead = nullptr;

// The allocator's first step of the heap is not aligned to a huge page, so
// none of it lies on one, and the next step goes on from its end: what a
// build allocates first (the project, the definitions, the kept
// statistics) would fault 4 KB at a time. The rest of the heap up to the
// next 2 MB boundary is taken once and never touched; what follows it is
// handed out on huge pages.
void StartHeapAtHugePageBoundary() {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  // A block larger than any freed so far comes from the heap's free end,
  // which it then gives back.
  constexpr size_t kProbe = size_t{64} << 10;
  void* probe = std::malloc(kProbe);
  if (!probe) return;
  const uintptr_t start = reinterpret_cast<uintptr_t>(probe);
  std::free(probe);
  const auto up = [](uintptr_t address) { return (address + kHugePage - 1) & ~(kHugePage - 1); };
  // A huge page is given only for 2 MB that lie whole in the heap when it
  // is first touched: one that the heap's end cuts is passed over too.
  uintptr_t boundary = up(start);
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (boundary + kHugePage > end) boundary = up(end);
  // Taken from `start`, the lead's block ends where the next block's
  // header begins: at the boundary.
  if (boundary - start >= kProbe && boundary - start <= 4 * kHugePage) {
    g_vaHeapLead = std::malloc(boundary - start);
  }
}

}  // namespace

void SetUpVaHeap(char** argv) {
  // Freed memory stays for the next allocation instead of going back to the
  // kernel (and being faulted in again), and the heap grows 32 MB at a time.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 32 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);

  // A set-user-ID start drops the allocator settings from the environment:
  // starting again would never end.
  if (getauxval(AT_SECURE) != 0) return;
  const char* current = std::getenv(kTunables);
  std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string mode((std::istreambuf_iterator<char>(modeFile)), std::istreambuf_iterator<char>());
  const std::optional<std::string> wanted = VaHeapTunables(current, VaHugePagesOnRequest(mode));
  if (!wanted) {
    if (VaHeapAsksHugePages(current)) StartHeapAtHugePageBoundary();
    return;
  }
  // The program by its own path, so that it keeps its name for the tools
  // that look for it among the running processes.
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  self[length] = '\0';
  const std::string before = current ? current : "";
  if (setenv(kTunables, wanted->c_str(), 1) != 0) return;
  execv(self, argv);
  // Not started again: run as this process is, with the environment as it was.
  if (current)
    setenv(kTunables, before.c_str(), 1);
  else
    unsetenv(kTunables);
}

#include "host/VaHeap.h"

#include <malloc.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb";

}  // namespace

std::optional<std::string> VaHeapTunables(const char* current) {
  const std::string_view now = current ? current : "";
  // Settings are "name=value" separated by ':'.
  size_t at = 0;
  while (at <= now.size()) {
    size_t end = now.find(':', at);
    if (end == std::string_view::npos) end = now.size();
    const std::string_view setting = now.substr(at, end - at);
    if (setting.substr(0, setting.find('=')) == kHugePages) return std::nullopt;
    at = end + 1;
  }
  std::string wanted(now);
  if (!wanted.empty()) wanted += ':';
  wanted += kHugePages;
  wanted += "=1";
  return wanted;
}

bool VaHugePagesOnRequest(const std::string& modeText) {
  return modeText.find("[madvise]") != std::string::npos;
}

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
  const std::optional<std::string> wanted = VaHeapTunables(current);
  if (!wanted) return;
  std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string mode((std::istreambuf_iterator<char>(modeFile)), std::istreambuf_iterator<char>());
  if (!VaHugePagesOnRequest(mode)) return;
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

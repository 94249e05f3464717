// System facts: uname, /proc, terminal colours, local time. The registry
// and URL downloads have no counterpart here and answer "absent"/"failed".
#include "platform/System.h"

#include <sys/mman.h>
#include <sys/time.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

// Queries the kernel and the C library afresh on each call and keeps no state between calls. The
// text and version queries report failure as an empty string or false. The parent's image name
// goes through the same /proc lookup as that of any other pid, and colour output first passes the
// terminal check.
std::string GetSystemVersionText() {
  struct utsname u {};
  if (uname(&u) != 0) return std::string();
  return std::string(u.sysname) + " " + u.release;
}

bool GetSystemVersion(int* major, int* minor, int* build) {
  struct utsname u {};
  if (uname(&u) != 0) return false;
  int a = 0, b = 0, c = 0;
  // Two numbers are enough: "6.1.0-18-amd64" gives 6, 1, 0, while "6.1-rc3" stops after 6, 1 and
  // leaves the build at 0.
  if (std::sscanf(u.release, "%d.%d.%d", &a, &b, &c) < 2) return false;
  if (major) *major = a;
  if (minor) *minor = b;
  if (build) *build = c;
  return true;
}

bool RegistryReadString(const char*, const char*, std::string* out) {
  if (out) out->clear();
  return false;
}

bool DownloadUrlToFile(const char* url, const char*, std::string* reason) {
  if (reason) *reason = std::string("no network access to download '") + (url ? url : "") + "'";
  return false;
}

std::string GetProcessImageName(int pid) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/%d/exe", pid);
  char buf[PATH_MAX];
  // readlink does not terminate its result, so one byte of buf is held back for the NUL.
  ssize_t n = readlink(link, buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  buf[n] = '\0';
  std::string path(buf);
  // A replaced executable reads as "path (deleted)"; the name is still the name.
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetParentProcessImageName() { return GetProcessImageName(static_cast<int>(getppid())); }

bool IsTerminal(FILE* stream) { return stream && isatty(fileno(stream)) == 1; }

void SetConsoleColor(FILE* stream, ConsoleColor color) {
  if (!IsTerminal(stream)) return;
  static const char* const codes[] = {"\x1b[0m",  "\x1b[31m", "\x1b[32m", "\x1b[33m",
                                      "\x1b[34m", "\x1b[35m", "\x1b[36m", "\x1b[37m"};
  // The enumerator's value is the index, so codes must stay in the order of ConsoleColor.
  std::fputs(codes[static_cast<int>(color)], stream);
}

SystemTime GetLocalTime() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  struct tm t {};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &t);
  SystemTime st{};
  // struct tm counts years from 1900 and months from 0.
  st.year = static_cast<uint16_t>(t.tm_year + 1900);
  st.month = static_cast<uint16_t>(t.tm_mon + 1);
  st.dayOfWeek = static_cast<uint16_t>(t.tm_wday);
  st.day = static_cast<uint16_t>(t.tm_mday);
  st.hour = static_cast<uint16_t>(t.tm_hour);
  st.minute = static_cast<uint16_t>(t.tm_min);
  st.second = static_cast<uint16_t>(t.tm_sec);
  st.milliseconds = static_cast<uint16_t>(tv.tv_usec / 1000);
  return st;
}

void AdviseHugePages(void* memory, size_t size) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(memory);
  // Rejects a range whose end would wrap round the address space.
  if (!memory || size > UINTPTR_MAX - begin) return;
  // The start rounds up and the end down, so memory outside the range is never advised. From
  // 0x2FF000 with size 0x400000, first is 0x400000 and last 0x600000: one huge page.
  const uintptr_t first = (begin + kHugePageBytes - 1) & ~uintptr_t{kHugePageBytes - 1};
  const uintptr_t last = (begin + size) & ~uintptr_t{kHugePageBytes - 1};
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace platform

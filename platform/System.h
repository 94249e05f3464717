// System facts and the few OS services that have no real counterpart here.
#pragma once
#include "platform/Export.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// Kernel name and release from uname ("Linux 6.1.0-18-amd64").
PLATFORM_API std::string GetSystemVersionText();
// major.minor of the kernel release; false when unreadable.
PLATFORM_API bool GetSystemVersion(int* major, int* minor, int* build);

// Registry reads always answer "absent" here.
PLATFORM_API bool RegistryReadString(const char* key, const char* value, std::string* out);

// There is no network: a download always fails, with the reason.
PLATFORM_API bool DownloadUrlToFile(const char* url, const char* path, std::string* reason);

// The program file name (base name) of a process from /proc/<pid>/exe;
// empty when unknown.
PLATFORM_API std::string GetProcessImageName(int pid);
PLATFORM_API std::string GetParentProcessImageName();

// Console colours: ANSI sequences only when the stream is a terminal.
enum class ConsoleColor { Default, Red, Green, Yellow, Blue, Magenta, Cyan, White };
PLATFORM_API bool IsTerminal(FILE* stream);
PLATFORM_API void SetConsoleColor(FILE* stream, ConsoleColor color);

// The size of a huge page (2 MiB).
inline constexpr size_t kHugePageBytes = size_t{2} << 20;
// Asks the kernel to back the whole huge pages inside the range, which is
// not yet filled, with huge pages: filling fresh memory costs a fault per
// page, one per 2 MiB instead of one per 4 KiB. A hint only; a range that
// holds no whole huge page is left as it is.
PLATFORM_API void AdviseHugePages(void* memory, size_t size);

// Local time as a SYSTEMTIME-shaped record.
struct SystemTime {
  uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
PLATFORM_API SystemTime GetLocalTime();

}  // namespace platform

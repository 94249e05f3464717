// Stand-in of the file-attribute library: the times and length of a regular
// file, from statx. Paths in Windows or Linux form are matched without
// regard to case. The creation time is the birth time where the file system
// keeps one, else the last-write time. A folder or a missing file fails.
#include "interfaces/outside/PropfileApi.h"
#include "platform/Export.h"
#include "platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <type_traits>

namespace {

bool StatRegularFile(const char* path, struct statx* st) {
  if (!path || !*path) return false;
  constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;
  // The name as given first: the case is resolved (a read of the folder)
  // only for a name that does not exist as written.
  const std::string native = platform::ToNativePath(path);
  if (statx(AT_FDCWD, native.c_str(), 0, kMask, st) != 0) {
    const std::string resolved = platform::ResolvePathCase(path);
    if (resolved == native || statx(AT_FDCWD, resolved.c_str(), 0, kMask, st) != 0) return false;
  }
  return S_ISREG(st->stx_mode);
}

CUFileTime ToFileTime(const struct statx_timestamp& t) { return FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

}  // namespace

extern "C" PLATFORM_API int GetFileTimes(const char* path, CUFileTime* creation,
                                         CUFileTime* lastAccess, CUFileTime* lastWrite) {
  struct statx st;
  if (!StatRegularFile(path, &st)) return 0;
  if (creation) *creation = ToFileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
  if (lastAccess) *lastAccess = ToFileTime(st.stx_atime);
  if (lastWrite) *lastWrite = ToFileTime(st.stx_mtime);
  return 1;
}

extern "C" PLATFORM_API int64_t GetFileLen(const char* path) {
  struct statx st;
  if (!StatRegularFile(path, &st)) return -1;
  return static_cast<int64_t>(st.stx_size);
}

// Both entries must match the shape the loader expects.
static_assert(std::is_same_v<decltype(&GetFileTimes), PropfileGetFileTimesFn>);
static_assert(std::is_same_v<decltype(&GetFileLen), PropfileGetFileLenFn>);

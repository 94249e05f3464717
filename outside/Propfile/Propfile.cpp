// Stand-in of the file-attribute library: the times and length of a regular
// file, from the platform's file information (so that a check that asks the
// build, the host and this library for one file's time reads it from the
// disk once). Paths in Windows or Linux form are matched without regard to
// case. The creation time is the birth time where the file system keeps
// one, else the last-write time. A folder or a missing file fails.
#include "interfaces/outside/PropfileApi.h"
#include "platform/Export.h"
#include "platform/File.h"

#include <string>
#include <type_traits>

namespace {

bool GetRegularFileInfo(const char* path, platform::FileInfo* info) {
  return path && *path && platform::GetFileInfo(path, info) && info->isRegular;
}

CUFileTime ToFileTime(const platform::FileTime& t) {
  return FileTimeFromUnix(t.seconds, t.nanoseconds);
}

}  // namespace

extern "C" PLATFORM_API int GetFileTimes(const char* path, CUFileTime* creation,
                                         CUFileTime* lastAccess, CUFileTime* lastWrite) {
  platform::FileInfo info;
  if (!GetRegularFileInfo(path, &info)) return 0;
  if (creation) *creation = ToFileTime(info.creation);
  if (lastAccess) *lastAccess = ToFileTime(info.lastAccess);
  if (lastWrite) *lastWrite = ToFileTime(info.lastWrite);
  return 1;
}

extern "C" PLATFORM_API int64_t GetFileLen(const char* path) {
  platform::FileInfo info;
  if (!GetRegularFileInfo(path, &info)) return -1;
  return static_cast<int64_t>(info.size);
}

// Both entries must match the shape the loader expects.
static_assert(std::is_same_v<decltype(&GetFileTimes), PropfileGetFileTimesFn>);
static_assert(std::is_same_v<decltype(&GetFileLen), PropfileGetFileLenFn>);

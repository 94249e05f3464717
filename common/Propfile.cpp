#include "common/Propfile.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "platform/File.h"

#include <string>

namespace {

// The process's Propfile state. Plain data: nothing is freed at exit, since
// the platform's own tables may already be gone then; the unload hook calls
// PropfileFree.
struct PropfileState {
  bool loadTried = false;
  platform::HMODULE module = nullptr;
  bool timesLookedUp = false;
  PropfileGetFileTimesFn getFileTimes = nullptr;
  bool lenLookedUp = false;
  PropfileGetFileLenFn getFileLen = nullptr;
};

PropfileState g_propfile;

void EnsureLoaded() {
  if (!g_propfile.loadTried) PropfileLoad();
}

// The library is used on the NT line, and on the 95 line from 4.1 on.
bool VersionAllowsPropfile() {
  uint32_t platformId = 0, major = 0, minor = 0;
  if (!GetOSVersionText(&platformId, nullptr, 0, &major, &minor)) return false;
  if (platformId == OS_PLATFORM_NT) return true;
  return platformId == OS_PLATFORM_WIN9X && (major > 4 || (major == 4 && minor > 0));
}

// The system's own answer, from the platform's file information of a
// regular file (the creation time is the birth time where the file system
// keeps one, else the last-write time).
bool RegularFileInfo(const char* path, platform::FileInfo* info) {
  return path && *path && platform::GetFileInfo(path, info) && info->isRegular;
}

int SystemFileTimes(const char* path, CUFileTime* creation, CUFileTime* lastAccess,
                    CUFileTime* lastWrite) {
  platform::FileInfo info;
  if (!RegularFileInfo(path, &info)) return 0;
  auto convert = [](const platform::FileTime& t) {
    return FileTimeFromUnix(t.seconds, t.nanoseconds);
  };
  if (creation) *creation = convert(info.creation);
  if (lastAccess) *lastAccess = convert(info.lastAccess);
  if (lastWrite) *lastWrite = convert(info.lastWrite);
  return 1;
}

int64_t SystemFileLen(const char* path) {
  platform::FileInfo info;
  return RegularFileInfo(path, &info) ? static_cast<int64_t>(info.size) : -1;
}

}  // namespace

int PropfileLoad() {
  g_propfile.loadTried = true;
  if (g_propfile.module) return 1;
  if (!VersionAllowsPropfile()) return 0;
  C_CUString folder;
  GetModuleDirectory(folder, 1);
  g_propfile.module = CULoadDll((folder + "Propfile.dll").c_str(), nullptr, nullptr, 0);
  return g_propfile.module ? 1 : 0;
}

int PropfileFree() {
  platform::HMODULE module = g_propfile.module;
  g_propfile = PropfileState();
  return module && platform::FreeLibrary(module) ? 1 : 0;
}

int PropfileGetFileTimes(const char* path, CUFileTime* creation, CUFileTime* lastAccess,
                         CUFileTime* lastWrite) {
  EnsureLoaded();
  if (g_propfile.module && !g_propfile.timesLookedUp) {
    g_propfile.timesLookedUp = true;
    g_propfile.getFileTimes =
        CUGetDllProcAs<PropfileGetFileTimesFn>(g_propfile.module, "GetFileTimes", "Propfile",
                                               nullptr, 1);
  }
  if (g_propfile.getFileTimes) return g_propfile.getFileTimes(path, creation, lastAccess, lastWrite);
  return SystemFileTimes(path, creation, lastAccess, lastWrite);
}

int64_t PropfileGetFileLen(const char* path) {
  EnsureLoaded();
  if (g_propfile.module && !g_propfile.lenLookedUp) {
    g_propfile.lenLookedUp = true;
    g_propfile.getFileLen =
        CUGetDllProcAs<PropfileGetFileLenFn>(g_propfile.module, "GetFileLen", "Propfile", nullptr, 1);
  }
  if (g_propfile.getFileLen) return g_propfile.getFileLen(path);
  return SystemFileLen(path);
}

/*
 * Reads a file's status-change time with a fresh stat at each call, not from a FileInfoScope's
 * memory.
 */
#include "platform/FileChange.h"

#include "platform/Path.h"

#include <sys/stat.h>

namespace platform {

bool GetStatusChangeTime(const std::string& path, FileTime* changed) {
  struct stat st;
  const std::string native = ResolvePathCase(path);
  if (native.empty() || stat(native.c_str(), &st) != 0) return false;
  // A null pointer just tests existence; after a failure the caller's value is untouched.
  if (changed) {
    changed->seconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    changed->nanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
  }
  return true;
}

}  // namespace platform

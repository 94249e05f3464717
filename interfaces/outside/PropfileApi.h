// The exports of the file-attribute library Propfile, declared once for the
// library and for the common library that loads it.
#pragma once
#include <cstdint>

// A file time: 100-nanosecond ticks since 1601-01-01 UTC (the value of a
// Windows FILETIME).
using CUFileTime = uint64_t;

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;

// Converts seconds and nanoseconds since 1970 to a file time; 0 for a time
// before 1601.
constexpr CUFileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  return seconds < -kFileTimeEpochOffset
             ? 0
             : static_cast<CUFileTime>(seconds + kFileTimeEpochOffset) * 10000000u +
                   static_cast<CUFileTime>(nanoseconds / 100);
}

extern "C" {
// GetFileTimes(path, creation, last access, last write): each out place may
// be null. Non-zero on success, 0 when the file cannot be read.
typedef int (*PropfileGetFileTimesFn)(const char* path, CUFileTime* creation,
                                      CUFileTime* lastAccess, CUFileTime* lastWrite);
// GetFileLen(path): the length in bytes, or -1.
typedef int64_t (*PropfileGetFileLenFn)(const char* path);
}

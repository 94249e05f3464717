// File comparison: whether two files hold the same bytes.
#include "build/IDEBuildK640.h"

#include "common/CUUtil.h"
#include "platform/Path.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// The whole file into a buffer of its known length; false on a short read.
bool ReadWhole(FILE* file, char* buffer, size_t length) {
  return std::fread(buffer, 1, length, file) == length;
}

}  // namespace

int32_t C_IDEBuildK640::FilesEqual(const char* pathA, const char* pathB) {
  if (!pathA || !pathB) return 0;
  FileHandle fileA(std::fopen(platform::ResolvePathCase(pathA).c_str(), "rb"));
  FileHandle fileB(std::fopen(platform::ResolvePathCase(pathB).c_str(), "rb"));
  if (!fileA || !fileB) return 0;
  const int64_t lengthA = CUGetFileLength(pathA);
  const int64_t lengthB = CUGetFileLength(pathB);
  if (lengthA < 0 || lengthA != lengthB) return 0;
  const size_t length = static_cast<size_t>(lengthA);
  if (length == 0) return 1;
  // Both files whole in memory: they are the size of a ROM image.
  std::unique_ptr<char[]> bufferA(new (std::nothrow) char[length]);
  std::unique_ptr<char[]> bufferB(new (std::nothrow) char[length]);
  if (!bufferA || !bufferB) return 0;
  if (!ReadWhole(fileA.get(), bufferA.get(), length) ||
      !ReadWhole(fileB.get(), bufferB.get(), length)) {
    return 0;
  }
  return std::memcmp(bufferA.get(), bufferB.get(), length) == 0 ? 1 : 0;
}

int32_t C_IDEBuildK640::FilesSame(const char* pathA, const char* pathB) {
  CUFileTime timeA = 0;
  CUFileTime timeB = 0;
  if (!CUGetFileTimes(pathA, nullptr, nullptr, &timeA) ||
      !CUGetFileTimes(pathB, nullptr, nullptr, &timeB)) {
    return 0;
  }
  if (timeA == timeB) return 1;
  return FilesEqual(pathA, pathB);
}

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

// The bytes compared per read: large enough for few reads, small enough to
// stay in the cache, whatever the size of the files.
constexpr size_t kCompareChunk = 64 * 1024;

}  // namespace

int32_t C_IDEBuildK640::FilesEqual(const char* pathA, const char* pathB) {
  if (!pathA || !pathB) return 0;
  FileHandle fileA(std::fopen(platform::ResolvePathCase(pathA).c_str(), "rb"));
  FileHandle fileB(std::fopen(platform::ResolvePathCase(pathB).c_str(), "rb"));
  if (!fileA || !fileB) return 0;
  const int64_t lengthA = CUGetFileLength(pathA);
  const int64_t lengthB = CUGetFileLength(pathB);
  if (lengthA < 0 || lengthA != lengthB) return 0;
  // Chunk by chunk, ending at the first difference; a short read (a file
  // that changed its length meanwhile) is a difference.
  std::unique_ptr<char[]> bufferA(new (std::nothrow) char[kCompareChunk]);
  std::unique_ptr<char[]> bufferB(new (std::nothrow) char[kCompareChunk]);
  if (!bufferA || !bufferB) return 0;
  for (size_t left = static_cast<size_t>(lengthA); left > 0;) {
    const size_t chunk = left < kCompareChunk ? left : kCompareChunk;
    if (std::fread(bufferA.get(), 1, chunk, fileA.get()) != chunk ||
        std::fread(bufferB.get(), 1, chunk, fileB.get()) != chunk ||
        std::memcmp(bufferA.get(), bufferB.get(), chunk) != 0) {
      return 0;
    }
    left -= chunk;
  }
  return 1;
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

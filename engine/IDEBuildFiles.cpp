// File comparison: whether two files hold the same bytes.
#include "engine/IDEBuildK640.h"

#include "common/CUUtil.h"
#include "platform/File.h"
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

// Block by block: a restore compares files of any size, and a file that
// differs early is not read to its end. A block is large enough for few
// reads and small enough to stay in the cache.
constexpr size_t kCompareBlock = 64 * 1024;

bool SameBytes(FILE* fileA, FILE* fileB, size_t length) {
  std::unique_ptr<char[]> bufferA(new (std::nothrow) char[kCompareBlock]);
  std::unique_ptr<char[]> bufferB(new (std::nothrow) char[kCompareBlock]);
  if (!bufferA || !bufferB) return false;
  for (size_t done = 0; done < length;) {
    const size_t part = length - done < kCompareBlock ? length - done : kCompareBlock;
    if (std::fread(bufferA.get(), 1, part, fileA) != part ||
        std::fread(bufferB.get(), 1, part, fileB) != part ||
        std::memcmp(bufferA.get(), bufferB.get(), part) != 0) {
      return false;
    }
    done += part;
  }
  return true;
}

}  // namespace

int32_t C_IDEBuildK640::FilesEqual(const char* pathA, const char* pathB) {
  if (!pathA || !pathB) return 0;
  FileHandle fileA(platform::OpenInputStream(pathA));
  FileHandle fileB(platform::OpenInputStream(pathB));
  if (!fileA || !fileB) return 0;
  const int64_t lengthA = CUGetFileLength(pathA);
  const int64_t lengthB = CUGetFileLength(pathB);
  if (lengthA < 0 || lengthA != lengthB) return 0;
  const size_t length = static_cast<size_t>(lengthA);
  if (length == 0) return 1;
  return SameBytes(fileA.get(), fileB.get(), length) ? 1 : 0;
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

// Path texts. Paths accept both '\' and '/' as separators; a drive prefix
// ("C:") is understood by the splitter and has no meaning on Linux
// otherwise. File names compare without regard to case (ASCII folding).
#pragma once
#include "platform/Export.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

PLATFORM_API bool IsSeparator(char c);

// The parts of a path as the Windows runtime's path splitter gives them:
// drive "C:", directory with its leading and trailing separators, name
// without extension, extension with its dot. Separators are kept as given.
struct PathParts {
  std::string drive, dir, name, ext;
};
PLATFORM_API PathParts SplitPath(const std::string& path);

// Case-insensitive comparison, ASCII folding, unsigned bytes ("C" locale).
PLATFORM_API int CompareNoCase(const char* a, const char* b);
PLATFORM_API int CompareNoCaseN(const char* a, const char* b, size_t n);
// File names: as CompareNoCase, with '\' and '/' equal.
PLATFORM_API bool SamePathText(const std::string& a, const std::string& b);

// Hashing and equality without regard to case (ASCII folding), for hash
// tables keyed by names or paths. Both take any text, so that a look-up by
// a `const char*` or a view copies nothing, and both work on eight bytes at
// a time: a check looks up thousands of long paths.
inline unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
// FoldAscii on each byte of a word. Adding to the low seven bits of each
// byte never carries into the next: the high bit of each sum tells whether
// the byte is at least 'A', or above 'Z'.
inline uint64_t FoldAscii8(uint64_t bytes) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low = bytes & ~kHigh;
  const uint64_t atLeastA = low + 0x3f3f3f3f3f3f3f3full;
  const uint64_t aboveZ = low + 0x2525252525252525ull;
  const uint64_t upper = atLeastA & ~aboveZ & ~bytes & kHigh;
  return bytes | (upper >> 2);  // 0x80 >> 2 is the case bit
}
// Up to eight bytes of the text from `at`, as one word (zeros past the end).
inline uint64_t WordAt(std::string_view text, size_t at) {
  uint64_t word = 0;
  const size_t left = text.size() - at;
  if (left >= 8) {
    std::memcpy(&word, text.data() + at, 8);
  } else {
    std::memcpy(&word, text.data() + at, left);
  }
  return word;
}
// Not noexcept on purpose: the standard library's hash tables then keep
// each entry's hash beside it and compare those first, so a look-up in a
// table of many keys (often views of texts held elsewhere) reads the text
// of a matching key only, not the text of every key it passes.
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const {
    uint64_t h = text.size();
    for (size_t at = 0; at < text.size(); at += 8) {
      h = (std::rotl(h, 5) ^ FoldAscii8(WordAt(text, at))) * 0x517cc1b727220a95ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;  // the usual case
    for (size_t at = 0; at < a.size(); at += 8) {
      if (FoldAscii8(WordAt(a, at)) != FoldAscii8(WordAt(b, at))) return false;
    }
    return true;
  }
};

// The text as a Linux path: '\' becomes '/', a leading drive "X:" is
// dropped. Nothing else changes.
PLATFORM_API std::string ToNativePath(const std::string& path);

// Resolves a path to an existing file or folder without regard to case,
// component by component; a component that exists exactly is kept as it is.
// Returns the native path of what exists, or, when some component cannot be
// found, the native path with the rest appended unchanged (so that a new
// file can be created inside an existing folder of another case).
PLATFORM_API std::string ResolvePathCase(const std::string& path);

PLATFORM_API bool PathIsAbsolute(const std::string& path);
// Joins folder and name with one separator ('/').
PLATFORM_API std::string PathAppend(const std::string& folder, const std::string& name);
// The folder part with a trailing separator, or "" when there is none.
PLATFORM_API std::string PathFolder(const std::string& path);
// The file-name part (after the last separator).
PLATFORM_API std::string PathFileName(const std::string& path);
// The extension as SplitPath gives it (from the last dot of the file-name
// part, with the dot), as a pointer into the text; "" when there is none.
PLATFORM_API const char* PathExtensionOf(const char* path);
// Replaces (or adds) the extension; ext includes its dot.
PLATFORM_API std::string PathRenameExtension(const std::string& path, const std::string& ext);
// Removes "." and "name/.." steps, folds repeated separators; the result
// uses '/'.
PLATFORM_API std::string NormalizePath(const std::string& path);

}  // namespace platform

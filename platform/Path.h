// Path texts. Paths accept both '\' and '/' as separators; a drive prefix
// ("C:") is understood by the splitter and has no meaning on Linux
// otherwise. File names compare without regard to case (ASCII folding).
#pragma once
#include "platform/Export.h"

#include <string>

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
// Replaces (or adds) the extension; ext includes its dot.
PLATFORM_API std::string PathRenameExtension(const std::string& path, const std::string& ext);
// Removes "." and "name/.." steps, folds repeated separators; the result
// uses '/'.
PLATFORM_API std::string NormalizePath(const std::string& path);

}  // namespace platform

// Path texts in Windows or Linux form, and the case-insensitive resolver
// that maps a path to the entry that exists on a case-sensitive file system.
#include "platform/Path.h"

#include "platform/FolderIndex.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

size_t LastSeparator(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i - 1;
  return std::string::npos;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> SplitComponents(const std::string& native) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    parts.push_back(native.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  size_t pos = 0;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    pos = 2;
  }
  // The directory runs to the last separator; the extension starts at the
  // last dot after it (so "a.b/c" has none and ".." has name "." and ext ".").
  size_t slash = LastSeparator(path);
  if (slash != std::string::npos && slash >= pos) {
    parts.dir = path.substr(pos, slash + 1 - pos);
    pos = slash + 1;
  }
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= pos) {
    parts.name = path.substr(pos, dot - pos);
    parts.ext = path.substr(dot);
  } else {
    parts.name = path.substr(pos);
  }
  return parts;
}

// Keys compared in sorted lists mostly share a long folder part: it is
// skipped eight bytes at a time (bytes that are equal are equal without
// regard to case too) before the folding walk takes over.
int CompareNoCase(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  const size_t n = std::min(std::strlen(a), std::strlen(b));
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return CompareNoCaseN(a + i, b + i, static_cast<size_t>(-1));
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  if (!a) a = "";
  if (!b) b = "";
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
    unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) break;
  }
  return 0;
}

bool SamePathText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (IsSeparator(a[i]) && IsSeparator(b[i])) continue;
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string ToNativePath(const std::string& path) {
  std::string native = HasDrive(path) ? path.substr(2) : path;
  for (char& c : native)
    if (c == '\\') c = '/';
  return native;
}

std::string ResolvePathCase(const std::string& path) {
  std::string native = ToNativePath(path);
  if (native.empty() || Exists(native)) return native;
  return ResolveMissingPathCase(native);
}

std::string ResolveMissingPathCase(const std::string& native) {
  std::string resolved;
  ResolveMissingPathCase(native, nullptr, &resolved, nullptr);
  return resolved;
}

bool ResolveMissingPathCase(const std::string& native, PrefixOfName prefixOf, std::string* resolved,
                            std::vector<std::string>* withPrefix) {
  *resolved = native;
  if (native.empty()) return false;
  // Most paths that do not exist as given name a file still to be made, or
  // one whose name alone differs in case, in a folder that exists as
  // given: only the last name is looked up then, instead of every folder
  // from the root down. (A folder that exists as given has each of its
  // leading parts existing as given too, so the walk below would keep them.)
  const size_t slash = native.rfind('/');
  if (slash != std::string::npos) {
    const std::string folder = native.substr(0, slash + 1);
    const std::string last = native.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") {
      if (Exists(folder)) return false;
    } else {
      std::string found;
      bool folderExists = false;
      if (FindFolderEntryNoCase(folder, last, &found, &folderExists, prefixOf, withPrefix)) {
        *resolved = folder + found;
        return prefixOf != nullptr;
      }
      if (folderExists) return prefixOf != nullptr;
    }
  }
  std::vector<std::string> parts = SplitComponents(native);
  std::string& result = *resolved;  // what has been resolved so far, with a trailing '/'
  result.clear();
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string found;
    if (part.empty() || part == "." || part == ".." || Exists(result + part)) {
      found = part;
    } else if (!FindFolderEntryNoCase(result, part, &found)) {
      // Nothing matches: the rest stays as given, for a file to be created.
      for (size_t j = i; j < parts.size(); ++j) result += parts[j] + (j + 1 < parts.size() ? "/" : "");
      return false;
    }
    result += found;
    if (!last) result += '/';
  }
  return false;
}

bool PathIsAbsolute(const std::string& path) {
  std::string native = ToNativePath(path);
  return !native.empty() && native[0] == '/';
}

std::string PathAppend(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  size_t skip = 0;
  while (skip < name.size() && IsSeparator(name[skip])) ++skip;
  std::string joined = folder;
  if (!IsSeparator(joined.back())) joined += '/';
  return joined + name.substr(skip);
}

std::string PathFolder(const std::string& path) {
  PathParts parts = SplitPath(path);
  return parts.drive + parts.dir;
}

std::string PathFileName(const std::string& path) {
  PathParts parts = SplitPath(path);
  return parts.name + parts.ext;
}

const char* PathExtensionOf(const char* path) {
  if (!path) return "";
  // Back from the end to the last dot, unless a separator (or the drive)
  // comes first.
  const char* rest = (path[0] && path[1] == ':') ? path + 2 : path;
  for (const char* p = rest + std::strlen(rest); p > rest;) {
    --p;
    if (*p == '.') return p;
    if (*p == '/' || *p == '\\') break;
  }
  return "";
}

std::string PathRenameExtension(const std::string& path, const std::string& ext) {
  PathParts parts = SplitPath(path);
  return parts.drive + parts.dir + parts.name + ext;
}

std::string NormalizePath(const std::string& path) {
  std::string drive = HasDrive(path) ? path.substr(0, 2) : std::string();
  std::string rest = path.substr(drive.size());
  for (char& c : rest)
    if (c == '\\') c = '/';
  bool absolute = !rest.empty() && rest[0] == '/';
  bool trailing = rest.size() > 1 && rest.back() == '/';
  std::vector<std::string> kept;
  for (const std::string& part : SplitComponents(rest)) {
    if (part.empty() || part == ".") continue;
    if (part == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (part == ".." && absolute) {
      continue;  // nothing above the root
    } else {
      kept.push_back(part);
    }
  }
  std::string out = drive + (absolute ? "/" : "");
  for (size_t i = 0; i < kept.size(); ++i) out += (i ? "/" : "") + kept[i];
  if (kept.empty() && !absolute) return drive.empty() ? "." : drive;
  if (trailing && !kept.empty()) out += '/';
  return out;
}

}  // namespace platform

#include "common/CUString.h"

#include "common/ModuleHandle.h"
#include "platform/Module.h"
#include "platform/Path.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The library's one formatting buffer. It starts at the documented 10,240
// bytes and grows when a text does not fit, so that no text is ever cut.
std::vector<char>& FormatBuffer() {
  static std::vector<char> buffer(10240);
  return buffer;
}

// Size of the buffer that a string-table text is loaded into.
constexpr int kLoadBufferSize = 2080;

const char kDefaultTrimSet[] = " \t\n";

}  // namespace

C_CUString::C_CUString(const C_CUString* other) {
  if (other) assign(*other);
}

C_CUString::C_CUString(const char* text) {
  if (text) assign(text);
}

C_CUString::~C_CUString() = default;

C_CUString& C_CUString::operator=(const std::string& text) {
  assign(text);
  return *this;
}

C_CUString& C_CUString::operator=(std::string&& text) {
  assign(std::move(text));
  return *this;
}

C_CUString& C_CUString::operator=(const C_CUString* other) {
  if (!other) {
    clear();
  } else if (other != this) {
    assign(*other);
  }
  return *this;
}

C_CUString& C_CUString::operator=(const char* text) {
  if (text) {
    assign(text);  // std::string::assign copes with text inside this string
  } else {
    clear();
  }
  return *this;
}

int C_CUString::CompareNoCase(const char* text) const {
  return platform::CompareNoCase(c_str(), text ? text : "");
}

int C_CUString::Find(char c) const {
  size_t pos = find(c);
  return pos == npos ? -1 : static_cast<int>(pos);
}

C_CUString C_CUString::Left(int count) const {
  if (count < 1) return C_CUString();
  return C_CUString(substr(0, static_cast<size_t>(count)));
}

C_CUString C_CUString::Right(int count) const {
  if (count < 1) return C_CUString();
  size_t n = static_cast<size_t>(count);
  if (n >= size()) return *this;
  return C_CUString(substr(size() - n));
}

C_CUString C_CUString::Mid(int start) const {
  if (start < 0 || static_cast<size_t>(start) > size()) return C_CUString();
  return C_CUString(substr(static_cast<size_t>(start)));
}

C_CUString C_CUString::Mid(int start, int count) const {
  if (start < 0 || count < 0 || static_cast<size_t>(start) > size()) return C_CUString();
  return C_CUString(substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

void C_CUString::TrimLeft(const char* set) {
  if (!set) return;
  size_t first = find_first_not_of(set);
  if (first == npos) {
    clear();
  } else {
    erase(0, first);
  }
}

void C_CUString::TrimLeft() { TrimLeft(kDefaultTrimSet); }

void C_CUString::TrimLeft(char c) {
  size_t first = find_first_not_of(c);
  if (first == npos) {
    clear();
  } else {
    erase(0, first);
  }
}

void C_CUString::TrimRight(const char* set) {
  if (!set) return;
  size_t last = find_last_not_of(set);
  if (last == npos) {
    clear();
  } else {
    erase(last + 1);
  }
}

void C_CUString::TrimRight() { TrimRight(kDefaultTrimSet); }

void C_CUString::TrimRight(char c) {
  size_t last = find_last_not_of(c);
  if (last == npos) {
    clear();
  } else {
    erase(last + 1);
  }
}

void C_CUString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void C_CUString::FormatV(const char* format, va_list args) {
  if (!format) {
    clear();
    return;
  }
  std::vector<char>& buffer = FormatBuffer();
  // First pass into the buffer as it is; when the text does not fit, grow
  // the buffer to the size the first pass reported and format again. The
  // arguments are read in full before the string is assigned.
  va_list again;
  va_copy(again, args);
  int length = vsnprintf(buffer.data(), buffer.size(), format, args);
  if (length >= 0 && static_cast<size_t>(length) >= buffer.size()) {
    buffer.resize(static_cast<size_t>(length) + 1);
    length = vsnprintf(buffer.data(), buffer.size(), format, again);
  }
  va_end(again);
  if (length < 0) {
    clear();  // an encoding error: no text can be trusted
    return;
  }
  assign(buffer.data(), static_cast<size_t>(length));
}

void C_CUString::MakeUpper() {
  for (char& c : *this) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

int C_CUString::LoadString(uint32_t id) {
  platform::HMODULE module = CUGetModuleHandle();
  if (!module) return 0;
  char buffer[kLoadBufferSize];
  int length = platform::LoadString(module, id, buffer, kLoadBufferSize);
  if (length < 1) {
    clear();
    return 0;
  }
  assign(buffer, static_cast<size_t>(length));
  return 1;
}

C_CUString operator+(const C_CUString& a, const C_CUString& b) {
  C_CUString result(a);
  result.append(b);
  return result;
}

C_CUString operator+(const C_CUString& a, const char* b) {
  C_CUString result(a);
  if (b) result.append(b);
  return result;
}

C_CUString operator+(const char* a, const C_CUString& b) {
  C_CUString result(a);
  result.append(b);
  return result;
}

// ---- C_CUFilePath ---------------------------------------------------------

C_CUFilePath::C_CUFilePath(const char* path) { SetPath(path); }

namespace {

// The path past what SetPath leaves out of the rest: without a drive
// letter, a device-style prefix up to the first colon (no separator before
// it). `path` is not empty.
const char* PathAfterDevicePrefix(const char* path) {
  if (path[1] == ':') return path;
  const char* colon = std::strchr(path, ':');
  if (!colon) return path;
  for (const char* p = path; p < colon; ++p) {
    if (platform::IsSeparator(*p)) return path;
  }
  return colon + 1;
}

}  // namespace

const char* FilePathExtension(const char* path) {
  if (!path || !*path) return "";
  return platform::PathExtensionOf(PathAfterDevicePrefix(path));
}

const char* FilePathFileName(const char* path) {
  if (!path || !*path) return "";
  const char* rest = PathAfterDevicePrefix(path);
  // As SplitPath splits the rest: past a drive letter, then past the last
  // separator after it.
  const char* name = rest[0] != '\0' && rest[1] == ':' ? rest + 2 : rest;
  const char* slash = std::strrchr(name, '/');
  const char* backslash = std::strrchr(name, '\\');
  const char* last = slash && (!backslash || slash > backslash) ? slash : backslash;
  return last ? last + 1 : name;
}

void C_CUFilePath::SetPath(const char* path) {
  m_drive.clear();
  m_dir.clear();
  m_name.clear();
  m_ext.clear();
  if (!path || !*path) {
    clear();
    return;
  }
  assign(path);

  platform::PathParts parts = platform::SplitPath(*this);
  size_t colon = find(':');
  if (parts.drive.empty() && colon != npos) {
    // A device-style prefix ('ROM:'): only when no separator comes before
    // the colon, so that a colon inside a folder name ('/tmp/a:b/c.wav')
    // stays part of the directory.
    bool separatorBefore = false;
    for (size_t i = 0; i < colon; ++i) separatorBefore |= platform::IsSeparator((*this)[i]);
    if (!separatorBefore) {
      std::string rest = substr(colon + 1);
      parts = platform::SplitPath(rest);
      // A second drive-like prefix in the rest stays in the directory, so
      // that the parts still join to the whole path.
      parts.dir = parts.drive + parts.dir;
      parts.drive = substr(0, colon + 1);
    }
  }
  m_drive = std::move(parts.drive);
  m_dir = std::move(parts.dir);
  m_name = std::move(parts.name);
  m_ext = std::move(parts.ext);
}

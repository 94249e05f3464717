/*
 * Converts string lists to flat texts and back, reads number literals, compares and resolves
 * paths, and reads values from ini files. The list conversions fetch their texts through TextsOf.
 * Ini values that need a path check go through ResolveProfileValue, which cuts out fields with
 * GetDelimitedField and lets ResolvePath place them relative to the ini file's folder. The "newer"
 * tests rest on CUGetLastWriteTime, where an empty optional means that no time could be read.
 * Nothing is remembered between calls; results go into return values and the caller's buffers,
 * strings and lists.
 */
#include "common/CUUtil.h"

#include "common/CUMsgHandler.h"
#include "common/CommonStrings.h"
#include "common/ModuleHandle.h"
#include "common/Propfile.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "platform/Profile.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

const char kSeparators[] = "\\/";

// Writes an empty multi-string (two NULs), as far as the capacity allows.
void WriteEmptyMultiString(char* buffer, size_t capacity) {
  if (!buffer) return;
  for (size_t i = 0; i < capacity && i < 2; ++i) buffer[i] = '\0';
}

// The texts of the list (GetAt, so that the caller's cursor stays put).
std::vector<const char*> TextsOf(I_CUStringList* list) {
  // The pointers are borrowed from the list, so it must not change while the result is in use. A
  // null entry becomes "", which lets the callers measure and copy without a test.
  std::vector<const char*> texts;
  int32_t count = list ? list->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* text = list->GetAt(i);
    texts.push_back(text ? text : "");
  }
  return texts;
}

std::string JoinComma(I_CUStringList* list) {
  std::string joined;
  bool first = true;
  for (const char* text : TextsOf(list)) {
    // The flag, and not an empty `joined`, decides about the comma: the texts "" and "a" must give
    // ",a".
    if (!first) joined += ',';
    first = false;
    joined += text;
  }
  return joined;
}

void UpperAscii(std::string& text) {
  // Only a to z change; bytes outside ASCII stay as they are, whatever the locale.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Accumulates `count` digits of the base (none gives 0); false for a
// character that is not a digit of the base or a value above 32 bits. The
// value is not wrapped modulo 2^32: a literal too large for 32 bits would
// read as another, smaller number, and every caller takes a refused
// literal for no number at all.
bool AccumulateDigits(const char* digits, size_t count, unsigned base, uint32_t* value) {
  // Before each step v fits in 32 bits, so v * base + d cannot overflow 64 bits. "4294967296" is
  // refused at its last digit, when 429496729 * 10 + 6 passes the limit.
  uint64_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = digits[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    // Letters are read as 10 to 15 first and refused here for smaller bases, as is a "2" in a
    // binary literal.
    if (d >= base) return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

bool EndsWithLetter(const char* text, size_t length, char lower) {
  // `lower` must be a lower-case letter, since the capital is computed from it.
  return length > 0 && (text[length - 1] == lower || text[length - 1] == lower - 'a' + 'A');
}

// Drive and directory of a path.
std::string FolderOf(const char* path) {
  if (!path) return std::string();
  platform::PathParts parts = platform::SplitPath(path);
  return parts.drive + parts.dir;
}

bool IsParentStep(const std::string& path) {
  // Two dots count only when the text ends or a separator follows, so a name such as "..x" is no
  // parent step.
  return path.size() >= 2 && path[0] == '.' && path[1] == '.' &&
         (path.size() == 2 || platform::IsSeparator(path[2]));
}

// Removes the last level of a folder that ends with a separator ("C:\P\Q\"
// becomes "C:\P\"); false when there is no level left to remove.
bool DropFolderLevel(std::string& folder) {
  // Works on a copy so that a refusal leaves the caller's folder untouched. The ending separator
  // goes first; otherwise the search would find it again and remove no level.
  std::string f = folder;
  if (!f.empty() && platform::IsSeparator(f.back())) f.pop_back();
  size_t pos = f.find_last_of(kSeparators);
  if (pos == std::string::npos) return false;
  folder = f.substr(0, pos + 1);
  return true;
}

bool IsStrictKind(int kind) { return kind == CHECK_FILE_STRICT || kind == CHECK_FOLDER_STRICT; }

// Resolves a profile value by kind: field 1 silently, else field 2 with the
// report mode. A value without a second field reports on its first, so that
// a single bad path is never replaced by the ini file's folder.
C_CUString ResolveProfileValue(const char* ini, const char* value, int kind, int mode,
                               bool* ok) {
  C_CUString first = GetDelimitedField(value, 1);
  // ResolvePath rewrites its argument even when the check fails, so `first` is kept for a second
  // attempt.
  C_CUString resolved = first;
  if (ResolvePath(ini, resolved, kind, REPORT_SILENT)) {
    *ok = true;
    return resolved;
  }
  C_CUString second = GetDelimitedField(value, 2);
  // If this attempt fails too, its rewritten path is still returned, and the callers pass it on
  // for the kinds that are not strict.
  resolved = second.empty() ? first : second;
  *ok = ResolvePath(ini, resolved, kind, mode) != 0;
  return resolved;
}

std::string ReadProfileText(const char* ini, const char* section, const char* key) {
  if (!ini || !section || !key) return std::string();
  return platform::GetProfileText(section, key, "", ini);
}

// Reads keys prefix1, prefix2, ... and hands each accepted value to `add`.
template <typename Add>
void ReadNumberedKeys(const char* ini, const char* section, const char* prefix, int kind,
                      int mode, Add add) {
  for (int n = 1;; ++n) {
    std::string key = std::string(prefix ? prefix : "") + std::to_string(n);
    std::string value = ReadProfileText(ini, section, key.c_str());
    // The first missing or empty key ends the reading: with keys 1, 2 and 4 present, key 4 is
    // never reached.
    if (value.empty()) break;
    if (kind == CHECK_NONE) {
      add(C_CUString(value));
      continue;
    }
    bool ok = false;
    C_CUString resolved = ResolveProfileValue(ini, value.c_str(), kind, mode, &ok);
    // A strict kind drops a value that failed its check; the other kinds keep it. Either way the
    // numbering goes on.
    if (ok || !IsStrictKind(kind)) add(resolved);
  }
}

}  // namespace

// ---- String lists and flat texts ------------------------------------------

size_t StringListToMultiString(I_CUStringList* list, char* buffer, size_t capacity) {
  std::vector<const char*> texts = TextsOf(list);
  if (texts.empty()) {
    WriteEmptyMultiString(buffer, capacity);
    return 0;
  }
  // One byte for the final NUL, then each text with its own: "ab" and "c" need 1 + 3 + 2 = 6. A
  // null buffer only asks for this size.
  size_t size = 1;
  for (const char* text : texts) size += std::strlen(text) + 1;
  if (!buffer) return size;
  // The needed size is returned here as well, so a caller has to compare the result with its
  // capacity to know whether the texts were written.
  if (capacity < size) {
    WriteEmptyMultiString(buffer, capacity);
    return size;
  }
  char* p = buffer;
  for (const char* text : texts) {
    size_t n = std::strlen(text) + 1;
    std::memcpy(p, text, n);
    p += n;
  }
  *p = '\0';
  return size;
}

int MultiStringToStringList(const char* text, C_CUStringList* list) {
  // With no size given, only the closing empty text stops the scan, so the text must end in two
  // NULs.
  return MultiStringToStringList(text, SIZE_MAX, list);
}

int MultiStringToStringList(const char* text, size_t size, C_CUStringList* list) {
  if (!list) return 0;
  // The list is emptied before the text is read, so the text must not be one of the list's own
  // entries.
  list->RemoveAll();
  if (!text) return 1;
  size_t offset = 0;
  while (offset < size) {
    // For "ab", NUL, "c", NUL, NUL with size 6 the offsets are 0, 3 and 5, and the empty text at 5
    // ends the scan with success. With size 5 the loop runs out first and the list is emptied
    // again.
    size_t length = strnlen(text + offset, size - offset);
    if (length == size - offset) break;  // no NUL within the bytes
    // An empty text right at the start gives 0, although a null text counts as success.
    if (length == 0) return list->GetCount() > 0 ? 1 : 0;
    list->Add(text + offset);
    offset += length + 1;
  }
  // The bytes ran out before the final empty text.
  list->RemoveAll();
  return 0;
}

size_t StringListToCommaText(I_CUStringList* list, char* buffer, size_t capacity) {
  std::vector<const char*> texts = TextsOf(list);
  if (texts.empty()) {
    WriteEmptyMultiString(buffer, capacity);
    return 0;
  }
  size_t size = 0;
  // Each text counts one byte more for its comma, and the last of these bytes serves the ending
  // NUL: "ab" and "c" need 3 + 2 = 5 for "ab,c".
  for (const char* text : texts) size += std::strlen(text) + 1;
  if (!buffer) return size;
  if (capacity < size) {
    WriteEmptyMultiString(buffer, capacity);
    return size;
  }
  char* p = buffer;
  for (const char* text : texts) {
    size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    p += n;
    *p++ = ',';
  }
  // Replaces the comma after the last text. At least one text was written, so p is past the start
  // of the buffer.
  p[-1] = '\0';
  return size;
}

int StringListsDiffer(I_CUStringList* a, I_CUStringList* b) {
  bool emptyA = TextsOf(a).empty(), emptyB = TextsOf(b).empty();
  // Decided before joining, because a list holding a single empty text also joins to "" and yet
  // differs from an empty list. A null list counts as empty.
  if (emptyA || emptyB) return emptyA == emptyB ? 0 : 1;
  // The joined texts are compared, so the order of the entries matters and their case, within
  // ASCII, does not.
  std::string textA = JoinComma(a), textB = JoinComma(b);
  UpperAscii(textA);
  UpperAscii(textB);
  return textA == textB ? 0 : 1;
}

C_CUString GetDelimitedField(const char* text, int n) {
  C_CUString field;
  if (!text) return field;
  // Fields count from 1; a smaller n takes the whole text, trimmed like a field.
  if (n < 1) {
    field = text;
  } else {
    int number = 1;
    const char* start = text;
    for (const char* p = text;; ++p) {
      // For "a; b,c" and n = 2, the ';' moves start behind it and the ',' closes the field " b",
      // trimmed to "b". When n exceeds the number of fields the result is empty, just as for an
      // empty field.
      if (*p == ',' || *p == ';' || *p == '\0') {
        if (number == n) {
          field.assign(start, static_cast<size_t>(p - start));
          break;
        }
        if (*p == '\0') break;
        ++number;
        start = p + 1;
      }
    }
  }
  field.TrimLeft();
  field.TrimRight();
  return field;
}

void SplitToStringList(const char* text, C_CUStringList* list) {
  if (!text || !list) return;
  // Runs before the text is read, so the text must not belong to this list.
  list->RemoveAll();
  for (int n = 1;; ++n) {
    C_CUString field = GetDelimitedField(text, n);
    // An empty field looks like the end of the text, so "a,,b" yields only "a".
    if (field.empty()) break;
    list->Add(field.c_str());
  }
}

// ---- Number literals ---------------------------------------------------------

bool ParseDecimal(const char* text, uint32_t* value) {
  if (!text || !value) return false;
  size_t length = std::strlen(text);
  // Refused here because AccumulateDigits would read no digits as 0.
  if (length == 0) return false;
  for (size_t i = 0; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return AccumulateDigits(text, length, 10, value);
}

// A prefix or suffix without digits ("0x", "h", "b") reads as 0.
bool ParseHex(const char* text, uint32_t* value) {
  if (!text || !value) return false;
  size_t length = std::strlen(text);
  // The prefix decides first, so a text with both, such as "0x1Fh", fails on its "h". "1Fh" alone
  // gives 1 * 16 + 15 = 31.
  if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return AccumulateDigits(text + 2, length - 2, 16, value);
  if (EndsWithLetter(text, length, 'h')) return AccumulateDigits(text, length - 1, 16, value);
  return false;
}

bool ParseBinary(const char* text, uint32_t* value) {
  if (!text || !value) return false;
  size_t length = std::strlen(text);
  if (!EndsWithLetter(text, length, 'b')) return false;
  return AccumulateDigits(text, length - 1, 2, value);
}

bool ParseNumber(const char* text, uint32_t* value) {
  // "10" reads as 10, "10h" as 16 and "10b" as 2. A parser that refuses leaves the value alone,
  // because AccumulateDigits stores it only after the last digit.
  return ParseDecimal(text, value) || ParseHex(text, value) || ParseBinary(text, value);
}

// ---- Files and folders ---------------------------------------------------------

bool FileExists(const char* path) { return path && *path && platform::FileExists(path); }

std::string WithSeparator(const std::string& folder) {
  // An empty folder stays empty; a separator added to it would turn a relative name into one at
  // the root.
  if (folder.empty() || platform::IsSeparator(folder.back())) return folder;
  return folder + (folder.find('\\') != std::string::npos ? '\\' : '/');
}

namespace {

// '\' as '/', and a run of separators as one.
std::string OneSeparatorEach(const char* path) {
  std::string out;
  for (const char* p = path ? path : ""; *p; ++p) {
    const char c = platform::IsSeparator(*p) ? '/' : *p;
    // Compares with the last character written, so a mixed run such as "\/" shrinks to one "/"
    // too.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

}  // namespace

bool StartsWithNoCase(const char* text, const char* prefix) {
  // An empty prefix matches any text that is not null.
  return text && prefix && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

std::string FoldCase(const char* text) {
  std::string folded = text ? text : "";
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

bool SameFilePath(const char* a, const char* b) {
  // Compares spelling only: ".." steps and links are not followed, and the disk is not read.
  return platform::CompareNoCase(OneSeparatorEach(a).c_str(), OneSeparatorEach(b).c_str()) == 0;
}

int64_t CUGetFileLength(const char* path) { return PropfileGetFileLen(path); }

int CUGetFileTimes(const char* path, CUFileTime* creation, CUFileTime* lastAccess,
                   CUFileTime* lastWrite) {
  return PropfileGetFileTimes(path, creation, lastAccess, lastWrite);
}

std::optional<CUFileTime> CUGetLastWriteTime(const char* path) {
  CUFileTime time = 0;
  if (!CUGetFileTimes(path, nullptr, nullptr, &time)) return std::nullopt;
  return time;
}

bool IsFileNewerThan(const char* a, const std::optional<CUFileTime>& b) {
  const std::optional<CUFileTime> timeA = CUGetLastWriteTime(a);
  // Without a time for a the answer is false; with a time for a but none for b it is true. Equal
  // times are not newer.
  return timeA && (!b || *timeA > *b);
}

bool IsFileNewer(const char* a, const char* b) { return IsFileNewerThan(a, CUGetLastWriteTime(b)); }

bool IsAnyFileNewer(I_CUStringList* list, const char* path) {
  // Read once, before the loop, so that all entries are measured against the same time.
  const std::optional<CUFileTime> pathTime = CUGetLastWriteTime(path);
  for (const char* text : TextsOf(list))
    if (IsFileNewerThan(text, pathTime)) return true;
  return false;
}

bool IsGeneratedSilence(const char* path) {
  if (!path) return false;
  // The folder part is cut off first, so that only the file's own name can match.
  const std::string name = platform::PathFileName(path);
  const char* ext = platform::PathExtensionOf(name.c_str());
  if (strcasecmp(ext, ".sil") == 0) return true;
  return strcasecmp(ext, ".mid") == 0 && strncasecmp(name.c_str(), "_MIDI_SIL", 9) == 0;
}

int DeleteFileIfExists(const char* path) {
  if (!path || !*path) return 0;
  // 2 tells that there was nothing to delete, 0 that no path was given, and 1 that the file was
  // there and its deletion was requested.
  if (!FileExists(path)) return 2;
  platform::DeleteFile(path);
  return 1;
}

int DirectoryExists(const char* path) {
  return path && *path && platform::IsDirectory(path) ? 1 : 0;
}

int MakeDirectoryPath(const char* path) {
  if (!path || !*path) return 0;
  std::string p = path;
  // Without its ending separator the path names the folder itself in the first test. A lone "/" is
  // kept.
  if (p.size() > 1 && platform::IsSeparator(p.back())) p.pop_back();
  // Walk up to the first part that exists, noting the missing ones.
  std::vector<std::string> missing;
  while (!p.empty()) {
    // A drive such as "C:" is not a folder to create, so the walk stops there.
    bool bareDrive = p.size() == 2 && p[1] == ':';
    if (bareDrive) break;
    if (platform::PathFileExists(p)) {
      // A file stands where a folder is needed. Nothing has been created yet at this point.
      if (!platform::IsDirectory(p)) return 0;
      break;
    }
    missing.push_back(p);
    size_t pos = p.find_last_of(kSeparators);
    if (pos == std::string::npos) break;
    p.resize(pos);
  }
  // Parents were noted last, so the list runs backwards: if only "/a" exists, "/a/b/c" is noted
  // before "/a/b" but created after it. A failure midway leaves the folders already made.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (!platform::CreateDirectory(*it)) return 0;
  return 1;
}

int EnsureFolder(const char* path) {
  if (DirectoryExists(path) || MakeDirectoryPath(path)) return 1;
  ShowMessageBoxByIdF(nullptr, IDS_CU_ERROR, IDS_CU_MAKE_DIR_FAIL,
                      platform::MB_OK | platform::MB_ICONERROR, path ? path : "");
  return 0;
}

C_CUString& GetModuleDirectory(C_CUString& out, int withSeparator) {
  std::string file = platform::GetModuleFileName(CUGetModuleHandle());
  std::string folder = file.empty() ? platform::GetCurrentDirectory() : FolderOf(file.c_str());
  bool endsWithSeparator = !folder.empty() && platform::IsSeparator(folder.back());
  // The size test keeps a root folder, whose only character is its separator, from becoming empty.
  if (endsWithSeparator && !withSeparator && folder.size() > 1) folder.pop_back();
  if (!endsWithSeparator && withSeparator) folder = WithSeparator(folder);
  out = folder;
  return out;
}

int IsAbsolutePath(const char* path) {
  if (!path) return 0;
  platform::PathParts parts = platform::SplitPath(path);
  // A leading separator is enough here, even without a drive.
  return !parts.drive.empty() || (!parts.dir.empty() && platform::IsSeparator(parts.dir[0]));
}

int ResolvePath(const char* base, C_CUString& path, int kind, int mode) {
  std::string folder = FolderOf(base);
  // Only a leading '/' or a drive makes a path absolute here. One that starts with '\' and has no
  // drive is joined to the base folder, although IsAbsolutePath accepts it.
  bool absolute = (!path.empty() && path[0] == '/') || !platform::SplitPath(path).drive.empty();
  if (path.empty()) {
    // An empty path stands for the base's folder: this kind takes it unchecked, the folder kinds
    // go on to the check below, and the rest fail without a report.
    if (kind == CHECK_ABSOLUTE) {
      path = folder;
      return 1;
    }
    if (kind != CHECK_FOLDER && kind != CHECK_FOLDER_STRICT) return 0;
    path = folder;
  } else if (!absolute) {
    const std::string onEntry = path;
    std::string rest = path;
    // Each leading ".." takes one level off the folder: with "C:\P\Q\" and "..\x.wav" the folder
    // becomes "C:\P\" and the result "C:\P\x.wav". Only leading steps are resolved; later ones
    // stay in the text.
    while (IsParentStep(rest)) {
      if (!DropFolderLevel(folder)) {
        path = onEntry;
        ReportMessageById(nullptr, mode, IDS_CU_ERROR, IDS_CU_FULL_PATH_FAIL, 0, onEntry.c_str());
        return 0;
      }
      // Three characters for ".." with its separator, two when the path ends right after it.
      rest.erase(0, rest.size() > 2 ? 3 : 2);
    }
    // A path that begins with a separator joins the folder without doubling it.
    if (!rest.empty() && platform::IsSeparator(rest[0]) && !folder.empty() &&
        platform::IsSeparator(folder.back()))
      rest.erase(0, 1);
    path = folder + rest;
  }
  // By now the path holds the joined form, and it keeps that form when a check fails; a caller
  // that needs the original must save it first.
  if (kind == CHECK_FOLDER || kind == CHECK_FOLDER_STRICT) {
    if (!DirectoryExists(path.c_str())) {
      ReportMessageById(nullptr, mode, IDS_CU_ERROR, IDS_CU_DIR_MISSING, 0, path.c_str());
      return 0;
    }
  } else if (kind == CHECK_FILE || kind == CHECK_FILE_STRICT) {
    if (!FileExists(path.c_str())) {
      ReportMessageById(nullptr, mode, IDS_CU_ERROR, IDS_CU_FILE_MISSING, 0, path.c_str());
      return 0;
    }
  }
  return 1;
}

void MakeRelativePath(const char* base, C_CUString& path) {
  if (!base) return;
  const std::string b = base, p = path;
  size_t bs = b.find_first_of(kSeparators), ps = p.find_first_of(kSeparators);
  // The text before the first separator, such as a drive, must agree without regard to case.
  // Between different drives no relative path exists, so the path stays as it is.
  if (bs == std::string::npos || ps == std::string::npos || bs != ps ||
      platform::CompareNoCaseN(b.c_str(), p.c_str(), bs) != 0)
    return;
  const char style = b[bs];
  size_t bi = bs + 1, pi = ps + 1;
  // Drop the common folders; a path component counts only when a separator
  // follows it (the file name is never a common folder).
  for (;;) {
    size_t bn = b.find_first_of(kSeparators, bi), pn = p.find_first_of(kSeparators, pi);
    if (bn == std::string::npos || pn == std::string::npos) break;
    if (bn - bi != pn - pi || platform::CompareNoCaseN(b.c_str() + bi, p.c_str() + pi, bn - bi) != 0)
      break;
    bi = bn + 1;
    pi = pn + 1;
  }
  std::string relative;
  // Each separator left in the base is one folder to climb. From "C:\P\Q\a.ini" to "C:\P\R\b.wav",
  // "P" is common and one separator remains, giving "..\R\b.wav". What follows the base's last
  // separator is ignored, so a folder passed as base must end with one.
  for (size_t i = bi; i < b.size(); ++i)
    if (platform::IsSeparator(b[i])) relative += std::string("..") + style;
  path = relative + p.substr(pi);
}

int LocateFile(const char* name, I_CUStringList* folders, I_CUStringList* extensions,
               C_CUString& out) {
  if (!name) return 0;
  platform::PathParts parts = platform::SplitPath(name);
  // A name that brings its own drive or folder is only tested where it points; the folder list is
  // not searched.
  if (!parts.drive.empty() || !parts.dir.empty()) {
    out = name;
    return FileExists(name) ? 1 : 0;
  }
  out.clear();
  for (const char* folder : TextsOf(folders)) {
    std::string prefix = WithSeparator(folder);
    // A name with an extension is tried as it stands, and the extension list is left out.
    if (!parts.ext.empty()) {
      out = prefix + name;
      if (FileExists(out.c_str())) return 1;
      continue;
    }
    for (const char* ext : TextsOf(extensions)) {
      // The extension is appended unchanged, so it has to bring its own dot. When nothing is
      // found, out keeps the last path tried.
      out = prefix + name + ext;
      if (FileExists(out.c_str())) return 1;
    }
  }
  return 0;
}

int ReadProfileValue(const char* ini, const char* section, const char* key, C_CUString& out,
                     int kind, int mode) {
  std::string value = ReadProfileText(ini, section, key);
  // Cuts a trailing remark: "a.wav ; note" becomes "a.wav". After this only ',' can separate two
  // fields of the value; ReadNumberedKeys makes no such cut, so there ';' separates them too.
  size_t cut = value.find(';');
  if (cut != std::string::npos) {
    value.resize(cut);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  }
  out.clear();
  if (value.empty()) return 0;
  if (kind == CHECK_NONE) {
    out = value;
    return 1;
  }
  bool ok = false;
  out = ResolveProfileValue(ini, value.c_str(), kind, mode, &ok);
  // For a kind that is not strict a failed check still gives 1, with the path in out. A strict
  // kind gives 0, but out is filled then as well.
  return ok || !IsStrictKind(kind) ? 1 : 0;
}

int ReadProfileKeyList(const char* ini, const char* section, const char* prefix,
                       I_CUStringList* list, int kind, int mode) {
  // A null list counts as success. Values are appended to what the list already holds.
  if (!list) return 1;
  ReadNumberedKeys(ini, section, prefix, kind, mode,
                   [list](const C_CUString& text) { list->Add(text.c_str()); });
  return 1;
}

bool ReadNumberedFileList(const char* ini, const char* section, const char* prefix,
                          std::vector<C_CUString>& list, int kind, int mode) {
  // Appends as well, and the result is true even when no key was found.
  ReadNumberedKeys(ini, section, prefix, kind, mode,
                   [&list](const C_CUString& text) { list.push_back(text); });
  return true;
}

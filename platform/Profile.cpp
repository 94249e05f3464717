// Private-profile (ini) reading and writing with the Windows semantics.
// The file is read whole for every call: these functions serve a few single
// keys, and a fresh read always sees what another writer left.
#include "platform/Profile.h"

#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\n", "\r\n", or "" for an unterminated last line
};

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      line.text = bytes.substr(pos, nl - pos);
      line.eol = "\n";
      pos = nl + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.eol = "\r" + line.eol;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// "[name]" gives true and the name.
bool SectionHeader(const Line& line, std::string* name) {
  std::string t = Trim(line.text);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  *name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// "key=value" gives true, the key and the raw value; comments (';') and
// lines without '=' are not keys.
bool KeyLine(const Line& line, std::string* key, std::string* value) {
  std::string t = Trim(line.text);
  size_t eq = t.find('=');
  if (t.empty() || t[0] == ';' || t[0] == '[' || eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  if (value) *value = t.substr(eq + 1);
  return true;
}

std::string Unquote(const std::string& raw) {
  std::string v = Trim(raw);
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

bool Matches(const std::string& a, const char* b) { return CompareNoCase(a.c_str(), Trim(b).c_str()) == 0; }

struct Profile {
  std::string path;
  std::vector<Line> lines;

  // The line range [begin, end) of the first section named `name` (the
  // lines after its header), or false.
  bool FindSection(const char* name, size_t* begin, size_t* end, size_t from = 0) const {
    std::string header;
    for (size_t i = from; i < lines.size(); ++i) {
      if (!SectionHeader(lines[i], &header) || !Matches(header, name)) continue;
      *begin = i + 1;
      *end = *begin;
      while (*end < lines.size() && !SectionHeader(lines[*end], &header)) ++*end;
      return true;
    }
    return false;
  }

  bool FindValue(const char* section, const char* key, std::string* value) const {
    size_t begin, end;
    if (!FindSection(section, &begin, &end)) return false;
    std::string k, raw;
    for (size_t i = begin; i < end; ++i)
      if (KeyLine(lines[i], &k, &raw) && Matches(k, key)) {
        *value = Unquote(raw);
        return true;
      }
    return false;
  }

  // Writers keep the file's own line ends.
  std::string Eol() const { return lines.empty() || lines[0].eol.empty() ? "\n" : lines[0].eol; }
};

bool LoadProfile(const char* file, Profile* profile) {
  if (!file || !*file) return false;
  profile->path = ResolvePathCase(file);
  std::string bytes;
  if (!ReadWholeFile(profile->path, &bytes)) return false;
  profile->lines = SplitLines(bytes);
  return true;
}

// Copies a double-NUL list into buf, cut as Windows cuts it: when it does
// not fit, the last text is cut and two NULs end the buffer.
DWORD CopyList(const std::vector<std::string>& names, char* buf, DWORD size) {
  std::string list;
  for (const std::string& n : names) list += n + '\0';
  list += '\0';
  if (list.size() < 2) list += '\0';
  if (list.size() <= size) {
    std::memcpy(buf, list.data(), list.size());
    return static_cast<DWORD>(list.size() - 1 - (names.empty() ? 1 : 0));
  }
  if (size < 2) {
    buf[0] = '\0';
    return 0;
  }
  std::memcpy(buf, list.data(), size - 2);
  buf[size - 2] = '\0';
  buf[size - 1] = '\0';
  return size - 2;
}

DWORD CopyText(const std::string& text, char* buf, DWORD size) {
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<DWORD>(n);
}

std::vector<std::string> SectionNames(const Profile& profile) {
  std::vector<std::string> names;
  std::string name;
  for (const Line& line : profile.lines)
    if (SectionHeader(line, &name)) names.push_back(name);
  return names;
}

std::vector<std::string> KeyNames(const Profile& profile, const char* section) {
  std::vector<std::string> names;
  size_t begin, end;
  if (!profile.FindSection(section, &begin, &end)) return names;
  std::string key;
  for (size_t i = begin; i < end; ++i)
    if (KeyLine(profile.lines[i], &key, nullptr)) names.push_back(key);
  return names;
}

bool SaveProfile(const Profile& profile) {
  std::string bytes;
  for (const Line& line : profile.lines) bytes += line.text + line.eol;
  return WriteWholeFile(profile.path, bytes);
}

// Each returns whether the lines changed.
bool DeleteSections(Profile* p, const char* section) {
  bool changed = false;
  size_t begin, end;
  while (p->FindSection(section, &begin, &end)) {
    p->lines.erase(p->lines.begin() + static_cast<std::ptrdiff_t>(begin - 1), p->lines.begin() + static_cast<std::ptrdiff_t>(end));
    changed = true;
  }
  return changed;
}

bool DeleteKey(Profile* p, const char* section, const char* key) {
  size_t begin, end;
  if (!p->FindSection(section, &begin, &end)) return false;
  bool changed = false;
  std::string k;
  for (size_t i = end; i > begin; --i)
    if (KeyLine(p->lines[i - 1], &k, nullptr) && Matches(k, key)) {
      p->lines.erase(p->lines.begin() + static_cast<std::ptrdiff_t>(i - 1));
      changed = true;
    }
  return changed;
}

void SetKey(Profile* p, const char* section, const char* key, const char* value) {
  const std::string eol = p->Eol();
  size_t begin, end;
  if (!p->FindSection(section, &begin, &end)) {
    if (!p->lines.empty() && p->lines.back().eol.empty()) p->lines.back().eol = eol;
    p->lines.push_back(Line{"[" + std::string(section) + "]", eol});
    p->lines.push_back(Line{std::string(key) + "=" + value, eol});
    return;
  }
  std::string k;
  for (size_t i = begin; i < end; ++i)
    if (KeyLine(p->lines[i], &k, nullptr) && Matches(k, key)) {
      p->lines[i].text = k + "=" + value;  // the key keeps its written case
      return;
    }
  // A new key goes after the section's last non-blank line, so that blank
  // lines before the next section stay where they are.
  size_t at = end;
  while (at > begin && Trim(p->lines[at - 1].text).empty()) --at;
  if (at > 0 && p->lines[at - 1].eol.empty()) p->lines[at - 1].eol = eol;
  p->lines.insert(p->lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::string(key) + "=" + value, eol});
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buf, DWORD size, const char* file) {
  if (!buf || size == 0) return 0;
  Profile profile;
  bool loaded = LoadProfile(file, &profile);
  if (!section) return CopyList(loaded ? SectionNames(profile) : std::vector<std::string>(), buf, size);
  if (!key) return CopyList(loaded ? KeyNames(profile, section) : std::vector<std::string>(), buf, size);
  std::string value;
  if (loaded && profile.FindValue(section, key, &value)) return CopyText(value, buf, size);
  // The default loses its trailing blanks, as on Windows.
  std::string fallback = defaultValue ? defaultValue : "";
  fallback.erase(fallback.find_last_not_of(" \t") + 1);
  return CopyText(fallback, buf, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file) {
  Profile profile;
  std::string value;
  if (!section || !key || !LoadProfile(file, &profile) || !profile.FindValue(section, key, &value))
    return static_cast<UINT>(defaultValue);
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  uint64_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(value[i] - '0'), UINT64_C(0xFFFFFFFF));
  UINT result = static_cast<UINT>(n);
  return negative ? 0u - result : result;
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (!section || !file || !*file) return false;
  Profile profile;
  if (!LoadProfile(file, &profile)) {
    // A missing file starts empty; one that exists but cannot be read is
    // left alone rather than replaced by a file with one key.
    if (PathFileExists(file)) return false;
    profile.path = ResolvePathCase(file);
    profile.lines.clear();
  }
  bool changed = true;
  if (!key)
    changed = DeleteSections(&profile, section);
  else if (!value)
    changed = DeleteKey(&profile, section, key);
  else
    SetKey(&profile, section, key, value);
  return !changed || SaveProfile(profile);
}

std::string GetProfileText(const std::string& section, const std::string& key,
                           const std::string& defaultValue, const std::string& file) {
  Profile profile;
  std::string value;
  if (LoadProfile(file.c_str(), &profile) && profile.FindValue(section.c_str(), key.c_str(), &value))
    return value;
  return defaultValue;
}

}  // namespace platform

/*
 * Reads an ini file in the constructor and answers lookups from memory afterwards. Parse cuts the
 * bytes into sections and keys in file order, and GetText scans them from the front, which is what
 * makes the first match win. Names are trimmed both when stored and when asked for, so the two
 * sides compare alike.
 */
#include "common/ProfileSnapshot.h"

#include "platform/File.h"
#include "platform/Path.h"

namespace {

std::string Trim(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  const size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

std::string Unquote(const std::string& raw) {
  std::string v = Trim(raw);
  // The length test keeps a lone quote from counting as its own partner. Blanks inside the quotes
  // survive, as trimming came before.
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

C_ProfileSnapshot::C_ProfileSnapshot(const char* file) {
  if (!file || !*file) return;
  std::string bytes;
  if (!platform::ReadWholeFile(platform::ResolvePathCase(file), &bytes)) return;
  // Set before parsing, so an empty but readable file counts as loaded.
  m_loaded = true;
  Parse(bytes);
}

// Each line, without its line end, is a section header ("[name", up to the
// first ']'), a key line ("key=value", not a comment), or nothing. Keys
// before the first header belong to no section the reader can name.
void C_ProfileSnapshot::Parse(const std::string& bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) nl = bytes.size();
    std::string line = bytes.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trim(line);
    if (t.empty()) continue;
    if (t[0] == '[') {
      const size_t close = t.find(']');
      // Without a closing bracket the rest of the line is the name.
      m_sections.push_back(Section{Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
      continue;
    }
    const size_t eq = t.find('=');
    if (t[0] == ';' || eq == std::string::npos || m_sections.empty()) continue;
    // The first '=' splits the line: "a=b=c" gives key "a" with value "b=c".
    m_sections.back().keys.push_back(Key{Trim(t.substr(0, eq)), Unquote(t.substr(eq + 1))});
  }
}

std::string C_ProfileSnapshot::GetText(const char* section, const char* key) const {
  if (!section || !key) return std::string();
  const std::string wantedSection = Trim(section);
  const std::string wantedKey = Trim(key);
  for (const Section& s : m_sections) {
    if (platform::CompareNoCase(s.name.c_str(), wantedSection.c_str()) != 0) continue;
    for (const Key& k : s.keys) {
      if (platform::CompareNoCase(k.name.c_str(), wantedKey.c_str()) == 0) return k.value;
    }
    // The search ends at the first section of that name, even if a later namesake has the key.
    return std::string();
  }
  return std::string();
}

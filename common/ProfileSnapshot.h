// An ini file read once and kept, answering as the private-profile reader
// (platform/Profile.h GetProfileText) answers at the moment it was read:
// sections and keys matched without regard to case after trimming blanks,
// the first section of a name and the first key in it win, values trimmed
// and stripped of one pair of matching quotes, LF and CRLF alike. For a
// reader that asks one file many keys, where the profile reader reads the
// whole file again for each.
#pragma once

#include <string>
#include <vector>

class C_ProfileSnapshot {
 public:
  // Reads the file (its path resolved without regard to case); a file that
  // cannot be read leaves the snapshot empty, so every key is absent.
  explicit C_ProfileSnapshot(const char* file);

  bool IsLoaded() const { return m_loaded; }
  // The value of the key, or "" when the file, section or key is missing.
  std::string GetText(const char* section, const char* key) const;

 private:
  struct Key {
    std::string name;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Key> keys;
  };

  void Parse(const std::string& bytes);

  std::vector<Section> m_sections;  // in file order, repeated names kept
  bool m_loaded = false;
};

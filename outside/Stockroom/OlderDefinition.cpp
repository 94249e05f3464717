/*
 * Walks the text of an older definition and merges its sounds and equations into a working copy of
 * the caller's definition. The line callback checks the header, splits a record at its first '='
 * and hands the value to the Importer, which splits the fields, checks them, fits them to the chip
 * settings and replaces or appends an entry. A rejected line leaves a reason in `why`, which
 * becomes the error message and ends the walk. The copy and the collected warnings reach the
 * caller after the last line, so a failed import reports its error without them.
 */
#include "OlderDefinition.h"

#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The first `count` - 1 comma-separated fields, trimmed, and the rest.
std::vector<std::string> SplitFields(const std::string& value, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Stopping one field short leaves later commas in the last field: with a count of 4, "a,I,1,x,y"
  // gives "a", "I", "1" and "x,y".
  while (fields.size() + 1 < count) {
    const size_t comma = value.find(',', start);
    if (comma == std::string::npos) break;
    fields.push_back(Trim(value.substr(start, comma - start)));
    start = comma + 1;
  }
  fields.push_back(Trim(value.substr(start)));
  return fields;
}

bool ParsePlace(const std::string& text, int32_t& out) {
  if (strcasecmp(text.c_str(), "I") == 0) out = 0;
  else if (strcasecmp(text.c_str(), "E") == 0) out = 1;
  else return false;
  return true;
}

// An empty folder stays empty instead of becoming "/", so that LocateSound can skip it and does
// not search the root.
std::string WithSeparator(std::string folder) {
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The file of a sound: beside the definition, else the first search folder
// that holds it (by its relative path, then by its name alone); when none
// does, the path beside the definition.
std::string LocateSound(std::string file, const std::string& folder,
                        const std::vector<std::string>& searchFolders, bool* found) {
  std::replace(file.begin(), file.end(), '\\', '/');
  *found = true;
  // An absolute path is taken as it stands: the search folders are not tried, and `found` just
  // tells whether the file is there.
  if (file[0] == '/') {
    *found = platform::FileExists(file);
    return file;
  }
  if (platform::FileExists(folder + file)) return folder + file;
  const std::string name = file.substr(file.find_last_of('/') + 1);
  for (const std::string& search : searchFolders) {
    const std::string base = WithSeparator(search);
    if (base.empty()) continue;
    // Both forms are tried in one folder before the next, so a match by bare name in an earlier
    // folder wins over a match by relative path in a later one.
    if (platform::FileExists(base + file)) return base + file;
    if (platform::FileExists(base + name)) return base + name;
  }
  *found = false;
  return folder + file;
}

// Works on references, so the definition and the message list must outlive it. The caller sets
// `line` before each record, which gives a warning its line number.
struct Importer {
  const std::string& folder;
  const std::vector<std::string>& searchFolders;
  const S_OlderImportSettings& settings;
  const OlderKindOfFile& kindOf;
  S_NresDefinition& def;
  std::vector<S_OlderMessage>& messages;
  int line = 0;

  void Warn(const std::string& text) { messages.push_back({false, line, text}); }

  bool Sound(const std::string& value, std::string& why) {
    // Asking for five fields where four are allowed makes a surplus comma show up as a fifth
    // field, instead of hiding it in the VEL value.
    const std::vector<std::string> f = SplitFields(value, 5);
    if (f.size() < 2 || f.size() > 4) {
      why = "SOUND needs a file, a place and at most an NSC level and a VEL value";
      return false;
    }
    S_NresResource res;
    int32_t nsc = 0;
    // The chain ends at the first failed check, and its size tests keep the optional fields from
    // being read when they are absent.
    if (f[0].empty()) why = "a sound needs a file";
    else if (!ParsePlace(f[1], res.location)) why = "the place must be I or E";
    else if (f.size() > 2 && !ParseBoundedInt(f[2], 0, 65535, nsc)) why = "the NSC level must be 0 to 65535";
    else if (f.size() > 3 && !ParseBoundedInt(f[3], 0, 255, res.velLevel)) why = "VEL must be 0 to 255";
    if (!why.empty()) return false;
    bool found = false;
    res.path = LocateSound(f[0], folder, searchFolders, &found);
    res.kind = kindOf(res.path);
    if (res.kind < 1 || res.kind > 4) {
      why = "no resource kind takes the file " + f[0];
      return false;
    }
    if (!found) Warn("The sound file " + f[0] + " was found neither beside the definition nor in a search folder.");
    if (res.location == 1 && !settings.externalRom) {
      res.location = 0;
      Warn("The chip has no external ROM: " + f[0] + " is placed in internal ROM.");
    }
    // The older format has one number for switch and level: 300 becomes switch 1 with level 300 on
    // a chip with NSC, while 0 leaves both at 0.
    if (nsc != 0) {
      if (settings.nscSupported) {
        res.nscSwitch = 1;
        res.nscLevel = nsc;
      } else {
        Warn("The chip does not support NSC: the NSC level of " + f[0] + " is dropped.");
      }
    }
    if (res.velLevel != 0 && !settings.velSupported) {
      res.velLevel = 0;
      Warn("The chip does not support VEL: the VEL value of " + f[0] + " is dropped.");
    }
    // A repeated sound overwrites the entry in its old position, so the order of the list holds.
    // Paths are compared after LocateSound, so two spellings that lead to the same path are one
    // sound.
    for (S_NresResource& other : def.resources) {
      if (strcasecmp(other.path.c_str(), res.path.c_str()) == 0) {
        other = res;
        return true;
      }
    }
    def.resources.push_back(res);
    return true;
  }

  bool Equation(const std::string& value, std::string& why) {
    const std::vector<std::string> f = SplitFields(value, 4);
    if (f.size() != 4) {
      why = "EQUATION needs a name, a place, an enabled flag and a text";
      return false;
    }
    S_NresEquation equ;
    equ.name = f[0];
    equ.text = f[3];
    if (equ.name.empty()) why = "an equation needs a name";
    else if (!ParsePlace(f[1], equ.location)) why = "the place must be I or E";
    else if (!ParseBoundedInt(f[2], 0, 1, equ.enabled)) why = "enabled must be 0 or 1";
    if (!why.empty()) return false;
    if (equ.location == 1 && !settings.externalRom) {
      equ.location = 0;
      Warn("The chip has no external ROM: equation " + equ.name + " is placed in internal ROM.");
    }
    for (S_NresEquation& other : def.equations) {
      if (strcasecmp(other.name.c_str(), equ.name.c_str()) == 0) {
        other = equ;
        return true;
      }
    }
    def.equations.push_back(equ);
    return true;
  }
};

}  // namespace

bool ReadOlderImportSettings(const void* record, S_OlderImportSettings& out) {
  if (!record) return false;
  const auto* bytes = static_cast<const uint8_t*>(record);
  // Copies the bytes because a field's address need not be aligned for an int32_t; the value is
  // read in the machine's own byte order.
  auto word = [bytes](size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
  };
  // The constant fields of the build's record: 9 at 4, 1 at 28, 32, 36, the
  // byte 1 at 44.
  if (word(4) != 9 || word(28) != 1 || word(32) != 1 || word(36) != 1 || bytes[44] != 1) {
    return false;
  }
  out.externalRom = word(24) != 0;
  out.nscSupported = word(40) != 0;
  out.velSupported = word(52) != 0;
  return true;
}

bool ImportOlderDefinition(const std::string& text, const std::string& folder,
                           const std::vector<std::string>& searchFolders,
                           const S_OlderImportSettings& settings, const OlderKindOfFile& kindOf,
                           S_NresDefinition& out, std::vector<S_OlderMessage>& messages) {
  S_NresDefinition def = out;
  std::vector<S_OlderMessage> found;
  Importer importer{folder, searchFolders, settings, kindOf, def, found};
  bool header = false;
  const bool read = ForEachLine(text, [&](int number, std::string_view line) {
    importer.line = number;
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';') return true;
    std::string why;
    if (!header) {
      // The header must match exactly, letter case and single space included, whereas the keys
      // below are compared without case.
      if (trimmed != "SOUNDLIST 2") why = "not an older resource definition (the first line must be SOUNDLIST 2)";
      header = true;
    } else {
      const size_t equals = trimmed.find('=');
      const std::string key = equals == std::string::npos ? trimmed : Trim(trimmed.substr(0, equals));
      // The value may itself contain '=' and is not trimmed here: SplitFields and the SHARE branch
      // do that.
      const std::string value = equals == std::string::npos ? "" : trimmed.substr(equals + 1);
      if (equals == std::string::npos) {
        why = "a line needs the form KEY=value";
      } else if (strcasecmp(key.c_str(), "SOUND") == 0) {
        // The returned bool is not needed, since a failure has filled `why`, which is tested below
        // for all the keys.
        importer.Sound(value, why);
      } else if (strcasecmp(key.c_str(), "EQUATION") == 0) {
        importer.Equation(value, why);
      } else if (strcasecmp(key.c_str(), "SHARE") == 0) {
        if (!ParseBoundedInt(Trim(value), 0, 100, def.romShare)) why = "SHARE must be 0 to 100";
      } else {
        why = "unknown key '" + key + "'";
      }
    }
    if (!why.empty()) {
      messages.push_back({true, importer.line, why});
      return false;
    }
    return true;
  });
  if (!read) return false;
  // A text of nothing but comments and empty lines gets through the walk without an error, so it
  // is refused here.
  if (!header) {
    messages.push_back({true, 0, "not an older resource definition (it is empty)"});
    return false;
  }
  messages.insert(messages.end(), found.begin(), found.end());
  out = std::move(def);
  return true;
}

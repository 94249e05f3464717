// The chip-property service's cache of ini files: one open C_CUIniFile per
// file for the whole process, shared by every item property and include
// tree that names the file. Cached files stay until the process ends;
// callers never free them.
//
// Not locked: the system enters it from one thread.
#pragma once

#include "common/CUIniFile.h"

#include <map>
#include <memory>
#include <string>

class C_ChipPropertyLoader {
public:
  // The process's one object, made on first use.
  static C_ChipPropertyLoader& Instance();

  // The shared ini file for the path, or null (see LoadIniCached).
  I_CUIniFile* GetIniFile(const char* path);
  // The cached ini file for the path, loading it on first use. Null when
  // the file does not exist ("Cannot find ini file %s") or cannot be
  // loaded ("Fail to load ini from %s"); the text is kept in GetErrorText
  // and nothing is cached.
  C_CUIniFile* LoadIniCached(const char* path);
  const char* GetErrorText() const { return scratch_.c_str(); }

  // The cache key of a path: '/' as '\', upper case, "." and ".." steps
  // removed, so that spellings of one file meet.
  static std::string NormalizeKey(const char* path);

private:
  C_ChipPropertyLoader() = default;

  std::map<std::string, std::unique_ptr<C_CUIniFile>> iniCache_;
  C_CUString scratch_;
};

// C_ChipPropertyLoader::GetIniFile on the process's object.
I_CUIniFile* GetSharedIniFile(const char* path);

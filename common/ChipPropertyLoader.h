// The chip-property service: the chip's section of the property file
// "ChipProperty.cfg" as an item property, and ini files opened once and
// shared (one open C_CUIniFile per file for the whole process, shared by
// every item property and include tree that names the file).
//
// It asks the Partfacts library first (GetServiceInstance requests 9 and
// 11) and reads the files itself when the library is missing or does not
// answer. Cached files and items stay until the process ends; callers never
// free them.
//
// Not locked: the system enters it from one thread.
#pragma once

#include "common/CUIniFile.h"
#include "common/ItemProperty.h"
#include "interfaces/outside/ChipInfo.h"
#include "platform/Module.h"

#include <map>
#include <memory>
#include <string>

class C_ChipPropertyLoader {
public:
  // The process's one object, made on first use.
  static C_ChipPropertyLoader& Instance();

  // Binds the Partfacts library of the folder (silently, caption "ChipProp
  // Loader"): 1 when bound, 0 when the library or its GetServiceInstance is
  // missing. A bound library stays loaded for the life of the process. The
  // Partfacts library's own copy of this object never binds to itself: it
  // is the one that answers.
  int Bind(const char* folder);

  // The shared ini file for the path: the bound library's answer to
  // request 11, else LoadIniCached. Null when neither gives one.
  I_CUIniFile* GetIniFile(const char* path);
  // The item property of a chip in a property file. The path is a folder
  // (its "ChipProperty.cfg"), an absolute file, or a file relative to this
  // library's folder; a chip name "a-b" is looked up as "b". A file not yet
  // cached here is first asked of the Partfacts library in its folder
  // (request 9). Never null.
  I_ItemProperty* GetChipItemProperty(const char* chipName, const char* path);
  // The cached item of the chip's section of the property file, made on
  // first use. A file that cannot be read or a section that is missing
  // shows one message box (caption "Error") and caches the empty item.
  // Never null.
  I_ItemProperty* LoadChipItem(const char* propertyFile, const char* name);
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

  platform::HMODULE module_ = nullptr;            // the bound Partfacts library
  PFN_GetServiceInstance getService_ = nullptr;  // its entry
  bool isSelf_ = false;                          // this copy lives in Partfacts itself
  std::map<std::string, std::unique_ptr<C_CUIniFile>> iniCache_;
  // By "<normalised property file><chip name>"; declared after the ini
  // files so that the items, which read them, go first.
  std::map<std::string, std::unique_ptr<C_ItemProperty>> itemCache_;
  C_CUString scratch_;
};

// C_ChipPropertyLoader::GetIniFile on the process's object.
I_CUIniFile* GetSharedIniFile(const char* path);
// C_ChipPropertyLoader::GetChipItemProperty(chip name, this library's
// folder) on the process's object.
I_ItemProperty* LoadChipProperty(const char* chipName);

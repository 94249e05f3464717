// One ini file plus the ini files it includes, seen as a single source of
// values in which the included files take precedence.
//
// The includes are named in the main file's section "ItemPropInclude", key
// "FileList", as a braced list ("{Pins.cfg, Extra.cfg}") relative to the
// main file's folder (or to this library's folder when the main file's path
// is relative). They are read lazily, on the first question, through the
// shared ini-file cache (GetSharedIniFile), and each file enters one include
// tree once: a file met again (a file that includes itself, or two that
// include each other) adds nothing, so cycles end.
//
// Ownership: the object owns its include objects but none of the ini files,
// which belong to the shared cache or to the caller.
#pragma once

#include "common/CUIniFile.h"

#include <memory>
#include <string>
#include <vector>

class C_CUMultiIniFile {
public:
  C_CUMultiIniFile();
  virtual ~C_CUMultiIniFile();
  C_CUMultiIniFile(const C_CUMultiIniFile&) = delete;
  C_CUMultiIniFile& operator=(const C_CUMultiIniFile&) = delete;

  // Stores the main ini (not owned); returns 1.
  virtual int SetMainIni(I_CUIniFile* ini);
  virtual I_CUIniFile* GetMainIni();
  // The value from the first include (depth first, in list order) that
  // has it, else from the main ini; null when none has it.
  virtual const char* GetString(const char* section, const char* key);
  // The first key name of the section, in the same order; null when none.
  virtual const char* GetFirstKeyName(const char* section, int ignored);

  bool HasIncludes() const { return hasIncludes_ != 0; }

private:
  void LoadIncludes();
  // The tree's list of file names: the root's own list.
  std::vector<std::string>& Registry() { return registry_ ? *registry_ : ownNames_; }

  int32_t loaded_ = 0;
  int32_t hasIncludes_ = 0;
  std::vector<std::unique_ptr<C_CUMultiIniFile>> includes_;
  I_CUIniFile* mainIni_ = nullptr;
  std::vector<std::string>* registry_ = nullptr;  // the root's list; null in the root
  std::vector<std::string> ownNames_;
  // The main file was already in the tree: this object answers nothing.
  bool repeated_ = false;
};

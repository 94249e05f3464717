/*
 * Answers ini lookups from a tree of files, asking the included files before the main one. Each
 * lookup first calls LoadIncludes, which does its work once per object and creates child objects
 * that load their own includes only when asked in turn. All objects of a tree share the root's
 * list of names, through which a repeated file is recognised and silenced.
 */
#include "common/CUMultiIniFile.h"

#include "common/ChipPropertyLoader.h"
#include "common/CUUtil.h"

#include "platform/Path.h"

namespace {

constexpr const char* kTokenSeparators = ", \t";

// The canonical form of a file name for the tree's list.
std::string CanonicalName(const char* path) { return platform::NormalizePath(path ? path : ""); }

}  // namespace

C_CUMultiIniFile::C_CUMultiIniFile() = default;
C_CUMultiIniFile::~C_CUMultiIniFile() = default;

// Call this before the first lookup: includes already loaded are not read again for a new main
// file.
int C_CUMultiIniFile::SetMainIni(I_CUIniFile* ini) {
  mainIni_ = ini;
  return 1;
}

I_CUIniFile* C_CUMultiIniFile::GetMainIni() { return mainIni_; }

void C_CUMultiIniFile::LoadIncludes() {
  // Without a main ini the loaded mark stays unset, so a file set later still gets its includes.
  if (loaded_ || !mainIni_) return;
  loaded_ = 1;
  hasIncludes_ = 0;

  // Each file enters the tree once.
  const std::string name = CanonicalName(mainIni_->GetFileName());
  for (const std::string& known : Registry()) {
    if (platform::CompareNoCase(known.c_str(), name.c_str()) == 0) {
      repeated_ = true;
      return;
    }
  }
  // The name is entered before any include is created, so a file that lists itself is found here
  // when its child object loads.
  Registry().push_back(name);

  const char* raw = mainIni_->GetString("ItemPropInclude", "FileList", CHECK_NONE, 0);
  C_CUString list = raw ? raw : "";
  list.TrimLeft();
  list.TrimRight();
  if (list.size() < 2 || list.front() != '{' || list.back() != '}') return;

  const std::string inner = list.substr(1, list.size() - 2);
  std::string base;
  bool haveBase = false;
  size_t at = 0;
  while ((at = inner.find_first_not_of(kTokenSeparators, at)) != std::string::npos) {
    // The last token has no separator after it, so npos is cut to the length: in "Pins.cfg,
    // Extra.cfg" the tokens span 0 to 8 and 10 to 19. A space also separates, so a name containing
    // one becomes two tokens.
    const size_t end = std::min(inner.find_first_of(kTokenSeparators, at), inner.size());
    const std::string token = inner.substr(at, end - at);
    at = end;
    if (!haveBase) {
      // Relative to the main file's folder, or to this library's folder
      // when the main file's own path is relative.
      const std::string mainPath = mainIni_->GetFileName();
      if (IsAbsolutePath(mainPath.c_str())) {
        base = C_CUFilePath(mainPath.c_str()).GetFolder();
      } else {
        C_CUString folder;
        base = GetModuleDirectory(folder, 1);
      }
      haveBase = true;
    }
    const std::string path =
        IsAbsolutePath(token.c_str()) ? token : platform::PathAppend(base, token);
    I_CUIniFile* ini = GetSharedIniFile(path.c_str());
    if (!ini) continue;
    auto include = std::make_unique<C_CUMultiIniFile>();
    include->SetMainIni(ini);
    // Must be set before the child's first lookup, which enters its name in this list.
    include->registry_ = &Registry();
    includes_.push_back(std::move(include));
  }
  hasIncludes_ = includes_.empty() ? 0 : 1;
}

const char* C_CUMultiIniFile::GetString(const char* section, const char* key) {
  LoadIncludes();
  // Tested after LoadIncludes because that call is what sets repeated_.
  if (!mainIni_ || repeated_) return nullptr;
  for (auto& include : includes_) {
    if (const char* value = include->GetString(section, key)) return value;
  }
  return mainIni_->GetString(section, key, CHECK_NONE, 0);
}

const char* C_CUMultiIniFile::GetFirstKeyName(const char* section, int ignored) {
  LoadIncludes();
  if (!mainIni_ || repeated_) return nullptr;
  for (auto& include : includes_) {
    if (const char* name = include->GetFirstKeyName(section, ignored)) return name;
  }
  return mainIni_->GetKeyName(section, 0);
}

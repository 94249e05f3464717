#include "common/ChipPropertyLoader.h"

#include "common/CUUtil.h"

#include "platform/Path.h"

C_ChipPropertyLoader& C_ChipPropertyLoader::Instance() {
  static C_ChipPropertyLoader loader;
  return loader;
}

std::string C_ChipPropertyLoader::NormalizeKey(const char* path) {
  std::string key = platform::NormalizePath(path ? path : "");
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

I_CUIniFile* C_ChipPropertyLoader::GetIniFile(const char* path) { return LoadIniCached(path); }

C_CUIniFile* C_ChipPropertyLoader::LoadIniCached(const char* path) {
  const std::string key = NormalizeKey(path);
  auto hit = iniCache_.find(key);
  if (hit != iniCache_.end()) return hit->second.get();
  if (!path || !FileExists(path)) {
    scratch_.Format("Cannot find ini file %s", path ? path : "");
    return nullptr;
  }
  auto ini = std::make_unique<C_CUIniFile>(path);
  if (!ini->Load()) {
    scratch_.Format("Fail to load ini from %s", path);
    return nullptr;
  }
  return iniCache_.emplace(key, std::move(ini)).first->second.get();
}

I_CUIniFile* GetSharedIniFile(const char* path) {
  return C_ChipPropertyLoader::Instance().GetIniFile(path);
}

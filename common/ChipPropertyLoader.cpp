/*
 * Serves chip sections and ini files in two stages: a service entry bound at run time is asked
 * first, and the maps of this process answer what it does not. Both request methods go through
 * Bind and then fall back to LoadIniCached or LoadChipItem, which itself takes its file from
 * LoadIniCached. Failures leave their text in the shared scratch_, and only LoadChipItem shows it
 * in a message box.
 */
#include "common/ChipPropertyLoader.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/ModuleHandle.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

C_ChipPropertyLoader& C_ChipPropertyLoader::Instance() {
  static C_ChipPropertyLoader loader;
  return loader;
}

// Only ASCII letters are folded, so "cfg/a.ini" and "CFG\A.INI" meet in one key. Both caches build
// their keys with this text, so a change here affects them together. A null path counts as an
// empty one.
std::string C_ChipPropertyLoader::NormalizeKey(const char* path) {
  std::string key = platform::NormalizePath(path ? path : "");
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

namespace {

constexpr const char* kPropertyFileName = "ChipProperty.cfg";

std::string ModuleFolder() {
  C_CUString folder;
  GetModuleDirectory(folder, 1);
  return folder;
}

// The property file of a path: a folder's "ChipProperty.cfg", an absolute
// file as it is, a relative file below this library's folder.
std::string PropertyFileOf(const char* path) {
  std::string text = path ? path : "";
  // The folder test has to come first: an absolute folder would also pass the next test and be
  // returned without the file name.
  if (platform::IsDirectory(text)) return platform::PathAppend(text, kPropertyFileName);
  if (IsAbsolutePath(text.c_str())) return text;
  return platform::PathAppend(ModuleFolder(), text);
}

}  // namespace

int C_ChipPropertyLoader::Bind(const char* folder) {
  // The first binding wins: once an entry is held, the folder argument is no longer looked at.
  if (getService_) return 1;
  if (isSelf_ || !folder) return 0;
  std::string path = platform::PathAppend(folder, kPartfactsLibraryName);
  platform::HMODULE module = CULoadDll(path.c_str(), "ChipProp Loader", nullptr, 0);
  if (!module) return 0;
  if (module == CUGetModuleHandle()) {
    // The library would bind to itself: its own reading is the answer.
    isSelf_ = true;
    // Gives back the reference taken by CULoadDll. With isSelf_ set, later calls return 0 before
    // they load anything.
    platform::FreeLibrary(module);
    return 0;
  }
  auto entry = CUGetDllProcAs<PFN_GetServiceInstance>(module, "GetServiceInstance", nullptr,
                                                      nullptr, 0);
  if (!entry) {
    platform::FreeLibrary(module);
    return 0;
  }
  // The members are set only after the entry was found, so a failed attempt leaves the object
  // unbound and a later call can try another folder.
  module_ = module;
  getService_ = entry;
  return 1;
}

I_CUIniFile* C_ChipPropertyLoader::GetIniFile(const char* path) {
  if (Bind(ModuleFolder().c_str())) {
    void* out = nullptr;
    // An answer counts only with a zero result and a non-null pointer; otherwise the local cache
    // is used.
    if (getService_(kPartfactsRequestIniFile, path, nullptr, &out) != 0 && out) {
      return static_cast<I_CUIniFile*>(out);
    }
  }
  return LoadIniCached(path);
}

I_ItemProperty* C_ChipPropertyLoader::GetChipItemProperty(const char* chipName, const char* path) {
  std::string file = PropertyFileOf(path);
  std::string name = chipName ? chipName : "";
  // The cut is at the first dash: "a-b-c" becomes "b-c", and a name without a dash is used whole.
  size_t dash = name.find('-');
  if (dash != std::string::npos) name = name.substr(dash + 1);

  // A file already open in this cache is read from it directly, without trying to bind or asking
  // the service.
  if (iniCache_.count(NormalizeKey(file.c_str())) == 0 &&
      Bind(platform::PathFolder(file).c_str())) {
    void* out = nullptr;
    if (getService_(kPartfactsRequestItemProperty, file.c_str(), name.c_str(), &out) != 0 && out) {
      return static_cast<I_ItemProperty*>(out);
    }
  }
  return LoadChipItem(file.c_str(), name.c_str());
}

I_ItemProperty* C_ChipPropertyLoader::LoadChipItem(const char* propertyFile, const char* name) {
  // The file part is normalised but the chip name keeps its case, so "Ab" and "AB" get separate
  // entries.
  std::string key = "<" + NormalizeKey(propertyFile) + "><" + (name ? name : "") + ">";
  auto hit = itemCache_.find(key);
  if (hit != itemCache_.end()) return hit->second.get();

  std::unique_ptr<C_ItemProperty> item;
  bool failed = false;
  if (C_CUIniFile* ini = LoadIniCached(propertyFile)) {
    item = std::make_unique<C_ItemProperty>(static_cast<I_CUIniFile*>(ini), name);
    if (!item->IsValid()) {
      scratch_.Format("Fail to load chip item [%s] from file %s", name ? name : "", propertyFile);
      item.reset();
      failed = true;
    }
  } else {
    failed = true;  // LoadIniCached left its text
  }
  if (failed) {
    platform::MessageBox(nullptr, scratch_.GetText(), "Error", platform::MB_OK | platform::MB_ICONERROR);
  }
  // A chip without a valid item reads as the empty item.
  if (!item) item = std::make_unique<C_ItemProperty>(static_cast<I_CUIniFile*>(nullptr), "");
  // The empty item is stored like a valid one, so the message box appears once per key and later
  // calls get the same pointer.
  return itemCache_.emplace(key, std::move(item)).first->second.get();
}

C_CUIniFile* C_ChipPropertyLoader::LoadIniCached(const char* path) {
  const std::string key = NormalizeKey(path);
  auto hit = iniCache_.find(key);
  if (hit != iniCache_.end()) return hit->second.get();
  // Neither failure below is stored, so a file that appears or becomes readable later is picked up
  // by the next call.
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

I_ItemProperty* LoadChipProperty(const char* chipName) {
  return C_ChipPropertyLoader::Instance().GetChipItemProperty(chipName, ModuleFolder().c_str());
}

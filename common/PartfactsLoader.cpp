#include "common/PartfactsLoader.h"

#include "common/CULoadDll.h"
#include "common/CUString.h"
#include "common/CUUtil.h"
#include "platform/Path.h"

#include <string>

namespace {

constexpr const char* kPartfactsCaption = "Partfacts Loader";

// The loaded state of the whole process. Loader objects keep nothing of
// their own; they all read this.
struct S_PartfactsState {
  std::string folder;                          // folder last loaded from
  bool hasFolder = false;
  platform::HMODULE serviceModule = nullptr;   // gave the request-8 service
  I_ChipInfoService* service = nullptr;        // owned by that library
  platform::HMODULE instanceModule = nullptr;  // gave the created instance
  I_ChipInfoService* instance = nullptr;       // ours to release

  // The created instance is the one object we own; the modules are left
  // to the loader of the process (freeing a library from a destructor that
  // runs at exit could reach a platform layer already torn down).
  ~S_PartfactsState() {
    if (instance) instance->Release();
  }
};

S_PartfactsState& State() {
  static S_PartfactsState state;
  return state;
}

I_ChipInfoService* HeldService() {
  S_PartfactsState& state = State();
  return state.service ? state.service : state.instance;
}

std::string JoinPath(const char* folder, const char* name) {
  return platform::PathAppend(folder, name);
}

// Folders compare without regard to case and to a trailing separator.
bool SameFolder(std::string a, std::string b) {
  while (!a.empty() && platform::IsSeparator(a.back())) a.pop_back();
  while (!b.empty() && platform::IsSeparator(b.back())) b.pop_back();
  return platform::SamePathText(a, b);
}

// Step 4: the request-8 service, when the library offers GetServiceInstance
// and answers it. The module is kept only together with its service.
bool TakeRequestService(platform::HMODULE module, const std::string& configPath) {
  auto getService = CUGetDllProcAs<PFN_GetServiceInstance>(module, "GetServiceInstance", nullptr,
                                                           nullptr, 0);
  if (!getService) return false;
  void* out = nullptr;
  if (getService(kPartfactsRequestService, configPath.c_str(), nullptr, &out) == 0 || !out) {
    return false;
  }
  C_PartfactsLoader::SetModule(module, static_cast<I_ChipInfoService*>(out));
  return true;
}

// Step 5: an instance of CreateServiceInstance, initialised with the chip
// table. A refusal anywhere gives false and keeps nothing.
bool TakeCreatedInstance(platform::HWND owner, platform::HMODULE module,
                         const std::string& configPath) {
  auto create = CUGetDllProcAs<PFN_CreateServiceInstance>(module, "CreateServiceInstance",
                                                          kPartfactsCaption, owner, 1);
  if (!create) return false;
  void* out = nullptr;
  if (create(1, &out) == 0 || !out) return false;
  auto* instance = static_cast<I_ChipInfoService*>(out);
  if (instance->Initialize(configPath.c_str()) == 0) {
    instance->Release();
    return false;
  }
  C_PartfactsLoader::SetInstance(module, instance);
  return true;
}

}  // namespace

int C_PartfactsLoader::LoadFrom(platform::HWND owner, const char* folder) {
  if (!folder) return 0;
  S_PartfactsState& state = State();
  if (state.hasFolder && !SameFolder(state.folder, folder)) Unload();
  if (HeldService()) return 1;

  std::string libraryPath = JoinPath(folder, kPartfactsLibraryName);
  std::string configPath = JoinPath(folder, kPartfactsConfigName);
  platform::HMODULE module = CULoadDll(libraryPath.c_str(), kPartfactsCaption, owner, 1);
  if (!module) return 0;
  state.folder = folder;
  state.hasFolder = true;

  if (!TakeRequestService(module, configPath) &&
      !TakeCreatedInstance(owner, module, configPath)) {
    // The module gave no service: nothing will ever free it otherwise.
    platform::FreeLibrary(module);
    return 0;
  }
  return 1;
}

int C_PartfactsLoader::Load(platform::HWND owner) {
  C_CUString folder;
  GetModuleDirectory(folder, 1);
  return LoadFrom(owner, folder.GetText());
}

I_ChipInfoService* C_PartfactsLoader::GetInstance() {
  if (!HeldService()) Load(nullptr);
  return HeldService();
}

void C_PartfactsLoader::SetModule(platform::HMODULE module, I_ChipInfoService* service) {
  S_PartfactsState& state = State();
  platform::HMODULE old = state.serviceModule;
  state.serviceModule = module;
  state.service = service;
  if (old && old != module) platform::FreeLibrary(old);
}

void C_PartfactsLoader::SetInstance(platform::HMODULE module, I_ChipInfoService* instance) {
  S_PartfactsState& state = State();
  I_ChipInfoService* oldInstance = state.instance;
  platform::HMODULE oldModule = state.instanceModule;
  state.instance = instance;
  state.instanceModule = module;
  if (oldInstance && oldInstance != instance) oldInstance->Release();
  if (oldModule && oldModule != module) platform::FreeLibrary(oldModule);
}

void C_PartfactsLoader::Unload() {
  SetModule(nullptr, nullptr);
  SetInstance(nullptr, nullptr);
  State().folder.clear();
  State().hasFolder = false;
}

void* QueryServiceInterface(I_ChipItem* item, int32_t id) {
  if (!item) return nullptr;
  void* out = nullptr;
  if (item->QueryInterface(id, &out) == 0) return nullptr;
  return out;
}

I_ChipInfo* QueryServiceInterface4(I_ChipItem* item) {
  return static_cast<I_ChipInfo*>(QueryServiceInterface(item, kChipInfoId));
}

I_ChipInfo2* QueryServiceInterface7(I_ChipItem* item) {
  return static_cast<I_ChipInfo2*>(QueryServiceInterface(item, kChipInfo2Id));
}

I_ChipPinInfo* QueryServiceInterface3(I_ChipItem* item) {
  return static_cast<I_ChipPinInfo*>(QueryServiceInterface(item, kChipPinInfoId));
}

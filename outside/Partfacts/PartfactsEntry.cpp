// Entries of the chip-information stand-in.
//
// GetServiceInstance(8) hands out one service for the whole process (the
// build library and the script translator share it); it reads the table at
// the path of the first successful request and is deleted when the library
// unloads. CreateServiceInstance(1) makes a service of the caller's own.
//
// The same source builds test variants (compile definitions):
//   PARTFACTS_ONLY_CREATE   exports only CreateServiceInstance;
//   PARTFACTS_NO_ENTRY      exports neither entry;
//   PARTFACTS_NO_PROPERTIES requests 9 and 11 answer 0.
#include "common/ChipPropertyLoader.h"
#include "common/ModuleHandle.h"
#include "interfaces/outside/ChipInfo.h"
#include "outside/Partfacts/PartfactsService.h"
#include "platform/Export.h"

namespace {

C_PartfactsService* g_shared = nullptr;

// The library records its own module so that its copy of the common
// library resolves relative include files against this library's folder.
__attribute__((constructor)) void PartfactsInit() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&PartfactsInit)));
}

__attribute__((destructor)) void PartfactsExit() {
  delete g_shared;
  g_shared = nullptr;
  CUExitModule();
}

[[maybe_unused]] int32_t ShareService(const char* path, void** out) {
  if (!g_shared) {
    auto* service = new C_PartfactsService(true);
    if (service->Initialize(path) == 0) {
      delete service;
      return 0;
    }
    g_shared = service;
  }
  *out = static_cast<I_ChipInfoService*>(g_shared);
  return 1;
}

[[maybe_unused]] int32_t AnswerPropertyRequest(int32_t request, const char* path,
                                               const char* argument, void** out);

}  // namespace

#if !defined(PARTFACTS_ONLY_CREATE) && !defined(PARTFACTS_NO_ENTRY)
extern "C" PLATFORM_API int32_t GetServiceInstance(int32_t request, const char* path,
                                                   const char* argument, void** out) {
  if (!out) return 0;
  *out = nullptr;
  if (request == kPartfactsRequestService) return path ? ShareService(path, out) : 0;
  return AnswerPropertyRequest(request, path, argument, out);
}
#endif

#if !defined(PARTFACTS_NO_ENTRY)
extern "C" PLATFORM_API int32_t CreateServiceInstance(int32_t kind, void** out) {
  if (!out) return 0;
  *out = nullptr;
  if (kind != 1) return 0;
  *out = static_cast<I_ChipInfoService*>(new C_PartfactsService(false));
  return 1;
}
#endif

namespace {

// Requests 9 and 11 answer from this library's own copy of the chip-property
// cache, never through GetSharedIniFile or LoadChipProperty: those would
// bind this library again.
int32_t AnswerPropertyRequest(int32_t request, const char* path, const char* argument,
                              void** out) {
#if defined(PARTFACTS_NO_PROPERTIES)
  (void)request, (void)path, (void)argument, (void)out;
  return 0;
#else
  if (!path) return 0;
  C_ChipPropertyLoader& loader = C_ChipPropertyLoader::Instance();
  if (request == kPartfactsRequestItemProperty) {
    *out = static_cast<I_ItemProperty*>(loader.LoadChipItem(path, argument ? argument : ""));
    return 1;
  }
  if (request == kPartfactsRequestIniFile) {
    I_CUIniFile* ini = loader.LoadIniCached(path);
    *out = ini;
    return ini ? 1 : 0;
  }
  return 0;
#endif
}

}  // namespace

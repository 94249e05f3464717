#include "common/ModuleHandle.h"

#include "common/CommonStrings.h"

namespace {

// One handle per copy of the library: the deliverables are built with hidden
// symbols, so each keeps its own.
platform::HMODULE g_module = nullptr;

}  // namespace

platform::HMODULE CUGetModuleHandle() { return g_module; }

void CUSetModuleHandle(platform::HMODULE module) { g_module = module; }

void CUInitModule(platform::HMODULE module) {
  g_module = module;
  if (module) platform::RegisterStringTable(module, kCommonStrings, kCommonStringCount);
}

void CUExitModule() {
  if (g_module) platform::UnregisterModuleResources(g_module);
  g_module = nullptr;
}

// A library for the loader tests: one plain export, one that loads a
// library from inside this module (so that a bare name resolves against
// this library's folder), and load and unload hooks that register and
// forget a string table, as the deliverables do.
#include "platform/Module.h"

extern "C" __attribute__((visibility("default"))) int TestLibAnswer() { return 42; }

extern "C" __attribute__((visibility("default"))) platform::HMODULE TestLibLoad(const char* name) {
  platform::HMODULE module = platform::LoadLibrary(name);
  // Keeps the call out of tail position: as a jump, the loader would see
  // this function's caller as the calling module.
  asm volatile("" ::: "memory");
  return module;
}

namespace {

const platform::StringResource kStrings[] = {{1, "TestLib text"}};

platform::HMODULE Self() { return platform::ModuleFromAddress(reinterpret_cast<const void*>(&Self)); }

__attribute__((constructor)) void OnLoad() { platform::RegisterStringTable(Self(), kStrings, 1); }
__attribute__((destructor)) void OnUnload() { platform::UnregisterModuleResources(Self()); }

}  // namespace

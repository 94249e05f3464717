// A library for the loader tests: one plain export, and one that loads a
// library from inside this module, so that a bare name resolves against
// this library's folder.
#include "platform/Module.h"

extern "C" __attribute__((visibility("default"))) int TestLibAnswer() { return 42; }

extern "C" __attribute__((visibility("default"))) platform::HMODULE TestLibLoad(const char* name) {
  platform::HMODULE module = platform::LoadLibrary(name);
  // Keeps the call out of tail position: as a jump, the loader would see
  // this function's caller as the calling module.
  asm volatile("" ::: "memory");
  return module;
}

// Load-time set-up of the script translator: records its own module handle
// in its own copy of the common library and registers the common library's
// numbered texts for it. Undone when the library unloads.
#include "common/ModuleHandle.h"

namespace {

__attribute__((constructor)) void P720XInitInstance() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&P720XInitInstance)));
}

__attribute__((destructor)) void P720XExitInstance() { CUExitModule(); }

}  // namespace

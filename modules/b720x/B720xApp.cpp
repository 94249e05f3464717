// Load-time set-up of the build library: records its own module handle in
// its copy of the common library and registers the common library's
// numbered texts for it, so that messages by number and the library's own
// folder are found. Undone when the library unloads.
#include "common/ModuleHandle.h"

namespace {

__attribute__((constructor)) void B720xInitInstance() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&B720xInitInstance)));
}

__attribute__((destructor)) void B720xExitInstance() { CUExitModule(); }

}  // namespace

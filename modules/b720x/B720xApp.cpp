// Load-time set-up of the build library: records its own module handle in
// its copy of the common library and registers the common library's and the
// build engine's numbered texts for it, so that messages by number and the
// library's own folder are found. Undone when the library unloads, together
// with the service libraries that its copy of the common library still
// holds.
#include "engine/BuildStrings.h"
#include "common/AudioServiceLoader.h"
#include "common/ModuleHandle.h"
#include "common/Propfile.h"

namespace {

__attribute__((constructor)) void B720xInitInstance() {
  platform::HMODULE self =
      platform::ModuleFromAddress(reinterpret_cast<const void*>(&B720xInitInstance));
  CUInitModule(self);
  RegisterBuildStrings(self);
}

__attribute__((destructor)) void B720xExitInstance() {
  PropfileFree();
  ReleaseAudioServiceLoader();
  CUExitModule();
}

}  // namespace

// Load-time set-up of the script translator: records its own module handle
// in its own copy of the common library, registers the common library's
// numbered texts and the script's scanner and parser tables ("TBLEX" 101,
// "TBYACC" 102) for it. Undone when the library unloads.
#include "common/AudioServiceLoader.h"
#include "common/ModuleHandle.h"
#include "platform/Module.h"
#include "translator/grammar/ScriptTables.h"

namespace {

__attribute__((constructor)) void P720XInitInstance() {
  const platform::HMODULE module =
      platform::ModuleFromAddress(reinterpret_cast<const void*>(&P720XInitInstance));
  CUInitModule(module);
  platform::RegisterResource(module, "TBLEX", "101", kScriptLexImage, kScriptLexImageSize);
  platform::RegisterResource(module, "TBYACC", "102", kScriptYaccImage, kScriptYaccImageSize);
}

// The audio service loader that a PLAY's sound check made belongs to this
// library's copy of the common library: freed with it, so that unloading the
// translator leaves nothing behind.
__attribute__((destructor)) void P720XExitInstance() {
  ReleaseAudioServiceLoader();
  CUExitModule();
}

}  // namespace

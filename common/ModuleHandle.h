// The module handle of this copy of the common library.
//
// Each shared library that links the common library records its own module
// handle here when it loads (its load-time initialiser calls CUInitModule),
// so that numbered texts and the library's own folder are found in the right
// module. Until then the handle is null.
#pragma once
#include "platform/Module.h"

// The recorded handle, or null while none is recorded.
platform::HMODULE CUGetModuleHandle();
// Records the handle (null forgets it; tests use this for the "not yet
// recorded" case). Registers nothing.
void CUSetModuleHandle(platform::HMODULE module);

// Records the handle and registers the common library's string table for
// that module. Called once when the library loads.
void CUInitModule(platform::HMODULE module);
// Forgets the resources registered for the recorded module and clears the
// handle. Called when the library unloads.
void CUExitModule();

// Load-time set-up of the Stockroom stand-in: it records its own module in
// its copy of the common library, so that its output lines carry the
// numbered "Error: " and "Warning: " prefixes; undone when it unloads.
#include "common/ModuleHandle.h"

namespace {

__attribute__((constructor)) void StockroomInit() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&StockroomInit)));
}

__attribute__((destructor)) void StockroomExit() { CUExitModule(); }

}  // namespace

// libFuzzer harness of the script translator's line reader and driver on a
// whole script file.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::ScriptReader(data, size);
}

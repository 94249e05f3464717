// libFuzzer harness of the library version trailer reader.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::LibFileInfo(data, size);
}

// libFuzzer harness of the build's map-file figures.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::MapFile(data, size);
}

// libFuzzer harness of the linker stand-in's LOCATE reader.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::LocateReader(data, size);
}

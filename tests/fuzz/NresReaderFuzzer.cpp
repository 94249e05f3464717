// libFuzzer harness of Stockroom's resource-definition reader, with what it
// writes read back.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::NresReader(data, size);
}

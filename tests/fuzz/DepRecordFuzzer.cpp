// libFuzzer harness of VaCmd's dependency record reader.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::DependencyRecord(data, size);
}

// libFuzzer harness of the object writer, read back through the reader.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::ObjectWriter(data, size);
}

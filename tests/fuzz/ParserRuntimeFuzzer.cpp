// libFuzzer harness of the scanner and parser runtime.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::ParserRuntime(data, size);
}

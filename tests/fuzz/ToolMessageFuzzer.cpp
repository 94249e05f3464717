// libFuzzer harness of the tool-message matcher.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::ToolMessage(data, size);
}

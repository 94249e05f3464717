// libFuzzer harness of the IDT reader stand-in and the instrument-table
// check.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::IdtReader(data, size);
}

// libFuzzer harness of the enciphered-header reader.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::EncipheredHeader(data, size);
}

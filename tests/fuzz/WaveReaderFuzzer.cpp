// libFuzzer harness of the audio stand-in's wave reader on raw bytes.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::WaveReader(data, size);
}

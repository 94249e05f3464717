// libFuzzer harness of the MIDI reader, writer and action-event reader.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::MidiRead(data, size);
}

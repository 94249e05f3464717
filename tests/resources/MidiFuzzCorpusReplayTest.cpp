// Replays the committed corpus of the MIDI reader harness through its
// entry function in the normal build (and the sanitizer build), so that
// every input once found to fail stays fixed.
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(MidiFuzzCorpus, ReaderReplays) {
  testing::internal::CaptureStderr();  // the reader's lines for bad seeds
  fuzz::ReplayCorpus("midi_read", fuzz::MidiRead);
  testing::internal::GetCapturedStderr();
}

}  // namespace

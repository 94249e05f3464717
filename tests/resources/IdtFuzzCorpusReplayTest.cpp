// Replays the committed corpus of the IDT reader harness through its entry
// function in the normal build (and the sanitizer build), so that every
// input once found to fail stays fixed.
#include "fuzz/CorpusReplay.h"

#include <gtest/gtest.h>

namespace {

TEST(IdtFuzzCorpus, ReaderAndCheckReplay) { fuzz::ReplayCorpus("idt_reader", fuzz::IdtReader); }

}  // namespace

// The script and the record of the scripted pack library (TestPack.so and,
// without its request-form entry, TestPackNoForm.so). A test loads the
// library itself first, so that the build's load finds the same module and
// the script and record live across the build's load and free.
#pragma once
#include "interfaces/tools/PackParamBlock.h"

#include <cstdint>

struct TestPackScript {
  uint32_t packAnswer = 1;    // what Pack answers
  int32_t writeOutputs = 1;   // Pack writes each output name it is given (not "*")
  int32_t formAnswer = 1;     // what WriteRequestForm answers
  int32_t writeForm = 1;      // WriteRequestForm writes the form it is given
  // Forms that WriteRequestForm writes beside the form: base name + suffix.
  const char* extraSuffixes[4] = {};
};

struct TestPackRecord {
  int32_t packCalls = 0;
  int32_t formCalls = 0;
  PackParamBlock block = {};   // as Pack saw it; its pointers are stale afterwards
  PackOptionRecord options = {};
  char outputNames[3][300] = {};
  int32_t outputCount = 0;
  char internal[300] = {};
  int32_t internalCount = 0;
  char image[300] = {};
  int32_t imageCount = 0;
  int32_t packedExisted = 0;   // the first output existed when Pack was called
  char formPacked[300] = {};
  char formName[300] = {};
  int32_t formNameExisted = 0;
};

using TestPackSetupFn = TestPackRecord* (*)(const TestPackScript* script);

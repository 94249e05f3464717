// A memory-check library for the pipeline tests: Memguard answers what the
// test set with TestMemguardSetAnswer, and each export counts its calls
// and remembers the output it was given.
#include <cstdint>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t g_answer = 1;
int32_t g_guardCalls = 0;
int32_t g_registerCalls = 0;
std::string g_lastOutput;
}  // namespace

EXPORT void TestMemguardSetAnswer(int32_t answer) {
  g_answer = answer;
  g_guardCalls = g_registerCalls = 0;
  g_lastOutput.clear();
}
EXPORT int32_t TestMemguardGuardCalls() { return g_guardCalls; }
EXPORT int32_t TestMemguardRegisterCalls() { return g_registerCalls; }
EXPORT const char* TestMemguardLastOutput() { return g_lastOutput.c_str(); }

EXPORT int32_t Memguard(const char* output, const uint8_t* values) {
  ++g_guardCalls;
  g_lastOutput = output ? output : "";
  return values ? g_answer : 0;
}

EXPORT int32_t CheckSpecialRegisterAccessViolation(const char* output) {
  ++g_registerCalls;
  g_lastOutput = output ? output : "";
  return 1;
}

// An assembler library for the build tests: it records the parameter block
// of every call, sends the output lines the test scripts, hands back two
// result lists and answers as scripted. It also exports "Stop" (counted) and
// "AddHeadTail". The test reads its records through the TestAsm* exports.
// The source ends in .cc so that the test executable's *.cpp glob leaves it
// out.
#include "common/OutputLine.h"
#include "translator/AsmParamBlock.h"

#include <cstdio>
#include <cstring>
#include <string>

#define TESTASM_API extern "C" __attribute__((visibility("default")))

namespace {

struct Script {
  int result = 1;
  int warnings = 0;
  int errors = 0;
  int stopLine = 0;
};

Script g_script;
AsmParamBlock g_last{};
std::string g_searchFolders;
int g_calls = 0;
int g_stops = 0;
int g_headTails = 0;

void Send(AsmParamBlock* block, int kind, const char* text) {
  tagOutputLine line{};
  line.kind = kind;
  snprintf(line.file, sizeof(line.file), "%s", block->sourcePath);
  line.line = 1;
  snprintf(line.text, sizeof(line.text), "%s", text);
  platform::SendMessage(block->hwndOwner, WM_OUTPUT_LINE, 0,
                        reinterpret_cast<platform::LPARAM>(&line));
}

}  // namespace

TESTASM_API int RunAsm(AsmParamBlock* block) {
  ++g_calls;
  g_last = *block;
  g_searchFolders = block->searchFolders ? block->searchFolders : "<null>";
  for (int i = 0; i < g_script.warnings; ++i) Send(block, 2, "Warning: scripted warning");
  for (int i = 0; i < g_script.errors; ++i) Send(block, 3, "Error: scripted error");
  if (g_script.stopLine) Send(block, 1, "stop-me");
  block->includeList = "INC/A.INC";
  block->dependencyList = "snd/a.wav";
  return g_script.result;
}

TESTASM_API void Stop(int32_t) { ++g_stops; }

TESTASM_API int AddHeadTail(AsmParamBlock* block) {
  ++g_headTails;
  g_last = *block;
  return g_script.result;
}

TESTASM_API void TestAsmSetScript(int result, int warnings, int errors, int stopLine) {
  g_script = Script{result, warnings, errors, stopLine};
  g_calls = 0;
  g_stops = 0;
  g_headTails = 0;
  g_last = AsmParamBlock{};
  g_searchFolders.clear();
}

TESTASM_API const AsmParamBlock* TestAsmLastBlock() { return &g_last; }
TESTASM_API const char* TestAsmLastSearchFolders() { return g_searchFolders.c_str(); }
TESTASM_API int TestAsmCalls() { return g_calls; }
TESTASM_API int TestAsmStops() { return g_stops; }
TESTASM_API int TestAsmHeadTails() { return g_headTails; }

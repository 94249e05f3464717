// An assembler library for the build tests: it records the parameter block
// of every call, sends the output lines the test scripts, hands back two
// result lists and answers as scripted. It also exports "Stop" (counted) and
// "AddHeadTail". Like the translator it may write the line fields of the
// table-count record that the block's context reaches. The test reads its
// records through the TestAsm* exports.
// The source ends in .cc so that the test executable's *.cpp glob leaves it
// out.
#include "common/OutputLine.h"
#include "interfaces/tools/AsmParamBlock.h"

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
std::string g_dependencyList = "snd/a.wav";
int32_t g_tableLines[4] = {0, 0, 0, 0};  // UserCmd line, count, Instrument line, count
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
  block->dependencyList = g_dependencyList.c_str();
  // Like the translator, only the integers of the table-count record.
  if (block->asmContext && block->asmContext->tableCounts) {
    TableCountRecord* counts = block->asmContext->tableCounts;
    if (g_tableLines[0]) counts->userCmd.line = g_tableLines[0];
    if (g_tableLines[0]) counts->userCmd.entryCount = g_tableLines[1];
    if (g_tableLines[2]) counts->instrument.line = g_tableLines[2];
    if (g_tableLines[2]) counts->instrument.entryCount = g_tableLines[3];
  }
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
  g_dependencyList = "snd/a.wav";
  for (int32_t& value : g_tableLines) value = 0;
}

// The used-file list that the next runs hand back.
TESTASM_API void TestAsmSetUsedFiles(const char* used) { g_dependencyList = used ? used : ""; }

// The table lines and entry counts that the next runs write (0: none met).
TESTASM_API void TestAsmSetTableLines(int32_t userLine, int32_t userCount, int32_t instrumentLine,
                                      int32_t instrumentCount) {
  g_tableLines[0] = userLine;
  g_tableLines[1] = userCount;
  g_tableLines[2] = instrumentLine;
  g_tableLines[3] = instrumentCount;
}

TESTASM_API const AsmParamBlock* TestAsmLastBlock() { return &g_last; }
TESTASM_API const char* TestAsmLastSearchFolders() { return g_searchFolders.c_str(); }
TESTASM_API int TestAsmCalls() { return g_calls; }
TESTASM_API int TestAsmStops() { return g_stops; }
TESTASM_API int TestAsmHeadTails() { return g_headTails; }

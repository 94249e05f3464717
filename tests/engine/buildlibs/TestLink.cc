// A linker library for the build tests: "RunLink" and "RunLib" record the
// block of every call (its texts copied, since the build frees them after
// the call), read the options record's project data while it is valid,
// send the warning and error lines the test scripts, and answer 1. The test
// reads its records through the TestLink* exports.
// The source ends in .cc so that the test executable's *.cpp glob leaves it
// out.
#include "common/OutputLine.h"
#include "interfaces/tools/LinkOptionsRecord.h"
#include "interfaces/tools/LinkParamBlock.h"

#include <cstdio>
#include <cstring>
#include <string>

#define TESTLINK_API extern "C" __attribute__((visibility("default")))

namespace {

struct Record {
  std::string entry;         // "RunLink" or "RunLib"
  LinkParamBlock block{};    // the texts' pointers are stale after the call
  std::string objects;       // the multi-strings and the comma list, with '|'
  std::string outputs;       // between the texts of a multi-string
  std::string folders;
  const void* projectData = nullptr;
};

Record g_last;
int g_calls = 0;
int g_warnings = 0;
int g_errors = 0;

std::string Joined(const char* multi) {
  std::string out;
  for (const char* p = multi; p && *p; p += std::strlen(p) + 1) {
    if (!out.empty()) out += '|';
    out += p;
  }
  return out;
}

void Send(LinkParamBlock* block, int kind, const char* text) {
  tagOutputLine line{};
  line.kind = kind;
  std::snprintf(line.text, sizeof(line.text), "%s", text);
  platform::SendMessage(block->hwndOwner, WM_OUTPUT_LINE, 0,
                        reinterpret_cast<platform::LPARAM>(&line));
}

int Run(const char* entry, LinkParamBlock* block) {
  ++g_calls;
  g_last.entry = entry;
  g_last.block = *block;
  g_last.objects = Joined(block->objectFiles);
  g_last.outputs = Joined(block->outputNames);
  g_last.folders = block->libraryFolders ? block->libraryFolders : "<null>";
  g_last.projectData = block->options ? block->options->projectData : nullptr;
  for (int i = 0; i < g_warnings; ++i) Send(block, 2, "Warning: scripted link warning");
  for (int i = 0; i < g_errors; ++i) Send(block, 3, "Error: scripted link error");
  return 1;
}

}  // namespace

TESTLINK_API int RunLink(LinkParamBlock* block) { return Run("RunLink", block); }
TESTLINK_API int RunLib(LinkParamBlock* block) { return Run("RunLib", block); }

// The lines that the next calls send; forgets every record.
TESTLINK_API void TestLinkSetScript(int warnings, int errors) {
  g_warnings = warnings;
  g_errors = errors;
  g_calls = 0;
  g_last = Record{};
}

TESTLINK_API int TestLinkCalls() { return g_calls; }
TESTLINK_API const char* TestLinkEntry() { return g_last.entry.c_str(); }
TESTLINK_API const LinkParamBlock* TestLinkBlock() { return &g_last.block; }
TESTLINK_API const char* TestLinkObjects() { return g_last.objects.c_str(); }
TESTLINK_API const char* TestLinkOutputs() { return g_last.outputs.c_str(); }
TESTLINK_API const char* TestLinkFolders() { return g_last.folders.c_str(); }
TESTLINK_API const void* TestLinkProjectData() { return g_last.projectData; }

// A pack library that does what its script says and records what it was
// handed (TestPack.h).
#include "TestPack.h"

#include "common/CUStringList.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

// Stands in for a pack library: TestPackSetup stores a script and clears the record, then Pack and
// WriteRequestForm log their arguments in that record, write the scripted files and return the
// scripted answers. Script and record are module globals, so setup has to come before the calls it
// is meant to steer.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TestPackScript g_script;
TestPackRecord g_record;

bool Exists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0;
}

void Touch(const std::string& path, const char* text) {
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

// The 300 is the size of the record's text arrays; longer text is cut to 299 characters.
void Copy(char* to, const char* from) { std::snprintf(to, 300, "%s", from ? from : "<null>"); }

}  // namespace

EXPORT TestPackRecord* TestPackSetup(const TestPackScript* script) {
  // A shallow copy: the suffix texts must outlive the later form calls.
  g_script = script ? *script : TestPackScript{};
  g_record = TestPackRecord{};
  return &g_record;
}

EXPORT uint32_t Pack(PackParamBlock* block) {
  ++g_record.packCalls;
  g_record.block = *block;
  g_record.options = *block->options;
  int n = 0;
  // Walks NUL-separated names up to an empty one, keeping at most three, so outputCount never
  // exceeds 3.
  for (const char* p = block->outputNames; *p && n < 3; p += std::strlen(p) + 1) Copy(g_record.outputNames[n++], p);
  g_record.outputCount = n;
  g_record.internalCount = block->internalOutputs->GetCount();
  if (g_record.internalCount) Copy(g_record.internal, block->internalOutputs->GetAt(0));
  g_record.imageCount = block->codeImages->GetCount();
  if (g_record.imageCount) Copy(g_record.image, block->codeImages->GetAt(0));
  // Must precede the writing below, which could create this very file.
  g_record.packedExisted = Exists(g_record.outputNames[0]) ? 1 : 0;
  if (g_script.writeOutputs) {
    for (int i = 0; i < n; ++i) {
      if (std::strcmp(g_record.outputNames[i], "*") != 0) Touch(g_record.outputNames[i], "packed");
    }
  }
  return g_script.packAnswer;
}

#ifndef TESTPACK_NO_FORM
EXPORT int32_t WriteRequestForm(const char* packed, const char* form, void*) {
  ++g_record.formCalls;
  Copy(g_record.formPacked, packed);
  Copy(g_record.formName, form);
  g_record.formNameExisted = Exists(form) ? 1 : 0;
  if (g_script.writeForm) {
    Touch(form, "form");
    // Drops the last four characters: "job.txt" with suffix "_2.txt" gives "job_2.txt".
    const std::string base = std::string(form).substr(0, std::strlen(form) - 4);
    for (const char* suffix : g_script.extraSuffixes) {
      if (suffix) Touch(base + suffix, "extra form");
    }
  }
  return g_script.formAnswer;
}
#endif

#include "translator/RunAsmEntry.h"

#include "common/CUString.h"
#include "common/EncryptPC1.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "translator/App.h"

#include <cstdio>
#include <cstring>

namespace {

// An error line about the block itself, before any translator exists.
void ReportBlockError(const AsmParamBlock* block, const char* file, const std::string& text) {
  SendOutputLine(block->hwndOwner, OUTPUT_ERROR, text.c_str(), file, 0);
}

bool Terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

// Every text field the translator reads must end within its field; an
// unterminated one is refused rather than read past.
bool CheckTextFields(const AsmParamBlock* block) {
  struct Field {
    const char* text;
    size_t size;
    const char* what;
  } fields[] = {
      {block->chipName, sizeof block->chipName, "chip name too long!"},
      {block->sourcePath, sizeof block->sourcePath, "source path too long!"},
      {block->objectPath, sizeof block->objectPath, "object path too long!"},
  };
  for (const Field& field : fields) {
    if (!Terminated(field.text, field.size)) {
      ReportBlockError(block, "", field.what);
      return false;
    }
  }
  return true;
}

// Enciphered means a file that opens, starts with the "WENC" tag and
// carries a readable cipher header; a missing or unreadable source is
// never taken for one.
bool IsEncipheredSource(const char* path) {
  if (!platform::FileExists(path)) return false;
  FILE* file = platform::OpenInputStream(path);
  if (!file) return false;
  char tag[4] = {};
  const bool tagged = std::fread(tag, 1, sizeof tag, file) == sizeof tag &&
                      std::memcmp(tag, "WENC", sizeof tag) == 0;
  std::fclose(file);
  if (!tagged) return false;
  C_EncryptNewPC1 cipher;
  uint32_t count = 0, size = 0;
  return cipher.GetHeaderInfo(path, &count, &size);
}

// An enciphered source goes to the object path unchanged (an existing file
// there is replaced; a failed copy leaves it as it was).
int CopyEncipheredSource(const AsmParamBlock* block) {
  if (block->objectPath[0] != '\0' &&
      platform::CopyFile(block->sourcePath, block->objectPath, false)) {
    return 1;
  }
  ReportBlockError(block, block->sourcePath,
                   "file copy error! [" + std::string(block->objectPath) + "]");
  return 0;
}

// The table lines the translator writes name tables of this run only: a
// non-zero line after the run means the run met such a table. The running
// entry totals carry on from run to run.
void ClearTableLines(const AsmParamBlock* block) {
  if (!block->asmContext || !block->asmContext->tableCounts) return;
  block->asmContext->tableCounts->userCmd.line = 0;
  block->asmContext->tableCounts->instrument.line = 0;
}

}  // namespace

int RunAsmWith(C_AppBase& app, AsmParamBlock* block, platform::HMODULE module) {
  if (!block || !CheckTextFields(block)) return 0;
  ClearTableLines(block);
  if (IsEncipheredSource(block->sourcePath)) return CopyEncipheredSource(block);
  if (!app.Init(block, module)) return 0;
  return app.Run() ? 1 : 0;
}

int RunAsmEntry(AsmParamBlock* block, platform::HMODULE module) {
  C_App app;
  return RunAsmWith(app, block, module);
}

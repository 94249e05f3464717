// The script grammar's tables in a test module, and a driver that records
// what the parser's actions hand it.
#pragma once

#include "common/MessageCapture.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Module.h"
#include "translator/AppBase.h"
#include "translator/grammar/ScriptTables.h"

#include <cstring>
#include <string>

// A module handle that carries the generated script tables as its "TBLEX"
// 101 and "TBYACC" 102 resources, as P720X's does once loaded.
inline platform::HMODULE ScriptModule() {
  static char anchor;
  static const platform::HMODULE module = [] {
    const auto handle = reinterpret_cast<platform::HMODULE>(&anchor);
    platform::RegisterResource(handle, "TBLEX", "101", kScriptLexImage, kScriptLexImageSize);
    platform::RegisterResource(handle, "TBYACC", "102", kScriptYaccImage, kScriptYaccImageSize);
    return handle;
  }();
  return module;
}

// Records what the parser's actions hand the driver.
class C_LineRecorder : public C_AppBase {
 public:
  C_CUString operand, second;
  std::string written;
  int extPrograms = 0;

  // The operand fields as the actions left them: the driver hands them to
  // DispatchStatement for a kind it does not handle itself, so the kind is
  // swapped for such a one and restored.
  void ReadOperands() {
    const int kind = GetKind();
    SetKind(99);
    ProcessStatement();
    SetKind(kind);
  }
  void WriteText(const char* text) override { written += text; }
  void BeginExtProgram() override { ++extPrograms; }

 protected:
  I_ModuleStatInfoMgr* GetProjectData(AsmParamBlock*) override { return nullptr; }
  void* GetResourceList(AsmParamBlock*) override { return nullptr; }
  const char* GetPredefinedNames(AsmParamBlock*) override { return nullptr; }
  std::unique_ptr<I_AppParser> CreateParser() override { return nullptr; }
  bool DispatchStatement(int, const C_CUString& o, const C_CUString& s) override {
    operand = o;
    second = s;
    return true;
  }
};


// A parameter block for "main.cw" whose messages go to a recording window.
struct RecordedBlock {
  RecordedBlock() {
    block.hwndOwner = &window;
    block.errorBudget = 10;
    std::strcpy(block.sourcePath, "main.cw");
  }
  RecordingWindow window;
  AsmParamBlock block{};
};

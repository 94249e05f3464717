// The recording assembler library (tests/buildlibs/TestAsm.so), as the
// tests see it: its script setters and what it recorded of each run.
#pragma once

#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <cstdint>
#include <string>

namespace buildtest {

// Loads the recording library on construction and keeps its exports as function pointers, which
// tests call as if they were methods. The constructor reports no failure, so Ready has to be
// checked before the first call. Script and records live in the library, not in this object, and
// the pointers are valid only until the destructor unloads it.
class TestAsm {
 public:
  using SetScriptFn = void (*)(int result, int warnings, int errors, int stopLine);
  using SetTextFn = void (*)(const char* text);
  using SetLinesFn = void (*)(int32_t, int32_t, int32_t, int32_t);
  using LastBlockFn = const AsmParamBlock* (*)();
  using LastTextFn = const char* (*)();
  using CountFn = int (*)();

  TestAsm() {
    module = platform::LoadLibrary(path.c_str());
    setScript = platform::GetProc<SetScriptFn>(module, "TestAsmSetScript");
    setUsed = platform::GetProc<SetTextFn>(module, "TestAsmSetUsedFiles");
    setLines = platform::GetProc<SetLinesFn>(module, "TestAsmSetTableLines");
    lastBlock = platform::GetProc<LastBlockFn>(module, "TestAsmLastBlock");
    lastFolders = platform::GetProc<LastTextFn>(module, "TestAsmLastSearchFolders");
    calls = platform::GetProc<CountFn>(module, "TestAsmCalls");
    stops = platform::GetProc<CountFn>(module, "TestAsmStops");
    headTails = platform::GetProc<CountFn>(module, "TestAsmHeadTails");
  }
  ~TestAsm() {
    if (module) platform::FreeLibrary(module);
  }
  // The object owns its module handle; a copy would free the same handle a second time.
  TestAsm(const TestAsm&) = delete;
  TestAsm& operator=(const TestAsm&) = delete;
  // One export that can't be found is enough to make this false, even when the library itself
  // loaded.
  bool Ready() const {
    return module && setScript && setUsed && setLines && lastBlock && lastFolders && calls &&
           stops && headTails;
  }

  // Member initialisers run before the constructor's body, so the path is already set when the
  // body loads the library.
  std::string path = va::test::BuildlibsDir("TestAsm.so");
  platform::HMODULE module = nullptr;
  SetScriptFn setScript = nullptr;
  SetTextFn setUsed = nullptr;
  SetLinesFn setLines = nullptr;
  LastBlockFn lastBlock = nullptr;
  LastTextFn lastFolders = nullptr;
  CountFn calls = nullptr;
  CountFn stops = nullptr;
  CountFn headTails = nullptr;
};

}  // namespace buildtest

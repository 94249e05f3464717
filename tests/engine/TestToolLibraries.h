// The recording tool libraries of tests/buildlibs, as the tests see them:
// the assembler (TestAsm.so) and the linker (TestLink.so), each with its
// script setters and what it recorded of each run.
#pragma once

#include "interfaces/tools/AsmParamBlock.h"
#include "interfaces/tools/LinkParamBlock.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <cstdint>
#include <string>

namespace buildtest {

// A library of tests/buildlibs loaded for the object's life; Ready() says
// whether it loaded and every entry asked for through Entry was found.
class LoadedTestLibrary {
 public:
  explicit LoadedTestLibrary(const char* name)
      : path(va::test::BuildlibsDir(name)), module(platform::LoadLibrary(path.c_str())) {}
  ~LoadedTestLibrary() {
    if (module) platform::FreeLibrary(module);
  }
  LoadedTestLibrary(const LoadedTestLibrary&) = delete;
  LoadedTestLibrary& operator=(const LoadedTestLibrary&) = delete;
  bool Ready() const { return module && !missing_; }

  std::string path;
  platform::HMODULE module = nullptr;

 protected:
  template <typename Fn>
  Fn Entry(const char* name) {
    Fn fn = platform::GetProc<Fn>(module, name);
    if (!fn) missing_ = true;
    return fn;
  }

 private:
  bool missing_ = false;
};

class TestAsm : public LoadedTestLibrary {
 public:
  using SetScriptFn = void (*)(int result, int warnings, int errors, int stopLine);
  using SetTextFn = void (*)(const char* text);
  using SetLinesFn = void (*)(int32_t, int32_t, int32_t, int32_t);
  using LastBlockFn = const AsmParamBlock* (*)();
  using LastTextFn = const char* (*)();
  using CountFn = int (*)();

  TestAsm() : LoadedTestLibrary("TestAsm.so") {}

  SetScriptFn setScript = Entry<SetScriptFn>("TestAsmSetScript");
  SetTextFn setUsed = Entry<SetTextFn>("TestAsmSetUsedFiles");
  SetLinesFn setLines = Entry<SetLinesFn>("TestAsmSetTableLines");
  LastBlockFn lastBlock = Entry<LastBlockFn>("TestAsmLastBlock");
  LastTextFn lastFolders = Entry<LastTextFn>("TestAsmLastSearchFolders");
  CountFn calls = Entry<CountFn>("TestAsmCalls");
  CountFn stops = Entry<CountFn>("TestAsmStops");
  CountFn headTails = Entry<CountFn>("TestAsmHeadTails");
};

class TestLink : public LoadedTestLibrary {
 public:
  using SetScriptFn = void (*)(int warnings, int errors);
  using CountFn = int (*)();
  using TextFn = const char* (*)();
  using BlockFn = const LinkParamBlock* (*)();
  using PointerFn = const void* (*)();

  TestLink() : LoadedTestLibrary("TestLink.so") {}

  SetScriptFn setScript = Entry<SetScriptFn>("TestLinkSetScript");
  CountFn calls = Entry<CountFn>("TestLinkCalls");
  TextFn entry = Entry<TextFn>("TestLinkEntry");
  BlockFn block = Entry<BlockFn>("TestLinkBlock");
  TextFn objects = Entry<TextFn>("TestLinkObjects");
  TextFn outputs = Entry<TextFn>("TestLinkOutputs");
  TextFn folders = Entry<TextFn>("TestLinkFolders");
  PointerFn projectData = Entry<PointerFn>("TestLinkProjectData");
};

}  // namespace buildtest

// Stand-in of the chip family's assembler library.
//
// The build hands every source file to this library. It runs the script
// translator P720X on the source with the same parameter block, which
// writes "<source>.APP", and assembles that text into the object file the
// block names (C_AsmAssembler). After the link, the build has each linked
// image wrapped in a head and a tail (HeadTail.h).
//
// Exports:
//   RunAsm               translate, then assemble; 0 on failure
//   CollectResourceInfo  translate only, write no object; 1 on success
//   AddHeadTail          wrap the image at the block's object path; 0 on failure
//   Stop                 asks the running call to end after the translation
//
// P720X is loaded on first use and stays loaded while this library is, so
// that the include and dependency lists the block points at stay valid
// until the caller unloads this library.
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "common/PartfactsLoader.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "outside/Asm720x/AsmAssembler.h"
#include "outside/Asm720x/HeadTail.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Module.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <strings.h>
#include <type_traits>
#include <vector>

namespace {

// The macros of the script statements' translations, in the chip's library
// folder.
constexpr const char* kChipMacroFile = "ScriptMacros.inc";

platform::HMODULE g_translator = nullptr;
RunAsmFn g_runTranslator = nullptr;
// Set by Stop, which may come from another thread than the running call.
std::atomic<bool> g_stopRequested{false};

__attribute__((constructor)) void Asm720xInit() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&Asm720xInit)));
}

__attribute__((destructor)) void Asm720xExit() {
  if (g_translator) platform::FreeLibrary(g_translator);
  g_translator = nullptr;
  g_runTranslator = nullptr;
  C_PartfactsLoader::Unload();
  CUExitModule();
}

// Passes every message on to the host's window and counts the error lines,
// so that a translation that fails without a word can be told apart.
class C_RelayWindow : public platform::Window {
 public:
  explicit C_RelayWindow(platform::HWND target) : m_target(target) {}
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                               platform::LPARAM lParam) override {
    if (msg == WM_OUTPUT_LINE && lParam &&
        reinterpret_cast<const tagOutputLine*>(lParam)->kind == OUTPUT_ERROR) {
      ++m_errors;
    }
    return platform::SendMessage(m_target, msg, wParam, lParam);
  }
  platform::HWND Target() const { return m_target; }
  int Errors() const { return m_errors; }

 private:
  platform::HWND m_target;
  int m_errors = 0;
};

std::string SourcePath(const AsmParamBlock* block) {
  return std::string(block->sourcePath, strnlen(block->sourcePath, sizeof block->sourcePath));
}

// The object path, or the whole field when it holds no NUL.
std::string ObjectPath(const AsmParamBlock* block) {
  return std::string(block->objectPath, strnlen(block->objectPath, sizeof block->objectPath));
}

void ReportError(const AsmParamBlock* block, const std::string& text) {
  SendOutputLine(block->hwndOwner, OUTPUT_ERROR, text.c_str(), SourcePath(block).c_str(), 0);
}

bool LoadTranslator(const AsmParamBlock* block) {
  if (g_runTranslator) return true;
  platform::HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&LoadTranslator));
  g_translator = platform::LoadLibraryFrom(self, "P720X.dll");
  if (!g_translator) {
    ReportError(block, "cannot load the script translator: " + platform::GetLoadError());
    return false;
  }
  g_runTranslator = platform::GetProc<RunAsmFn>(g_translator, "RunAsm");
  if (!g_runTranslator) {
    ReportError(block, "cannot find the script translator's entry: " + platform::GetLoadError());
    platform::FreeLibrary(g_translator);
    g_translator = nullptr;
    return false;
  }
  return true;
}

// Runs P720X on the block. A stale "<source>.APP" goes first, so that
// `fresh` tells whether this run wrote one. A failure that P720X did not
// report gets an error line of its own.
int Translate(AsmParamBlock* block, bool* fresh) {
  *fresh = false;
  if (!LoadTranslator(block)) return 0;
  const std::string source = SourcePath(block);
  const std::string output = source + ".APP";
  if (!source.empty() && platform::FileExists(output)) platform::DeleteFile(output);
  C_RelayWindow relay(block->hwndOwner);
  block->hwndOwner = &relay;
  const int result = g_runTranslator(block);
  block->hwndOwner = relay.Target();
  *fresh = !source.empty() && platform::FileExists(output);
  if (result == 0 && relay.Errors() == 0) ReportError(block, "translation of the script failed");
  return result;
}

// The fields of a group entry ("NAME, chip, chip ..."), split at ',' or ';'.
std::vector<std::string> GroupFields(const std::string& value) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= value.size()) {
    const size_t end = std::min(value.find_first_of(",;", start), value.size());
    std::string field = value.substr(start, end - start);
    field.erase(0, field.find_first_not_of(" \t"));
    field.erase(field.find_last_not_of(" \t\r") + 1);
    fields.push_back(field);
    start = end + 1;
  }
  return fields;
}

// The chip's library folder: the "Library Files" group of B720x.ini beside
// this library that lists the chip names its folder ("FilePath", relative
// to the ini's folder). Empty when the file or the chip's group is missing.
std::string ChipLibraryFolder(const std::string& chip) {
  const std::string folder = platform::GetModuleFolder(
      platform::ModuleFromAddress(reinterpret_cast<const void*>(&ChipLibraryFolder)));
  std::string text;
  if (chip.empty() || !platform::ReadWholeFile(platform::PathAppend(folder, "B720x.ini"), &text)) return {};
  std::string section;
  std::string group;
  std::string path;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    start = end + 1;
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty() && line[0] == '[') {
      section = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    key.erase(key.find_last_not_of(" \t") + 1);
    const std::string value = line.substr(line.find_first_not_of(" \t", equals + 1) == std::string::npos
                                              ? line.size()
                                              : line.find_first_not_of(" \t", equals + 1));
    if (group.empty() && strcasecmp(section.c_str(), "Library Files") == 0 &&
        strncasecmp(key.c_str(), "Group", 5) == 0) {
      const std::vector<std::string> fields = GroupFields(value);
      for (size_t i = 1; i < fields.size(); ++i) {
        if (strcasecmp(fields[i].c_str(), chip.c_str()) == 0) group = fields[0];
      }
    } else if (!group.empty() && strcasecmp(section.c_str(), group.c_str()) == 0 &&
               strcasecmp(key.c_str(), "FilePath") == 0) {
      path = GroupFields(value)[0];
    }
  }
  if (path.empty()) return {};
  std::replace(path.begin(), path.end(), '\\', '/');
  return platform::PathAppend(folder, path);
}

// The predefined names of the options record, one by one.
void DefineNames(const AsmParamBlock* block, C_AsmAssembler* assembler) {
  const AsmOptionsRecord* options = block->asmContext ? block->asmContext->options : nullptr;
  if (!options || !options->defineText) return;
  for (const std::string& name : GroupFields(options->defineText)) {
    if (!name.empty()) assembler->Define(name);
  }
}

// Assembles "<source>.APP" into the object path. Every error goes to the
// owner window as its own line while the error budget lasts (at least one
// line, so that a failure is never silent); then no object is written and
// an object from before stays.
int AssembleTranslation(const AsmParamBlock* block) {
  // The translator has refused an object path without a NUL.
  const std::string object = ObjectPath(block);
  if (object.empty()) {
    ReportError(block, "the block names no object file");
    return 0;
  }
  C_AsmAssembler assembler;
  // The statements' macros come from the chip's library folder.
  const std::string chip(block->chipName, strnlen(block->chipName, sizeof block->chipName));
  const std::string library = ChipLibraryFolder(chip);
  const std::string macros = library.empty() ? std::string() : platform::PathAppend(library, kChipMacroFile);
  if (!macros.empty() && platform::FileExists(macros)) assembler.Preinclude(macros);
  DefineNames(block, &assembler);
  // The block's include folders, for INCLUDE lines that name a file only.
  if (block->searchFolders) {
    for (const std::string& folder : GroupFields(block->searchFolders)) assembler.AddIncludeFolder(folder);
  }
  const bool ok = assembler.Assemble(SourcePath(block) + ".APP") && assembler.WriteObject(object);
  if (ok) return 1;
  int budget = block->errorBudget > 0 ? block->errorBudget : 1;
  for (const AsmDiagnostic& error : assembler.Errors()) {
    if (budget-- <= 0) break;
    SendOutputLine(block->hwndOwner, OUTPUT_ERROR, error.text.c_str(), error.file.c_str(), error.line);
  }
  return 0;
}

// The first address of the chip's program: bank 0's first address.
bool ProgramFirstAddress(const char* chipName, uint32_t* address) {
  C_PartfactsLoader loader;
  I_ChipInfoService* service = loader.GetInstance();
  I_ChipItem* item = service ? service->FindChipItem(chipName) : nullptr;
  if (!item) return false;
  const bool found = item->GetBankFirstAddress(0, address) != 0;
  item->Release();
  return found;
}

// A stop request ends the call once the translation has returned.
bool TakeStopRequest() {
  return g_stopRequested.exchange(false);
}

}  // namespace

extern "C" PLATFORM_API int RunAsm(AsmParamBlock* block) {
  if (!block) return 0;
  bool fresh = false;
  const int result = Translate(block, &fresh);
  if (TakeStopRequest() || result == 0) return 0;
  // No ".APP" after a good run: P720X copied an enciphered source to the
  // object path, and that copy is the object.
  if (!fresh) return result;
  return AssembleTranslation(block);
}

extern "C" PLATFORM_API int AddHeadTail(AsmParamBlock* block) {
  if (!block) return 0;
  const std::string target = ObjectPath(block);
  if (target.size() == sizeof block->objectPath) {
    SendOutputLine(block->hwndOwner, OUTPUT_ERROR, "the image path is not terminated", "", 0);
    return 0;
  }
  const std::string chip(block->chipName, strnlen(block->chipName, sizeof block->chipName));
  auto fail = [&](const std::string& text) {
    SendOutputLine(block->hwndOwner, OUTPUT_ERROR, text.c_str(), target.c_str(), 0);
    return 0;
  };
  if (target.empty()) return fail("the block names no image to wrap");
  if (chip.size() >= sizeof block->chipName) return fail("the chip name is not terminated");
  uint32_t first = 0;
  if (!ProgramFirstAddress(chip.c_str(), &first)) {
    return fail("the chip information knows no program address of chip [" + chip + "]");
  }
  std::string error;
  if (!WrapImageFile(target, first, &error)) return fail(error);
  return 1;
}

extern "C" PLATFORM_API int CollectResourceInfo(AsmParamBlock* block) {
  if (!block) return 0;
  bool fresh = false;
  const int result = Translate(block, &fresh);
  if (TakeStopRequest()) return 0;
  return result != 0 ? 1 : 0;
}

extern "C" PLATFORM_API void Stop(int32_t) { g_stopRequested = true; }

static_assert(std::is_same_v<decltype(&RunAsm), RunAsmFn>);
static_assert(std::is_same_v<decltype(&CollectResourceInfo), CollectResourceInfoFn>);
static_assert(std::is_same_v<decltype(&AddHeadTail), RunAsmFn>);
static_assert(std::is_same_v<decltype(&Stop), AsmStopFn>);

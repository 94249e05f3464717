// The script translator (RunAsm of P720X, with a project hub) against
// "ca65 --cpu 65C02" on 100,000 lines of 65C02 source: every addressing
// mode, data tables, labels and comments; the script is the same source
// with one line in ten a statement of the script language. Best of three
// runs each; prints lines per second and the ratio (translator / ca65,
// 1 or more is the goal), then the translator's growth from 10,000 to
// 100,000 lines (at most 12).
//
// Then the growth of the lists a run keeps: the family translator with its
// PLAY resolution from a table (so that only the translator's own work is
// timed), 1,000 and then 10,000 distinct PLAY names with play-by-index on
// and a resource list of as many equations, plus as many instrument labels
// registered by DEFINS lines (at most 15 for ten times the lines).
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "platform/Window.h"
#include "project/ModuleStatInfoMgr.h"
#include "translator/App.h"
#include "translator/RunAsmEntry.h"
#include "translator/grammar/ScriptTables.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class C_QuietWindow : public platform::Window {
 public:
  long lines = 0;
  platform::LRESULT WindowProc(platform::UINT, platform::WPARAM, platform::LPARAM) override {
    ++lines;
    return 1;
  }
};

// One 65C02 line of a 20-line cycle; `script` turns every tenth into a
// statement of the script language.
std::string SourceLine(long n, bool script) {
  static const char* const kLines[] = {
      "\tLDA\t#$%02lX\t; immediate",  "\tSTA\t$%02lX",         "\tLDA\t$%02lX,X",      "\tLDX\t$%02lX,Y",
      "\tLDA\t$12%02lX",              "\tSTA\t$12%02lX,X",     "\tLDA\t$12%02lX,Y",    "\tLDA\t($%02lX,X)",
      "\tLDA\t($%02lX),Y",            "\tLDA\t($%02lX)",       "\tASL\tA",             "\tBIT\t#$%02lX",
      "\tSTZ\t$%02lX",                "\tBRA\tL%ld",           "\tINC\tA",             "\t.byte\t1,2,3,$%02lX",
      "\t.word\tL%ld,$1234",          "\tPHX",                 "\tTSB\t$%02lX",        "\tNOP\t; a comment"};
  static const char* const kStatements[] = {"SET_TEMPO 120", "EN_PORT_PWM_TM0 0FH,2", "NOISE_SHAPING_ON 16000",
                                            "MIDICHANNEL 3", "SETDRAWSCREEN"};
  char text[96];
  if (script && n % 10 == 9) return kStatements[(n / 10) % 5];
  const long operand = (n % 20 == 13 || n % 20 == 16) ? (n / 20) * 20 : n % 256;
  std::snprintf(text, sizeof text, kLines[n % 20], operand);
  return text;
}

// The source with a label every 20 lines (the branch targets).
void WriteSource(const std::string& path, long lines, bool script) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!script) out << "\t.setcpu\t\"65C02\"\n";
  for (long n = 0; n < lines; ++n) {
    if (n % 20 == 0) out << "L" << n << ":\n";
    out << SourceLine(n, script) << "\n";
  }
}

template <typename F>
double BestOfThree(F run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    if (!run()) return -1;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

struct Translator {
  RunAsmFn runAsm = nullptr;
  C_ModuleStatInfoMgr hub;
  C_QuietWindow window;
  AsmOptionsRecord options{};
  TableCountRecord counts{};
  AsmContext context{&options, &counts};

  bool Run(const std::string& script) {
    AsmParamBlock block{};
    block.hwndOwner = &window;
    std::strcpy(block.chipName, "K640L330");
    std::snprintf(block.sourcePath, sizeof block.sourcePath, "%s", script.c_str());
    block.errorBudget = 1 << 30;
    block.warningBudget = 1 << 30;
    options.projectData = &hub;
    options.systemClock = 8000000;
    block.asmContext = &context;
    return runAsm(&block) == 1;
  }
};


// The family translator whose PLAY names resolve from a table: each name
// is one of the hub's equations and plays one sound file.
class C_TablePlayApp : public C_App {
 public:
  std::unordered_map<std::string, I_PrjStatAudioEquInfo*> sounds;

 protected:
  I_PrjStatAudioEquInfo* ResolveResource(const C_CUString& name, std::vector<std::string>* files) override {
    const auto found = sounds.find(name);
    if (found == sounds.end()) return nullptr;
    files->push_back("/sounds/" + name + ".wav");
    return found->second;
  }
};

// A module that carries the script tables, as P720X's own does.
platform::HMODULE ScriptTablesModule() {
  static char anchor;
  const auto module = reinterpret_cast<platform::HMODULE>(&anchor);
  platform::RegisterResource(module, "TBLEX", "101", kScriptLexImage, kScriptLexImageSize);
  platform::RegisterResource(module, "TBYACC", "102", kScriptYaccImage, kScriptYaccImageSize);
  return module;
}

// One size of the PLAY and label script: n PLAY lines of distinct names
// (each a playable equation of the resource list), n instrument labels and
// a DEFINS after every 100 of them. Returns the best of three times, or a
// negative time when a run fails or reports anything.
double PlayGrowthRun(const std::string& folder, const std::string& libraryFolder, I_VaResMgr* manager, long n) {
  const std::string tag = std::to_string(n);
  {
    std::ofstream definition(folder + "/plays_" + tag + ".nres", std::ios::binary | std::ios::trunc);
    definition << "NRES\t1\n";
    for (long i = 0; i < n; ++i) definition << "EQU\tS" << i << "\t1\t0\t1\tx\n";
  }
  if (!manager->Open((folder + "/plays_" + tag + ".nres").c_str())) return -1;
  std::ofstream(folder + "/tone.ins", std::ios::binary | std::ios::trunc)
      << "CINS630X 1\nkind = 1\nsubtype = 0\nfirsttone = 60\n";
  const std::string script = folder + "/plays_" + tag + ".cw";
  {
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    for (long i = 0; i < n; ++i) {
      out << "\tPLAY S" << i << "\n" << (i % 2 ? "INS" : "DRUM") << (i % 100) << ":\n";
      if (i % 100 == 99) out << "\tDEFINS \"tone.ins\"\n";
    }
  }
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    // A fresh project each round; only the translation is timed.
    C_ModuleStatInfoMgr hub;
    void* object = nullptr;
    if (!hub.QueryInterface(kHubSynthLibConfig, &object)) return -1;
    static_cast<I_SynthLibConfigInfoMgr*>(object)->SetPlayByIndexEnable(1);
    if (!hub.QueryInterface(kHubInfoMgr2, &object)) return -1;
    auto* equations = static_cast<I_ModuleStatInfoMgr2*>(object);
    C_TablePlayApp app;
    app.SetLibraryFolder(libraryFolder);
    for (long i = 0; i < n; ++i) {
      const std::string name = "S" + std::to_string(i);
      app.sounds[name] = equations->AddAudioEquInfoWithName(name.c_str(), name.c_str(), "plays.cw", 1);
    }
    C_QuietWindow window;
    AsmOptionsRecord options{};
    options.projectData = &hub;
    options.resourceManager = manager;
    options.systemClock = 8000000;
    TableCountRecord counts{};
    AsmContext context{&options, &counts};
    AsmParamBlock block{};
    block.hwndOwner = &window;
    std::strcpy(block.chipName, "R720D");
    std::snprintf(block.sourcePath, sizeof block.sourcePath, "%s", script.c_str());
    std::string folders = folder;
    block.searchFolders = folders.data();
    block.errorBudget = 1 << 30;
    block.warningBudget = 1 << 30;
    block.asmContext = &context;
    const auto start = Clock::now();
    if (RunAsmWith(app, &block, ScriptTablesModule()) != 1 || window.lines != 0) return -1;
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// The growth from 1,000 to 10,000 PLAY names and labels; false when a run
// fails.
bool PlayGrowth(const std::string& folder, platform::HMODULE p720x) {
  platform::HMODULE stockroom = platform::LoadLibrary("Stockroom.dll");
  auto create = stockroom ? platform::GetProc<CreateVaResMgrFn>(stockroom, "CreateVaResMgr") : nullptr;
  void* object = nullptr;
  if (!create || !create(&object)) {
    std::fprintf(stderr, "no resource manager: %s\n", platform::GetLoadError().c_str());
    return false;
  }
  auto* manager = static_cast<I_VaResMgr*>(object);
  const std::string libraryFolder = platform::GetModuleFolder(p720x);
  const double small = PlayGrowthRun(folder, libraryFolder, manager, 1000);
  const double large = small < 0 ? -1 : PlayGrowthRun(folder, libraryFolder, manager, 10000);
  manager->Release();
  platform::FreeLibrary(stockroom);
  if (large < 0) {
    std::fprintf(stderr, "the PLAY and label script failed\n");
    return false;
  }
  std::printf("PLAY names and instrument labels 1k -> 10k: %.1f (goal: 15 or less)\n", large / small);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp";
  platform::HMODULE p720x = platform::LoadLibrary("P720X.dll");
  if (!p720x) {
    std::fprintf(stderr, "%s\n", platform::GetLoadError().c_str());
    return 1;
  }
  Translator translator;
  translator.runAsm = reinterpret_cast<RunAsmFn>(platform::GetProcAddress(p720x, "RunAsm"));
  if (!translator.runAsm) return 1;

  double scriptTimes[2] = {0, 0};
  const long sizes[2] = {10000, 100000};
  for (int i = 0; i < 2; ++i) {
    const std::string script = folder + "/bench_script_" + std::to_string(sizes[i]) + ".cw";
    WriteSource(script, sizes[i], true);
    scriptTimes[i] = BestOfThree([&] { return translator.Run(script); });
    if (scriptTimes[i] < 0) {
      std::fprintf(stderr, "RunAsm failed on %s (%ld message lines)\n", script.c_str(), translator.window.lines);
      return 1;
    }
  }
  const std::string source = folder + "/bench_source.s";
  WriteSource(source, sizes[1], false);
  const std::string command = "ca65 --cpu 65C02 -o '" + folder + "/bench_source.o' '" + source + "'";
  const double ca65 = BestOfThree([&] { return std::system(command.c_str()) == 0; });
  if (ca65 < 0) {
    std::fprintf(stderr, "ca65 failed: %s\n", command.c_str());
    return 1;
  }
  const double translatorRate = static_cast<double>(sizes[1]) / scriptTimes[1];
  const double ca65Rate = static_cast<double>(sizes[1]) / ca65;
  std::printf("translator: %.0f lines/s, ca65: %.0f lines/s, ratio %.2f (goal: 1 or more)\n", translatorRate,
              ca65Rate, translatorRate / ca65Rate);
  std::printf("translator growth 10k -> 100k lines: %.1f (goal: 12 or less)\n", scriptTimes[1] / scriptTimes[0]);
  const bool grown = PlayGrowth(folder, p720x);
  platform::FreeLibrary(p720x);
  return grown ? 0 : 1;
}

// The play-by-index files of a project with N equations (three items each)
// over N resources, read through the resource-manager stand-in Stockroom:
// the equations collected, the index file and both tables written, and
// both tables translated by P720X and assembled by the assembler stand-in
// (RunAsm of Asm720x, as the build calls it), all in this process. The same
// two tables, rewritten for ca65 by tests/tools/to_ca65.sed, are assembled
// by ca65 and linked by ld65 with a module that defines the equations.
// Printed: both times at 20,000 equations and their ratio (target <= 2),
// and our growth from 2,000 to 20,000 (target <= 12: no list walk per
// item).
//
//   bench_generated BIN_DIR WORK_DIR
#include "engine/PlayByIndexFiles.h"
#include "common/OutputLine.h"
#include "interfaces/outside/VaResMgr.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Run(const std::string& command) {
  if (std::system(command.c_str()) == 0) return true;
  std::fprintf(stderr, "failed: %s\n", command.c_str());
  return false;
}

// Counts the error lines of the tools.
class ErrorCounter : public platform::Window {
 public:
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lp) override {
    if (msg != WM_OUTPUT_LINE) return 0;
    const auto* line = reinterpret_cast<const tagOutputLine*>(lp);
    if (line->kind == OUTPUT_ERROR) {
      if (errors++ == 0) std::fprintf(stderr, "%s(%d): %s\n", line->file, line->line, line->text);
    }
    return 0;
  }
  int errors = 0;
};

// N resources S<i>.wav and N equations E<i> = S<i> + S<i+1> + S<i+2>, in
// mixed case, every fourth one in external ROM.
std::string Definition(int count) {
  std::string text = "NRES\t1\n";
  char line[160];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "RES\tS%05d.wav\t%d\t0\t0\t0\t0\t0\n", i, i % 5 == 0 ? 3 : 2);
    text += line;
  }
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "EQU\tEqu%05d\t1\t%d\t1\tS%05d<1> + 2*S%05d<2> + S%05d + [10msec]\n", i,
                  i % 4 == 0 ? 1 : 0, i, (i + 1) % count, (i + 2) % count);
    text += line;
  }
  return text;
}

struct Library {
  platform::HMODULE module = nullptr;
  ~Library() {
    if (module) platform::FreeLibrary(module);
  }
};

int Assemble(RunAsmFn runAsm, ErrorCounter& window, const std::string& source) {
  AsmParamBlock block = {};
  block.hwndOwner = &window;
  std::snprintf(block.chipName, sizeof block.chipName, "K640L330");
  std::snprintf(block.sourcePath, sizeof block.sourcePath, "%s", source.c_str());
  const std::string object = source.substr(0, source.rfind('.')) + ".oc";
  std::snprintf(block.objectPath, sizeof block.objectPath, "%s", object.c_str());
  block.errorBudget = 10;
  block.warningBudget = 10;
  return runAsm(&block);
}

// Our side for one size, in a folder of its own; seconds, or -1.
double Ours(const std::string& bin, const std::string& folder, int count) {
  Library stockroom, asm720x;
  stockroom.module = platform::LoadLibrary((bin + "Stockroom.so").c_str());
  asm720x.module = platform::LoadLibrary((bin + "Asm720x.so").c_str());
  auto create = platform::GetProc<CreateVaResMgrFn>(stockroom.module, "CreateVaResMgr");
  auto runAsm = platform::GetProc<RunAsmFn>(asm720x.module, "RunAsm");
  void* object = nullptr;
  if (!create || !runAsm || !create(&object)) {
    std::fprintf(stderr, "cannot load the stand-ins from %s: %s\n", bin.c_str(), platform::GetLoadError().c_str());
    return -1;
  }
  I_VaResMgr* manager = static_cast<I_VaResMgr*>(object);
  platform::CreateDirectories(folder);
  platform::WriteWholeFile(folder + "Bench.nres", Definition(count));
  const bool opened = manager->Open((folder + "Bench.nres").c_str()) == 1;
  ErrorCounter window;
  const auto start = std::chrono::steady_clock::now();
  const PlayByIndexEntries entries = CollectPlayByIndexEntries(*manager);
  PlayByIndexOutputs out;
  const bool written = C_PlayByIndexFiles(folder, 0, nullptr).Write(entries, true, false, &out);
  const bool assembled = written && Assemble(runAsm, window, out.internalTablePath) &&
                         Assemble(runAsm, window, out.externalTablePath);
  const double seconds = Seconds(start);
  manager->Release();
  if (!opened || !assembled || window.errors) {
    std::fprintf(stderr, "our side failed at %d equations (%d error lines)\n", count, window.errors);
    return -1;
  }
  return seconds;
}

// ca65 and ld65 on the tables of the folder; seconds, or -1.
double Theirs(const std::string& folder, int count) {
  std::string defs;
  char line[96];
  for (int i = 0; i < count; ++i) {
    // Absolute addresses, as the tables import them.
    std::snprintf(line, sizeof line, "EQU%05d = $%04X\n\t.export EQU%05d\n", i, 0x1000 + i, i);
    defs += line;
  }
  platform::WriteWholeFile(folder + "defs.s", defs);
  platform::WriteWholeFile(folder + "t.cfg",
                           "MEMORY { ROM: start = $8000, size = $70000, file = %O; }\n"
                           "SEGMENTS { INTERNAL_TABLE: load = ROM, type = ro; EXTERNAL_TABLE: load = ROM, type = ro; }\n");
  const std::string cd = "cd '" + folder + "' && ";
  const std::string sed = std::string("sed -f '") + VA_SOURCE_DIR + "tests/tools/to_ca65.sed' ";
  if (!Run(cd + sed + "PlayByIndexInternal.asm > int.s && " + sed + "PlayByIndexExternal.asm > ext.s && " +
           "ca65 -o defs.o defs.s >log 2>&1")) {
    return -1;
  }
  const auto start = std::chrono::steady_clock::now();
  const char* ca65 = "ca65 --cpu 65c02 --feature labels_without_colons";
  const bool ok = Run(cd + ca65 + " -o int.o int.s >>log 2>&1 && " + ca65 + " -o ext.o ext.s >>log 2>&1 && " +
                      "ld65 -C t.cfg -o t.bin int.o ext.o defs.o >>log 2>&1");
  return ok ? Seconds(start) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_generated BIN_DIR WORK_DIR\n");
    return 2;
  }
  const std::string bin = std::string(argv[1]) + "/";
  const std::string work = std::string(argv[2]) + "/";
  const double small = Ours(bin, work + "2000/", 2000);
  const double large = Ours(bin, work + "20000/", 20000);
  const double theirs = Theirs(work + "20000/", 20000);
  if (small < 0 || large < 0 || theirs < 0) return 1;
  std::printf("play-by-index files, 20,000 equations: ours %8.1f ms, ca65 + ld65 %8.1f ms, ratio %5.2f (target <= 2)\n",
              large * 1e3, theirs * 1e3, large / theirs);
  std::printf("growth of ours from 2,000 to 20,000 equations: %5.2f (target <= 12; %8.1f ms at 2,000)\n",
              large / small, small * 1e3);
  return 0;
}

// The script translator (RunAsm of P720X, with a project hub) against
// "ca65 --cpu 65C02" on 100,000 lines of 65C02 source: every addressing
// mode, data tables, labels and comments; the script is the same source
// with one line in ten a statement of the script language. Best of three
// runs each; prints lines per second and the ratio (translator / ca65,
// 1 or more is the goal), then the translator's growth from 10,000 to
// 100,000 lines (at most 12).
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Module.h"
#include "platform/Window.h"
#include "project/ModuleStatInfoMgr.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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
  platform::FreeLibrary(p720x);
  return 0;
}

// The assembler stand-in's speed against ca65 (run.sh does the timing):
//
//   bench_asm gen DIR [MODULES [LINES]]  writes MODULES (100) generated
//       modules of about LINES (1000) lines each, twice: DIR/ours/mNNN.APP in
//       our dialect and DIR/ca65/mNNN.s in ca65's, the same program.
//   bench_asm asm FILE...  assembles each file with the assembler library
//       (no translator) into FILE with ".oc" for its extension; exit 1 on
//       the first file with errors.
//
// The modules call each other through externals and exercise every kind of
// line the generated sources use: instructions in most addressing modes,
// branches, labels, equates, DATA tables with address bytes. Each module's
// code is a section of its own (CODEnnn), so that the linked program can
// spread over the chip's 32 KiB banks (bench/link/run.sh links them).
#include "outside/Asm720x/AsmAssembler.h"
#include "platform/File.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One module in both dialects.
struct Module {
  std::string ours, theirs;
  void Both(const std::string& line) {
    ours += line;
    ours += '\n';
    theirs += line;
    theirs += '\n';
  }
  void Each(const std::string& our, const std::string& their) {
    ours += our;
    ours += '\n';
    theirs += their;
    theirs += '\n';
  }
};

std::string Hex(unsigned v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "$%0*X", digits, v);
  return text;
}

// A block of about 20 lines: a routine working on the module's variable and
// table, calling the next module.
void Block(Module& m, int module, int block) {
  const std::string n = std::to_string(block);
  const std::string var = "Var" + std::to_string(module);
  m.Both("Loop" + n + ":");
  m.Both("\tLDA\t#" + Hex(static_cast<unsigned>(block & 0xFF), 2));
  m.Both("\tSTA\t" + var);
  m.Both("\tLDX\t" + var + "+1");
  m.Both("\tLDA\tTable,X");
  m.Both("\tCLC");
  m.Both("\tADC\t(" + var + "),Y");
  m.Both("\tSTA\t" + Hex(0x0200u + static_cast<unsigned>(block), 4) + ",Y");
  m.Both("\tCMP\t#Limit");
  m.Both("\tBEQ\tSkip" + n);
  m.Both("\tJSR\tNext");
  m.Both("\tINC\t" + var);
  m.Both("\tBNE\tLoop" + n);
  m.Both("Skip" + n + ":");
  m.Each("\tLDA\t#.LOW. Table", "\tLDA\t#<Table");
  m.Each("\tLDY\t#.HIGH. Table", "\tLDY\t#>Table");
  m.Both("\tBIT\t" + var);
  m.Both("\tROL\tA");
  m.Both("\tSMB3\t" + var);
  m.Both("\tJMP\t(Vector)");
  m.Both("\tRTS");
}

Module MakeModule(int module, int modules, int lines) {
  Module m;
  const std::string self = "Entry" + std::to_string(module);
  const std::string next = "Entry" + std::to_string((module + 1) % modules);
  m.Both("; generated module " + std::to_string(module));
  m.Each("\tCHIP\t65C02", "\t.setcpu \"65C02\"");
  m.Each("\tPUBLIC\t" + self, "\t.export " + self);
  m.Each("\tEXTERN\t" + next, "\t.import " + next);
  m.Each("Var" + std::to_string(module) + "\tEQU\t" + Hex(0x40u + (module % 32) * 4, 2),
         "Var" + std::to_string(module) + " = " + Hex(0x40u + (module % 32) * 4, 2));
  m.Each("Limit\tEQU\t10", "Limit = 10");
  m.Each("Next\tEQU\t" + next, "Next = " + next);
  char code[16];
  std::snprintf(code, sizeof code, "CODE%03d", module);
  m.Each(std::string(code) + ":\tSECTION", "\t.segment \"" + std::string(code) + "\"");
  m.Both(self + ":");
  const int blocks = (lines - 30) / 21;
  for (int b = 0; b < blocks; ++b) Block(m, module, b);
  m.Each("DATA:\tSECTION", "\t.segment \"DATA\"");
  m.Both("Table:");
  for (int row = 0; row < 4; ++row) {
    m.Each("\tDB\t1, 2, 3, 4, 0FFH, 10H, 20H, 30H", "\t.byte 1, 2, 3, 4, $FF, $10, $20, $30");
  }
  m.Each("Vector:\tDW\t" + self + ", Table+2, Next", "Vector:\t.word " + self + ", Table+2, Next");
  m.Each("\tENDS", "\t.segment \"" + std::string(code) + "\"");
  return m;
}

int Generate(const std::string& dir, int modules, int lines) {
  platform::CreateDirectories(dir + "/ours");
  platform::CreateDirectories(dir + "/ca65");
  size_t total = 0;
  for (int i = 0; i < modules; ++i) {
    const Module m = MakeModule(i, modules, lines);
    char name[16];
    std::snprintf(name, sizeof name, "m%03d", i);
    if (!platform::WriteWholeFile(dir + "/ours/" + name + ".APP", m.ours) ||
        !platform::WriteWholeFile(dir + "/ca65/" + name + ".s", m.theirs)) {
      std::fprintf(stderr, "cannot write the modules in %s\n", dir.c_str());
      return 1;
    }
    for (char c : m.ours) total += c == '\n';
  }
  std::printf("%d modules, %zu lines\n", modules, total);
  return 0;
}

int AssembleFiles(int count, char** files) {
  for (int i = 0; i < count; ++i) {
    const std::string source = files[i];
    const size_t dot = source.rfind('.');
    const std::string object = (dot == std::string::npos ? source : source.substr(0, dot)) + ".oc";
    C_AsmAssembler assembler;
    if (!assembler.Assemble(source) || !assembler.WriteObject(object)) {
      for (const AsmDiagnostic& e : assembler.Errors()) {
        std::fprintf(stderr, "%s(%d): %s\n", e.file.c_str(), e.line, e.text.c_str());
      }
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "gen" && argc >= 3) {
    return Generate(argv[2], argc > 3 ? std::atoi(argv[3]) : 100, argc > 4 ? std::atoi(argv[4]) : 1000);
  }
  if (command == "asm" && argc >= 3) return AssembleFiles(argc - 2, argv + 2);
  std::fprintf(stderr, "usage: bench_asm gen DIR [MODULES [LINES]] | bench_asm asm FILE...\n");
  return 2;
}

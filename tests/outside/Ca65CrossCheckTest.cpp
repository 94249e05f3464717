// Every 65C02 opcode in every addressing mode, with constant, forward,
// label and external operands, assembled twice: by our assembler (its CODE
// relocated here as a linker would) and by ca65 + ld65 into a raw binary at
// the same address. The bytes must agree. Skipped when ca65 is not
// installed (CI installs it).
#include "AsmTestSupport.h"

#include <cstdlib>
#include <sstream>

using namespace asmtest;

namespace {

// Each mnemonic and the modes it takes (the 65C02 as ca65 takes it).
const struct {
  const char* mnemonic;
  const char* modes;
} kInstructions[] = {
    {"ADC", "imm zp zpx abs absx absy indx indy zpind"},
    {"AND", "imm zp zpx abs absx absy indx indy zpind"},
    {"ASL", "acc zp zpx abs absx"},
    {"BCC", "rel"}, {"BCS", "rel"}, {"BEQ", "rel"}, {"BMI", "rel"}, {"BNE", "rel"},
    {"BPL", "rel"}, {"BRA", "rel"}, {"BVC", "rel"}, {"BVS", "rel"},
    {"BIT", "imm zp zpx abs absx"},
    {"BRK", "imp"}, {"CLC", "imp"}, {"CLD", "imp"}, {"CLI", "imp"}, {"CLV", "imp"},
    {"CMP", "imm zp zpx abs absx absy indx indy zpind"},
    {"CPX", "imm zp abs"},
    {"CPY", "imm zp abs"},
    {"DEC", "acc zp zpx abs absx"},
    {"DEX", "imp"}, {"DEY", "imp"},
    {"EOR", "imm zp zpx abs absx absy indx indy zpind"},
    {"INC", "acc zp zpx abs absx"},
    {"INX", "imp"}, {"INY", "imp"},
    {"JMP", "abs ind absindx"},
    {"JSR", "abs"},
    {"LDA", "imm zp zpx abs absx absy indx indy zpind"},
    {"LDX", "imm zp zpy abs absy"},
    {"LDY", "imm zp zpx abs absx"},
    {"LSR", "acc zp zpx abs absx"},
    {"NOP", "imp"},
    {"ORA", "imm zp zpx abs absx absy indx indy zpind"},
    {"PHA", "imp"}, {"PHP", "imp"}, {"PHX", "imp"}, {"PHY", "imp"},
    {"PLA", "imp"}, {"PLP", "imp"}, {"PLX", "imp"}, {"PLY", "imp"},
    {"ROL", "acc zp zpx abs absx"},
    {"ROR", "acc zp zpx abs absx"},
    {"RTI", "imp"}, {"RTS", "imp"},
    {"SBC", "imm zp zpx abs absx absy indx indy zpind"},
    {"SEC", "imp"}, {"SED", "imp"}, {"SEI", "imp"},
    {"STA", "zp zpx abs absx absy indx indy zpind"},
    {"STP", "imp"},
    {"STX", "zp zpy abs"},
    {"STY", "zp zpx abs"},
    {"STZ", "zp zpx abs absx"},
    {"TAX", "imp"}, {"TAY", "imp"},
    {"TRB", "zp abs"},
    {"TSB", "zp abs"},
    {"TSX", "imp"}, {"TXA", "imp"}, {"TXS", "imp"}, {"TYA", "imp"},
    {"WAI", "imp"},
    {"RMB", "bitzp"}, {"SMB", "bitzp"}, {"BBR", "bitrel"}, {"BBS", "bitrel"},
};

// An operand form: the text around the value, and whether the value is a
// byte ("Z") or a word ("W").
const struct {
  const char* mode;
  const char* before;
  const char* after;
  char size;
} kForms[] = {
    {"imm", "#", "", 'Z'},    {"zp", "", "", 'Z'},       {"zpx", "", ",X", 'Z'},
    {"zpy", "", ",Y", 'Z'},   {"abs", "", "", 'W'},      {"absx", "", ",X", 'W'},
    {"absy", "", ",Y", 'W'},  {"ind", "(", ")", 'W'},    {"absindx", "(", ",X)", 'W'},
    {"indx", "(", ",X)", 'Z'}, {"indy", "(", "),Y", 'Z'}, {"zpind", "(", ")", 'Z'},
    {"bitzp", "", "", 'Z'},
};

// The two sources, line by line.
struct Sources {
  std::ostringstream ours, theirs;
  int opcodes = 0;  // instruction lines with a constant operand (one per opcode)
  int labels = 0;

  void Both(const std::string& line) {
    ours << line << "\n";
    theirs << line << "\n";
  }
  // A branch to its own line and one to the next line.
  void Branches(const std::string& op, const std::string& prefix) {
    const std::string back = "B" + std::to_string(labels), ahead = "F" + std::to_string(labels++);
    Both(back + ":\t" + op + "\t" + prefix + back);
    Both("\t" + op + "\t" + prefix + ahead);
    Both(ahead + ":");
  }
  void Instruction(const std::string& op, const std::string& mode) {
    if (mode == "imp") {
      Both("\t" + op);
      ++opcodes;
      return;
    }
    if (mode == "acc") {
      Both("\t" + op + "\tA");
      Both("\t" + op);
      ++opcodes;
      return;
    }
    if (mode == "rel" || mode == "bitrel") {
      ++opcodes;
      Branches(op, mode == "rel" ? "" : "$12,");
      if (mode == "bitrel") Branches(op, "FwdZ,");
      return;
    }
    for (const auto& form : kForms) {
      if (mode != form.mode) continue;
      const bool word = form.size == 'W';
      // A constant, a forward equate, and for words a label and an external.
      std::vector<std::string> values = {word ? "$1234" : "$12", word ? "FwdW" : "FwdZ"};
      if (word) values.insert(values.end(), {"Top", "ExtW+3"});
      for (const std::string& v : values) Both("\t" + op + "\t" + form.before + v + form.after);
      ++opcodes;
      return;
    }
    ADD_FAILURE() << "no form for mode " << mode;
  }
};

Sources MakeSources() {
  Sources s;
  s.ours << "\tEXTERN\tExtW\n";
  s.theirs << ".import ExtW\n";
  s.Both("Top:");
  for (const auto& ins : kInstructions) {
    const std::string modes = ins.modes;
    if (modes.rfind("bit", 0) == 0) {
      for (int bit = 0; bit < 8; ++bit) s.Instruction(ins.mnemonic + std::to_string(bit), modes);
      continue;
    }
    std::istringstream list(modes);
    std::string mode;
    while (list >> mode) s.Instruction(ins.mnemonic, mode);
  }
  s.ours << "\tDB\t.LOW. Top, .HIGH. Top, .HIGH8. Top, FwdZ, $FF, .LOW. ExtW, .HIGH. ExtW+1\n"
         << "\tDW\tTop, ExtW+2, FwdW, Top+5\n"
         << "FwdZ\tEQU\t$12\nFwdW\tEQU\t$1234\n";
  s.theirs << ".byte <Top, >Top, ^Top, FwdZ, $FF, <ExtW, >(ExtW+1)\n"
           << ".word Top, ExtW+2, FwdW, Top+5\n"
           << "FwdZ = $12\nFwdW = $1234\n";
  return s;
}

TEST(Ca65CrossCheck, EveryOpcodeAndModeGivesCa65sBytes) {
  if (!Ca65Installed()) GTEST_SKIP() << "ca65 is not installed (Debian package cc65)";
  ScratchFolder folder;
  const Sources sources = MakeSources();
  EXPECT_EQ(sources.opcodes, 212);

  Assembled ours = AssembleText(folder, sources.ours.str());
  ASSERT_TRUE(ours.written) << (ours.errors.empty() ? "" : ours.errors[0]);
  const Bytes linked = LinkedBody(ours.object, "CODE", {{"CODE", 0x8000}}, {{"ExtW", 0x4321}});

  folder.Write("t.s", sources.theirs.str());
  folder.Write("t.cfg",
               "MEMORY { ROM: start = $8000, size = $8000, file = %O; }\n"
               "SEGMENTS { CODE: load = ROM, type = ro; }\n");
  const std::string dir = folder.Path();
  const std::string command = "cd '" + dir + "' && ca65 --cpu 65C02 -o t.o t.s >log 2>&1 && " +
                              "ld65 -C t.cfg -D ExtW=\\$4321 -o t.bin t.o >>log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ScratchFolder::Read(folder / "log");
  const std::string theirs = ScratchFolder::Read(folder / "t.bin");
  ASSERT_EQ(linked.size(), theirs.size());
  for (size_t i = 0; i < linked.size(); ++i) {
    ASSERT_EQ(linked[i], static_cast<uint8_t>(theirs[i])) << "at offset " << i;
  }
}

}  // namespace

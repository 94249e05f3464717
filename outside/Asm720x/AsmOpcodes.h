// The 65C02 instruction set as the stand-in assembler takes it: the NMOS
// instructions, the CMOS additions (BRA, PHX/PHY/PLX/PLY, STZ, TRB, TSB,
// the (zp) mode, INC/DEC A, BIT #, JMP (abs,X)), the bit instructions
// BBR/BBS/RMB/SMB 0-7, WAI and STP: 212 opcodes.
#pragma once

#include <cstdint>
#include <string_view>

enum AsmMode : uint8_t {
  kModeImplied,
  kModeAccumulator,
  kModeImmediate,
  kModeZp,
  kModeZpX,
  kModeZpY,
  kModeAbs,
  kModeAbsX,
  kModeAbsY,
  kModeIndirect,       // JMP (abs)
  kModeIndirectX,      // (zp,X)
  kModeIndirectY,      // (zp),Y
  kModeZpIndirect,     // (zp)
  kModeAbsIndirectX,   // JMP (abs,X)
  kModeRelative,       // branches
  kModeZpRelative,     // BBR/BBS: zp, target
  kModeCount
};

// One mnemonic: its opcode in each mode, -1 where it has none.
struct AsmInstruction {
  const char* name;
  int16_t opcode[kModeCount];
  bool Has(AsmMode mode) const { return opcode[mode] >= 0; }
};

// The instruction of that mnemonic (upper case), or null.
const AsmInstruction* FindInstruction(std::string_view upperName);

// Bytes an instruction takes in that mode, the opcode included.
int InstructionSize(AsmMode mode);

// Every instruction, for checks over the whole set.
const AsmInstruction* InstructionTable(int* count);

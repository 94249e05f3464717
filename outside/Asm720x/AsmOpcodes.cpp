/*
 * Answers which opcode a 65C02 mnemonic has in an addressing mode, and how many bytes that mode
 * takes. The rows come from a written table plus 32 bit instructions computed at run time,
 * gathered in one table with an index by name. That table is built on the first lookup and is not
 * changed afterwards, so the row pointers handed out stay good until the program ends. A caller
 * finds the row by name, reads the opcode for its mode, and asks for the size separately, since
 * size depends on the mode alone.
 */
#include "outside/Asm720x/AsmOpcodes.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One row per mnemonic in mode order: implied, accumulator, immediate, zp,
// zp,X, zp,Y, abs, abs,X, abs,Y, (abs), (zp,X), (zp),Y, (zp), (abs,X),
// relative, zp+relative.
constexpr int16_t __ = -1;
// The columns must follow the order of AsmMode, because the mode is the index into the row. Each
// row needs all 16 values: a short one would be filled up with 0, which is not negative, so Has
// would report the missing modes as present with opcode 0x00, the code of BRK.
const AsmInstruction kFixed[] = {
    {"ADC", {__, __, 0x69, 0x65, 0x75, __, 0x6D, 0x7D, 0x79, __, 0x61, 0x71, 0x72, __, __, __}},
    {"AND", {__, __, 0x29, 0x25, 0x35, __, 0x2D, 0x3D, 0x39, __, 0x21, 0x31, 0x32, __, __, __}},
    {"ASL", {__, 0x0A, __, 0x06, 0x16, __, 0x0E, 0x1E, __, __, __, __, __, __, __, __}},
    {"BCC", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0x90, __}},
    {"BCS", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0xB0, __}},
    {"BEQ", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0xF0, __}},
    {"BIT", {__, __, 0x89, 0x24, 0x34, __, 0x2C, 0x3C, __, __, __, __, __, __, __, __}},
    {"BMI", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0x30, __}},
    {"BNE", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0xD0, __}},
    {"BPL", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0x10, __}},
    {"BRA", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0x80, __}},
    {"BRK", {0x00, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"BVC", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0x50, __}},
    {"BVS", {__, __, __, __, __, __, __, __, __, __, __, __, __, __, 0x70, __}},
    {"CLC", {0x18, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"CLD", {0xD8, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"CLI", {0x58, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"CLV", {0xB8, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"CMP", {__, __, 0xC9, 0xC5, 0xD5, __, 0xCD, 0xDD, 0xD9, __, 0xC1, 0xD1, 0xD2, __, __, __}},
    {"CPX", {__, __, 0xE0, 0xE4, __, __, 0xEC, __, __, __, __, __, __, __, __, __}},
    {"CPY", {__, __, 0xC0, 0xC4, __, __, 0xCC, __, __, __, __, __, __, __, __, __}},
    {"DEC", {__, 0x3A, __, 0xC6, 0xD6, __, 0xCE, 0xDE, __, __, __, __, __, __, __, __}},
    {"DEX", {0xCA, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"DEY", {0x88, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"EOR", {__, __, 0x49, 0x45, 0x55, __, 0x4D, 0x5D, 0x59, __, 0x41, 0x51, 0x52, __, __, __}},
    {"INC", {__, 0x1A, __, 0xE6, 0xF6, __, 0xEE, 0xFE, __, __, __, __, __, __, __, __}},
    {"INX", {0xE8, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"INY", {0xC8, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"JMP", {__, __, __, __, __, __, 0x4C, __, __, 0x6C, __, __, __, 0x7C, __, __}},
    {"JSR", {__, __, __, __, __, __, 0x20, __, __, __, __, __, __, __, __, __}},
    {"LDA", {__, __, 0xA9, 0xA5, 0xB5, __, 0xAD, 0xBD, 0xB9, __, 0xA1, 0xB1, 0xB2, __, __, __}},
    {"LDX", {__, __, 0xA2, 0xA6, __, 0xB6, 0xAE, __, 0xBE, __, __, __, __, __, __, __}},
    {"LDY", {__, __, 0xA0, 0xA4, 0xB4, __, 0xAC, 0xBC, __, __, __, __, __, __, __, __}},
    {"LSR", {__, 0x4A, __, 0x46, 0x56, __, 0x4E, 0x5E, __, __, __, __, __, __, __, __}},
    {"NOP", {0xEA, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"ORA", {__, __, 0x09, 0x05, 0x15, __, 0x0D, 0x1D, 0x19, __, 0x01, 0x11, 0x12, __, __, __}},
    {"PHA", {0x48, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"PHP", {0x08, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"PHX", {0xDA, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"PHY", {0x5A, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"PLA", {0x68, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"PLP", {0x28, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"PLX", {0xFA, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"PLY", {0x7A, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"ROL", {__, 0x2A, __, 0x26, 0x36, __, 0x2E, 0x3E, __, __, __, __, __, __, __, __}},
    {"ROR", {__, 0x6A, __, 0x66, 0x76, __, 0x6E, 0x7E, __, __, __, __, __, __, __, __}},
    {"RTI", {0x40, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"RTS", {0x60, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"SBC", {__, __, 0xE9, 0xE5, 0xF5, __, 0xED, 0xFD, 0xF9, __, 0xE1, 0xF1, 0xF2, __, __, __}},
    {"SEC", {0x38, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"SED", {0xF8, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"SEI", {0x78, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"STA", {__, __, __, 0x85, 0x95, __, 0x8D, 0x9D, 0x99, __, 0x81, 0x91, 0x92, __, __, __}},
    {"STP", {0xDB, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"STX", {__, __, __, 0x86, __, 0x96, 0x8E, __, __, __, __, __, __, __, __, __}},
    {"STY", {__, __, __, 0x84, 0x94, __, 0x8C, __, __, __, __, __, __, __, __, __}},
    {"STZ", {__, __, __, 0x64, 0x74, __, 0x9C, 0x9E, __, __, __, __, __, __, __, __}},
    {"TAX", {0xAA, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"TAY", {0xA8, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"TRB", {__, __, __, 0x14, __, __, 0x1C, __, __, __, __, __, __, __, __, __}},
    {"TSB", {__, __, __, 0x04, __, __, 0x0C, __, __, __, __, __, __, __, __, __}},
    {"TSX", {0xBA, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"TXA", {0x8A, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"TXS", {0x9A, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"TYA", {0x98, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
    {"WAI", {0xCB, __, __, __, __, __, __, __, __, __, __, __, __, __, __, __}},
};

// The bit instructions: RMBn = n<<4 | 0x07, SMBn = RMBn | 0x80 (zp);
// BBRn = n<<4 | 0x0F, BBSn = BBRn | 0x80 (zp, target).
struct Table {
  // The index and the callers point straight into this vector, so nothing may be added once byName
  // has been filled: growth could move the rows.
  std::vector<AsmInstruction> rows;
  // The keys are views of the row names, not copies; they rest on string literals or on bitNames.
  std::unordered_map<std::string_view, const AsmInstruction*> byName;
  // Storage for the made-up names, three letters, a digit and the closing zero each. It belongs to
  // the table because the rows keep pointers into it; a copied Table would still point into the
  // one it was copied from.
  char bitNames[32][5];

  // Builds in three steps whose order matters: the written rows, then the 32 bit instructions,
  // then the index over the finished vector.
  Table() {
    rows.assign(std::begin(kFixed), std::end(kFixed));
    const char* const kBitFamilies[] = {"RMB", "SMB", "BBR", "BBS"};
    for (int family = 0; family < 4; ++family) {
      for (int bit = 0; bit < 8; ++bit) {
        // Eight slots per family: BBR5 is family 2, bit 5, so it takes slot 21.
        char* name = bitNames[family * 8 + bit];
        std::memcpy(name, kBitFamilies[family], 3);
        name[3] = static_cast<char>('0' + bit);
        name[4] = '\0';
        AsmInstruction row{name, {}};
        // The empty braces above leave zeros, and 0 is a valid opcode, so every mode is first
        // marked as absent.
        for (int16_t& code : row.opcode) code = -1;
        // The odd families, SMB and BBS, are the "set" forms, which differ from RMB and BBR only
        // in the top bit.
        const int high = (family & 1) ? 0x80 : 0x00;
        if (family < 2) {
          // The shift binds tighter than the or. SMB3 gives 0x80 | 0x30 | 0x07 = 0xB7, and RMB3
          // gives 0x37.
          row.opcode[kModeZp] = static_cast<int16_t>(high | bit << 4 | 0x07);
        } else {
          // BBR5 gives 0x50 | 0x0F = 0x5F, and BBS5 gives 0xDF.
          row.opcode[kModeZpRelative] = static_cast<int16_t>(high | bit << 4 | 0x0F);
        }
        rows.push_back(row);
      }
    }
    // Done only now because push_back may have moved the rows, which would have left earlier
    // addresses dangling. Should a name occur twice, emplace keeps the first row.
    for (const AsmInstruction& row : rows) byName.emplace(row.name, &row);
  }
};

// The local static is built at the first call, and the language guarantees that this happens once
// even when threads race for it.
const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

// The match is exact, so "lda" finds nothing; the caller brings the name to upper case first. The
// result points at the same row that InstructionTable lists.
const AsmInstruction* FindInstruction(std::string_view upperName) {
  const Table& table = TheTable();
  const auto found = table.byName.find(upperName);
  return found == table.byName.end() ? nullptr : found->second;
}

// Counts the opcode plus its operand bytes without checking that any instruction has the mode. BBR
// and BBS take three: opcode, zero-page address and branch offset.
int InstructionSize(AsmMode mode) {
  switch (mode) {
    case kModeImplied:
    case kModeAccumulator:
      return 1;
    case kModeAbs:
    case kModeAbsX:
    case kModeAbsY:
    case kModeIndirect:
    case kModeAbsIndirectX:
    case kModeZpRelative:
      return 3;
    // Immediate, the zero-page forms and plain branches carry one operand byte. A new mode with
    // another length needs its own case, or it would be counted as two bytes.
    default:
      return 2;
  }
}

// The written rows come first, then RMB, SMB, BBR and BBS with bits 0 to 7 each. The count address
// must not be null, and the rows remain the table's property.
const AsmInstruction* InstructionTable(int* count) {
  const Table& table = TheTable();
  *count = static_cast<int>(table.rows.size());
  return table.rows.data();
}

// C_Linker: links object files of our object format into the chip's
// internal and external ROM images and writes the map file.
//
// The steps, in order (each stops the link when it reported an error):
//   1. AddObject / AddLibrary / AddRules gather the inputs.
//   2. Link: join sections, place them, resolve symbols, patch fields.
//   3. WriteImages / WriteMap write the outputs.
//
// Joining. Code sections of one name (compared without regard to case) join
// into one output section, their bytes in input order.
//
// Placement. Every address is (bank, offset): bank in the bits above 16,
// the CPU address in the low 16, as LOCATE lines print it.
//   - LOCATE AT puts the section at the address; FROM a To b at the first
//     free place from a that ends at or below b; AFTER X right behind
//     section X (and behind the sections already following X). A LOCATE
//     that names no section of the inputs is ignored: templates name
//     optional tables. A second LOCATE of one section is a warning and the
//     first one holds.
//   - RAM: a section named like one of the chip's RAM ranges ("PAGE0",
//     "RAM") without a LOCATE goes to the first free place of that range;
//     a section placed below bank 0's first address lies in RAM. RAM
//     sections take no room in an image.
//   - Every other section goes, in the order in which the inputs first
//     name it, to the first free place of the internal ROM from the
//     program start (the chip's ProgramStart, counted from bank 0's first
//     address); a section never straddles two banks.
//   - Sections may not overlap, may not pass the end of their bank, and
//     must lie in a bank of the chip.
//
// Symbols. Names compare without regard to case. A global record defined
// in a section or absolute is entered once; a second definition is an
// error. A symbol's value is its placed address (or its absolute value).
// An expression record {13, n} pushes record n's value: an external's
// comes from the global of its name, any defined record's from its own
// definition. A patched field takes the low bits of the expression's value.
//
// Images. Internal: from bank 0's first address to the last used byte,
// where (b, o) lies at the sizes of the banks below b plus o minus b's first
// address; gaps are 0xFF. External: the same from the chip's first external
// address. An internal image larger than the internal ROM fails the link.
#pragma once

#include "outside/L720x/LocateFile.h"
#include "outside/ObjReader/ObjReader.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the linker needs of the chip, as the chip information gives it.
struct LinkChip {
  std::string name;
  struct Bank {
    uint32_t first, last;
  };
  std::vector<Bank> banks;        // internal banks 0 .. n-1
  uint32_t romSize = 0;           // internal ROM bytes
  uint32_t programStart = 0;      // ROM offset of the program
  uint32_t extFirstBank = 0x80;   // first external address (bank, offset)
  uint32_t extFirstOffset = 0x8000;
  std::vector<Bank> extBanks;     // external banks from extFirstBank on
  struct RamRange {
    std::string name;
    uint32_t first, last;
  };
  std::vector<RamRange> ram;
};

// Where the linker's lines go.
class I_LinkSink {
 public:
  virtual void Error(const std::string& file, int line, const std::string& text) = 0;
  virtual void Warning(const std::string& file, int line, const std::string& text) = 0;

 protected:
  ~I_LinkSink() = default;
};

class C_Linker {
 public:
  C_Linker(const LinkChip& chip, I_LinkSink& sink);
  ~C_Linker();
  C_Linker(const C_Linker&) = delete;
  C_Linker& operator=(const C_Linker&) = delete;

  // Reads an object; false (with an error line naming `name`) when the
  // object is refused.
  bool AddObject(const std::string& name, const std::string& bytes);
  void AddRules(std::vector<LocateRule> rules);

  // Joins, places, resolves and patches. False when any error was reported.
  bool Link();

  // The images' bytes (after Link).
  const std::string& InternalImage() const { return m_internal; }
  const std::string& ExternalImage() const { return m_external; }
  // The map text: the sections, the symbols when asked for, then the ROM
  // figures (see Linker.cpp).
  std::string MapText(const std::string& output, bool withSymbols) const;

  // Where the file name of a path starts, as platform::PathFileName cuts it
  // (behind a drive and the last separator): 0 for a bare name.
  static size_t FileNameStart(std::string_view path);

 private:
  // What the link keeps of an object once it is read: its section pieces,
  // symbols, expressions and relocations go into the linker's shared lists,
  // and its code bytes straight into their output sections, so that the
  // reader and its buffers serve every object in turn.
  struct Input {
    std::string name;
    uint32_t firstPiece;       // into m_pieces: one per section index of the object
    uint32_t firstSymbol;      // into m_symbols: one per symbol record, record 0 included
    uint32_t symbolCount;
    uint32_t firstExpression;  // into m_expressions
  };
  struct Piece {
    int32_t out;          // output section; -1 for a section that is no code
    uint32_t offset;      // where its bytes start in the output section
    std::string_view name;  // the section's own spelling (code sections)
  };
  struct Symbol {
    std::string_view name;
    uint32_t value;
    uint16_t sectionIndex;
    uint8_t info;
    bool entered;  // the global that its name stands for
    uint8_t Binding() const { return info >> 4; }
  };
  struct Relocation {
    size_t input;
    C_ObjReader::Relocation record;
  };
  // Names compared and hashed as the upper-cased names are.
  struct NoCaseHash {
    size_t operator()(std::string_view text) const;
  };
  struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };
  // Text kept for the whole link in blocks that never move, so that views
  // into it stay valid while more is added.
  class TextPool {
   public:
    std::string_view Keep(std::string_view text);

   private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;  // the open block's free bytes
    size_t m_room = 0;
  };
  struct OutSection {
    std::string name;
    uint32_t size = 0;
    bool placed = false, ram = false;
    uint32_t address = 0;  // bank << 16 | offset
    const LocateRule* rule = nullptr;
    std::vector<size_t> followers;  // sections LOCATEd AFTER this one, in rule order
    std::string bytes;
  };
  struct Global {
    size_t input;
    uint32_t record;
  };

  // Joins the code sections of the object that the reader holds; a section
  // that grows too large is kept for Link to report.
  void Join(Input& in);
  void AttachRules();
  void PlaceSections();
  bool PlaceInRange(size_t s, uint32_t from, uint32_t to, bool ram);
  void PlaceAt(size_t s, uint32_t address, bool ram);
  bool IsRamAddress(uint32_t address) const;
  uint32_t NextAddress(uint32_t address, uint32_t size, bool ram) const;
  const LinkChip::Bank* BankInfo(uint32_t bank) const;
  uint32_t GroupSize(size_t s) const;
  bool Fits(uint32_t address, uint32_t size, bool ram) const;
  void CheckPlacement();
  bool CheckRam(const OutSection& s);
  bool CheckRom(const OutSection& s);
  void CollectGlobals();
  bool SymbolValue(size_t input, uint32_t record, uint32_t* value) const;
  void Patch();
  void Evaluate(const Relocation& r);
  void BuildImages();
  // Image offsets: -1 when the address lies in no bank of that ROM.
  int64_t InternalOffset(uint32_t address) const;
  int64_t ExternalOffset(uint32_t address) const;
  uint32_t ExternalAddress(uint64_t offset) const;
  bool IsInternal(uint32_t address) const { return (address >> 16) < m_chip.banks.size(); }
  void Fail(const std::string& file, int line, const std::string& text);
  std::string Where(const OutSection& s) const;

  LinkChip m_chip;
  I_LinkSink& m_sink;
  bool m_failed = false;
  C_ObjReader m_reader;  // reads each object in turn
  // The lists that grow with every object are deques: growing one moves
  // nothing, so that each byte of them is written once.
  std::deque<Input> m_inputs;
  std::deque<Piece> m_pieces;
  std::deque<Symbol> m_symbols;
  std::vector<C_ObjReader::Expression> m_expressions;
  std::vector<Relocation> m_relocations;
  TextPool m_text;
  // The first section that grew too large: its object and the error text.
  std::string m_joinFailFile, m_joinFailText;
  std::set<std::pair<size_t, std::string>> m_unresolved;  // input, upper-cased external already reported
  std::vector<uint32_t> m_stack;  // the expression stack, kept between fields
  std::vector<LocateRule> m_rules;
  std::deque<OutSection> m_sections;
  // Keyed by names that m_text keeps, compared without regard to case.
  std::unordered_map<std::string_view, size_t, NoCaseHash, NoCaseEqual> m_sectionByName;
  std::unordered_map<std::string_view, Global, NoCaseHash, NoCaseEqual> m_globals;
  // Taken places, start -> end (included); RAM keys carry kRamKey.
  std::map<uint64_t, uint64_t> m_occupied;
  std::string m_internal, m_external;
  uint32_t m_internalUsed = 0;
};

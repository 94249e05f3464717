// C_ResBinAssembler: a small in-process assembler for resource data. It
// takes sections, labels, equates, external declarations, data bytes and
// address bytes, keeps them as sections, symbols and relocations, and
// writes them as one object file through C_ElfWriter.
//
// Symbols are counted and numbered from their kinds when the file is
// written: locals (with "DEREVORU") from record 1, globals after them, both
// in the walk order of the symbol table. A relocation keeps its symbol until
// then, so a symbol made after a reference still gets its own record.
//
// Names come from outside files, so a label, equate or external named like
// a section or like "DEREVORU" is refused: it would turn a section's own
// symbol into something else.
#pragma once

#include "resources/object/ElfWriter.h"
#include "resources/object/SymbolTable.h"
#include "resources/object/UserSectionTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The assembler's state: the current section with its body and relocation
// section, and the tables it works on. Owns none of them.
class C_AsmClass {
 public:
  virtual ~C_AsmClass();

  C_SymbolTable* symbols = nullptr;
  C_UserSectionTable* sections = nullptr;
  C_ElfWriter* writer = nullptr;
  C_ElfExpr* expressions = nullptr;
  C_UserSection* currentSection = nullptr;
  C_ElfCode* currentCode = nullptr;
  C_ElfRelxe* currentRelocations = nullptr;
};

class C_ResBinAssembler {
 public:
  // The fixed local symbol of every object.
  static constexpr const char* kFixedSymbol = "DEREVORU";

  // Empty until Reset: every operation but Reset answers 0.
  C_ResBinAssembler();
  virtual ~C_ResBinAssembler();
  C_ResBinAssembler(const C_ResBinAssembler&) = delete;
  C_ResBinAssembler& operator=(const C_ResBinAssembler&) = delete;

  // Starts afresh: "DEREVORU", the sections "CODE", "DATA" and "PAGE0" with
  // their symbols, "CODE" current. 1.
  int Reset();
  // Makes the section current, creating it (and its symbol) when missing;
  // the current offset becomes the size of its bytes so far. 0 for a name
  // that is a symbol but no section, or when the section cannot be made.
  int SelectSection(const char* name);
  // A label at the current offset of the current section.
  int DefineLabel(const char* name, int global);
  // A label of the current section at the given offset.
  int DefineLabelAt(const char* name, uint32_t value, int global);
  int DeclareExternal(const char* name);
  // An absolute symbol.
  int DefineSymbol(const char* name, uint32_t value, int global);
  // Appends to the current section.
  int EmitBytes(const uint8_t* bytes, uint32_t count);
  // Appends `count` bytes of the file from `offset` on to the current
  // section; they are read when the object file is written.
  int EmitFileBytes(std::shared_ptr<const C_ElfFileBytes> file, uint64_t offset, uint32_t count);
  // Records that the `size`-byte field at offset `target` of the current
  // section takes the value of the named symbol shifted right by `shift`
  // bits (8 and 16 are written; any other shift adds nothing). `position` is
  // carried but not used. 0 for an unknown name, a size other than 1 to 3,
  // or a field outside the section's bytes.
  int EmitSymbolRef(const char* name, const char* position, uint32_t target, uint32_t size,
                    uint32_t shift);
  // 1 when the file was written, else 0 (the old file stays). With an
  // input file named, an object already there with the same bytes that is
  // newer than the input counts as written and stays as it is.
  int WriteObjectFile(const char* objectPath, const char* sourceName, uint32_t headerValue,
                      const std::string& keepNewerThan = std::string());

  // Whether a symbol of that name exists.
  bool IsKnown(const char* name) const;

 private:
  int MakeSymbol(const char* name, uint32_t kind, uint32_t value);
  int MakeSection(const char* name);
  void MakeCurrent(C_UserSection* section);
  // Numbers every symbol; returns the number of locals (with "DEREVORU").
  uint32_t NumberSymbols();
  uint16_t SectionIndexOf(const C_Symbol& symbol) const;
  bool WriteSymbol(const C_Symbol& symbol);

  C_AsmClass m_state;
  std::unique_ptr<C_SymbolTable> m_symbols;
  std::unique_ptr<C_UserSectionTable> m_sections;
  std::unique_ptr<C_ElfWriter> m_writer;
  std::unique_ptr<C_ElfExpr> m_expressions;
  uint32_t m_offset = 0;
  // Expression records of kind "push symbol", with the symbol whose number
  // goes into the operand once the symbols are numbered.
  std::vector<std::pair<uint32_t, const C_Symbol*>> m_symbolOperands;
};

// C_ObjReader: reads an object file of the resource assembler's format (a
// 56-byte header, section bodies end to end, 40-byte section headers at the
// offset in header field 36) from a file or a buffer.
//
// Every offset, size and index is checked before it is used; a file that
// fails a check is refused with one error text naming the file and the
// field. Bytes after the section header table are accepted (some objects
// carry a trailing value there). The reader keeps its own copy of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class C_ObjReader {
 public:
  enum : uint32_t {
    kTypeCode = 1,
    kTypeSymbols = 2,
    kTypeStrings = 3,
    kTypeExpressions = 18,
    kTypeRelocations = 22,
    kTypeLines = 25,
  };
  static constexpr uint16_t kAbsoluteIndex = 0xFFF1;

  struct Section {
    uint32_t nameOffset, type, flags, address, offset, size, link, info, alignment, recordSize;
    std::string name;
  };
  struct Symbol {
    uint32_t nameOffset, value, size;
    uint8_t info, other;
    uint16_t sectionIndex;
    std::string name;
    uint8_t Type() const { return info & 0x0F; }
    uint8_t Binding() const { return info >> 4; }
  };
  struct Expression {
    uint32_t operation, operand;
  };
  struct Relocation {
    uint32_t section;  // the relocation section
    uint32_t target;   // the code section it patches
    uint32_t offset;
    uint16_t fieldKind;
    uint32_t first, last;  // expression records, both ends included
    uint32_t FieldBytes() const { return (fieldKind + 1u) / 8u; }
  };
  struct Line {
    uint32_t section, target, codeOffset, line, fileName;
    std::string file;
  };

  // False with Error() set when the file cannot be read or is malformed.
  bool ReadFile(const std::string& path);
  // The same for bytes in memory; `name` stands for the file in errors.
  bool ReadBuffer(const void* data, size_t size, const std::string& name);
  const std::string& Error() const { return m_error; }

  uint32_t HeaderValue() const { return m_headerValue; }
  uint32_t TableOffset() const { return m_tableOffset; }
  size_t FileSize() const { return m_bytes.size(); }
  // Every section, index 0 included.
  const std::vector<Section>& Sections() const { return m_sections; }
  // The first section of that name, -1 when none.
  int FindSection(std::string_view name) const;
  std::string_view Body(uint32_t index) const;
  // The string at `offset` of string-table section `index` (checked when
  // read: only offsets the file uses are guaranteed).
  std::string StringAt(uint32_t index, uint32_t offset) const;

  // The symbol records, entry 0 included; empty without a symbol table.
  const std::vector<Symbol>& Symbols() const { return m_symbols; }
  int SymbolSection() const { return m_symbolSection; }
  // The symbol table's info: the first global record.
  uint32_t FirstGlobal() const;
  const std::vector<Expression>& Expressions() const { return m_expressions; }
  const std::vector<Relocation>& Relocations() const { return m_relocations; }
  const std::vector<Line>& Lines() const { return m_lines; }

 private:
  bool Parse();
  bool ReadHeader();
  bool ReadSectionHeaders();
  bool CheckLayout();
  bool CheckStringTable(uint32_t index);
  bool CheckRecordSizes();
  // Finds the one section of a type; a second one fails the read.
  bool FindSingleSection(uint32_t type, const char* what, int& found);
  bool ReadSymbols();
  bool ReadExpressions();
  bool CheckPatchedSection(uint32_t index);
  bool ReadRelocations(uint32_t index);
  bool ReadLines(uint32_t index);
  bool Fail(const std::string& text);
  // StringAt's text, within the file's bytes.
  std::string_view TextAt(uint32_t index, uint32_t offset) const;
  std::string Describe(uint32_t index) const;
  uint32_t U32(size_t at) const;
  uint16_t U16(size_t at) const;

  std::string m_name;
  std::string m_bytes;
  std::string m_error;
  uint32_t m_headerValue = 0;
  uint32_t m_tableOffset = 0;
  std::vector<Section> m_sections;
  std::vector<Symbol> m_symbols;
  int m_symbolSection = -1;
  int m_expressionSection = -1;
  std::vector<Expression> m_expressions;
  std::vector<Relocation> m_relocations;
  std::vector<Line> m_lines;
};

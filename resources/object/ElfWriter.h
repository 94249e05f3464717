// C_ElfWriter: the writer of one object file.
//
// The file is a 56-byte header, the section bodies end to end in section
// order, and a table of 40-byte section headers at the end; all fields
// little-endian, no padding. Fixed sections come first (0 empty,
// 1 ".shstrndx", 2 ".strtab", 3 ".symtab"), then the code sections in
// creation order; the sections made from their contents (".exprtab", the
// non-empty ".relxeb" and ".linetab" sections, ".filestrtab") are added
// only when the file is written.
//
// Code sections may be made before Init; Init makes the symbol table, whose
// size must be known first. The writer owns its sections; the expression
// section handed to it stays its caller's.
#pragma once

#include "resources/object/ElfSection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class C_ElfWriter {
 public:
  // Section index of an absolute symbol.
  static constexpr uint16_t kAbsoluteIndex = 0xFFF1;
  // Code section n has section index 4 + n; indexes from 0xFF00 on are
  // reserved by the format (0xFFF1 means absolute), so the last code
  // section has index 0xFEFF.
  static constexpr int kFirstCodeIndex = 4;
  static constexpr int kMaxCodeSections = 0xFF00 - kFirstCodeIndex;
  // The section count is a 16-bit header field.
  static constexpr size_t kMaxSections = 0xFFFF;

  C_ElfWriter();
  ~C_ElfWriter();
  C_ElfWriter(const C_ElfWriter&) = delete;
  C_ElfWriter& operator=(const C_ElfWriter&) = delete;

  // Makes the header, ".strtab" with the object path as its first string and
  // ".symtab" of localCount + globalCount + 2 records, whose info (the first
  // global record) is localCount + 2. 0, or -1 without a path or when the
  // table would not fit the format.
  int Init(uint32_t headerValue, const char* objectPath, uint32_t localCount, uint32_t globalCount);
  bool IsInitialised() const { return m_symbols != nullptr; }

  // Makes a code section with its relocation and line sections; its number
  // (0, 1, ... in creation order), or -1 past the last code-section index.
  int AddCodeSection(const char* name, uint32_t address, uint32_t type, uint32_t flags);
  int CodeSectionCount() const { return static_cast<int>(m_code.size()); }
  // Section n's parts, or null for a number that was not made.
  C_ElfCode* CodeSection(int n);
  C_ElfRelxe* Relocations(int n);

  // Fills symbol record `index` (1 up to the record count - 1); the name is
  // appended to ".strtab". 0, or -1 without a name, before Init, or for an
  // index outside the table.
  int SetSymbol(uint32_t index, const char* name, uint32_t value, uint8_t type, uint16_t sectionIndex);
  uint32_t SymbolCount() const { return m_symbols ? m_symbols->Capacity() : 0; }

  // The expression records that relocations point into (not owned; must
  // live until the file is written).
  void SetExpressions(C_ElfExpr* expressions) { m_expressions = expressions; }

  // Appends a source-file name to ".filestrtab"; its offset there.
  uint32_t AddSourceFile(const char* name);
  // Adds a line record to code section n: the offset of the line's code (at
  // most the section's size so far), its line number and the offset of its
  // file name in ".filestrtab". 0, or -1 for a bad section or offset.
  int AddLine(int n, uint32_t codeOffset, uint32_t line, uint32_t fileName);

  // Writes the file through a temporary file beside the target, renamed over
  // it at the end: 0 on success; -1 without a path, over the format's limits,
  // or when any write, the close or the rename fails (the old file stays).
  // Before Init it writes nothing and gives 0.
  int Write(const char* path);
  // From now on Write leaves an object file that already holds exactly the
  // bytes it would write, and that is newer than the file `input` it is
  // made from, as it is (its time included), and gives 0: writing the same
  // bytes again would only make it look newer than it is. Empty: always
  // write.
  void KeepSameObjectNewerThan(std::string input) { m_keepNewerThan = std::move(input); }

 private:
  struct CodeParts {
    std::unique_ptr<C_ElfCode> code;
    std::unique_ptr<C_ElfRelxe> relocations;
    std::unique_ptr<C_ElfSrcLine> lines;
  };

  uint32_t SectionName(const std::string& name);
  void AddSection(std::vector<C_ElfBase*>& sections, C_ElfBase* section, const std::string& name,
                  uint32_t type, uint32_t link, uint32_t info);
  std::vector<C_ElfBase*> LayOutSections();
  void StoreHeader(uint8_t* out, uint32_t tableOffset, uint16_t sectionCount) const;
  // The header, the bodies and the section table into the sink; false when
  // the sink refused bytes.
  bool Emit(C_ElfSink& sink, const std::vector<C_ElfBase*>& sections, uint64_t tableOffset) const;
  bool HoldsSameObject(const char* path, const std::vector<C_ElfBase*>& sections,
                       uint64_t tableOffset, uint64_t fileSize) const;

  // First, so that it goes after the sections that take room from it.
  C_ElfArena m_arena;
  uint32_t m_headerValue = 0;
  C_ElfStr m_sectionNames;
  std::unordered_map<std::string, uint32_t> m_nameOffsets;
  C_ElfStr m_symbolNames;
  C_ElfStr m_sourceFiles;
  std::unique_ptr<C_ElfSym> m_symbols;
  std::vector<CodeParts> m_code;
  C_ElfExpr* m_expressions = nullptr;
  std::string m_keepNewerThan;
};

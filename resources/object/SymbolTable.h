// The resource assembler's symbols and their table.
//
// A symbol's kind says what it is: 256 or more is global, bit 0x200 marks an
// external, the low byte is the role (1 absolute, 2 label, 3 the fixed
// "DEREVORU", 5 a section's own symbol).
#pragma once

#include "resources/object/AsmNameTable.h"

#include <cstdint>
#include <string>

class C_Symbol : private AsmNameKey {
 public:
  enum : uint32_t {
    kAbsolute = 1,
    kLabel = 2,
    kFixed = 3,
    kSection = 5,
    kGlobal = 0x100,
    kExternal = 0x200,
  };

  C_Symbol(const char* name, uint32_t kind, uint32_t value, uint32_t section);
  virtual ~C_Symbol();
  C_Symbol(const C_Symbol&) = delete;
  C_Symbol& operator=(const C_Symbol&) = delete;

  const char* Name() const { return m_name.c_str(); }
  bool IsGlobal() const { return kind >= kGlobal; }

  uint32_t kind;
  uint32_t value;
  uint32_t number = 0;  // its record in the file's symbol table; 0 until numbered
  uint32_t section;     // code-section number of the section current at its making

 private:
  friend class C_SymbolTable;
  std::string m_name;
};

// Owns its symbols.
class C_SymbolTable : public C_AsmNameTable {
 public:
  C_SymbolTable();
  // Null when unknown; the newest of equal names otherwise.
  C_Symbol* FindSymbol(const char* name) const;
  // Takes the symbol; false (and the symbol deleted) when it cannot be stored.
  bool AddSymbol(C_Symbol* symbol);
  // The walk: bucket by bucket, each chain newest first. Null at the end.
  C_Symbol* First();
  C_Symbol* Next();

 private:
  static C_Symbol* FromRecord(const void* record);
  static void DeleteRecord(void* record);
};

/*
 * Stores symbols by name in the shared name table, which hands records back as untyped pointers;
 * FromRecord turns them into symbols again.
 */
#include "resources/object/SymbolTable.h"

C_Symbol::C_Symbol(const char* symbolName, uint32_t symbolKind, uint32_t symbolValue,
                   uint32_t symbolSection)
    : kind(symbolKind), value(symbolValue), section(symbolSection), m_name(symbolName) {
  // The key points into the symbol's own string, so it lives exactly as long as the symbol.
  name = m_name.c_str();
}

C_Symbol::~C_Symbol() = default;

C_SymbolTable::C_SymbolTable() : C_AsmNameTable(&C_SymbolTable::DeleteRecord) {}

C_Symbol* C_SymbolTable::FromRecord(const void* record) {
  // The cast goes back through AsmNameKey, the type the record was stored as.
  return record ? static_cast<C_Symbol*>(static_cast<AsmNameKey*>(const_cast<void*>(record))) : nullptr;
}

void C_SymbolTable::DeleteRecord(void* record) { delete FromRecord(record); }

C_Symbol* C_SymbolTable::FindSymbol(const char* name) const { return FromRecord(FindKey(name)); }

bool C_SymbolTable::AddSymbol(C_Symbol* symbol) {
  if (Insert(static_cast<AsmNameKey*>(symbol))) return true;
  delete symbol;
  return false;
}

C_Symbol* C_SymbolTable::First() { return FromRecord(GetFirst()); }
C_Symbol* C_SymbolTable::Next() { return FromRecord(GetNext()); }

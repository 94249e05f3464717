/*
 * Keeps the sections by name in the shared name table, which owns them, and beside it a plain list
 * in the order they were added.
 */
#include "resources/object/UserSectionTable.h"

C_UserSection::C_UserSection(const char* sectionName, int code) : codeSection(code), m_name(sectionName) {
  name = m_name.c_str();
}

C_UserSection::~C_UserSection() = default;

C_UserSectionTable::C_UserSectionTable() : C_AsmNameTable(&C_UserSectionTable::DeleteRecord) {}

C_UserSection* C_UserSectionTable::FromRecord(const void* record) {
  return record ? static_cast<C_UserSection*>(static_cast<AsmNameKey*>(const_cast<void*>(record)))
                : nullptr;
}

void C_UserSectionTable::DeleteRecord(void* record) { delete FromRecord(record); }

C_UserSection* C_UserSectionTable::FindSection(const char* name) const {
  return FromRecord(FindKey(name));
}

bool C_UserSectionTable::AddSection(C_UserSection* section) {
  if (!Insert(static_cast<AsmNameKey*>(section))) {
    delete section;
    return false;
  }
  // Reached only after the insert succeeded, so the list never holds a section that was deleted
  // above.
  m_order.push_back(section);
  return true;
}

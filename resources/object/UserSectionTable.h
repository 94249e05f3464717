// The resource assembler's sections by name, and in creation order.
#pragma once

#include "resources/object/AsmNameTable.h"

#include <cstdint>
#include <string>
#include <vector>

class C_UserSection : private AsmNameKey {
 public:
  C_UserSection(const char* name, int codeSection);
  virtual ~C_UserSection();
  C_UserSection(const C_UserSection&) = delete;
  C_UserSection& operator=(const C_UserSection&) = delete;

  const char* Name() const { return m_name.c_str(); }

  int codeSection;           // its code section in the object writer
  uint32_t startAddress = 0;

 private:
  friend class C_UserSectionTable;
  std::string m_name;
};

// Owns its sections.
class C_UserSectionTable : public C_AsmNameTable {
 public:
  C_UserSectionTable();
  C_UserSection* FindSection(const char* name) const;
  // Takes the section; false (and the section deleted) when it cannot be
  // stored.
  bool AddSection(C_UserSection* section);
  const std::vector<C_UserSection*>& InCreationOrder() const { return m_order; }

 private:
  static C_UserSection* FromRecord(const void* record);
  static void DeleteRecord(void* record);
  std::vector<C_UserSection*> m_order;
};

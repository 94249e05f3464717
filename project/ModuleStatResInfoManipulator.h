// The hub's own resource-info manipulator (QueryInterface id 2): copies
// values between a resource statistic of the hub's main resource list and
// a resource description record.
//
// The record's five integer properties travel as: first <-> Value1,
// second <-> Value2, third <-> Value3, fourth <-> Value5 (all of the
// statistic's main part), fifth <-> the statistic's index (its type code).
// Value4, Value6, Value7 and the resource type (the ROM size) are never
// touched.
#pragma once
#include "interfaces/hub/ResInfoManipulator.h"

#include <cstdint>

class I_ModuleStatInfoMgr;

class C_ModuleStatResInfoManipulator final : public I_ResInfoManipulator {
 public:
  // The hub is not owned; it must outlive the manipulator (it is the
  // manipulator's owner).
  explicit C_ModuleStatResInfoManipulator(I_ModuleStatInfoMgr* owner) : m_owner(owner) {}

  // Finds the resource by its file title (FindResInfoByFile), then sets
  // the record's first, second, name (the name asked for), fourth, fifth,
  // text (the statistic's key) and third property, in that order.
  int32_t Lookup(const char* resourceName, I_ResInfo* record) override;
  // Adds the resource of the record's text with the reference (file,
  // line), then sets Value1, Value2, the index (raising the changed flag
  // when it changes), Value5 and Value3 from the record.
  int32_t Apply(I_ResInfo* record, const char* sourceFile, int32_t line) override;

 private:
  I_ModuleStatInfoMgr* m_owner;
};

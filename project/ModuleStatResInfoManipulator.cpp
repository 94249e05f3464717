/*
 * Moves values between a resource record and the main part of a resource statistic, which is
 * reached through the hub's find and add operations. Lookup reads the statistic into the record;
 * Apply goes the other way and may create the statistic. Both return 0 when the record, the hub,
 * the statistic or its main part is missing.
 */
#include "project/ModuleStatResInfoManipulator.h"

#include "project/ModuleStatInfoMgr.h"

namespace {

I_PrjStatResUIDInfo* ManipulatedMainPart(I_PrjStatResInfo* info) {
  void* out = nullptr;
  if (!info->QueryInterface(kPrjStatMainPartId, &out)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

}  // namespace

int32_t C_ModuleStatResInfoManipulator::Lookup(const char* resourceName, I_ResInfo* record) {
  if (!record || !m_owner) return 0;
  I_PrjStatResInfo* info = m_owner->FindResInfoByFile(resourceName);
  if (!info) return 0;
  I_PrjStatResUIDInfo* main = ManipulatedMainPart(info);
  // The record is written only after every check has passed, so a failed lookup leaves it
  // unchanged.
  if (!main) return 0;
  record->SetProperty1(main->GetValue1());
  record->SetProperty2(main->GetValue2());
  record->SetName(resourceName);
  record->SetProperty4(main->GetValue5());
  record->SetProperty5(info->GetIndex());
  record->SetText(info->GetKey());
  record->SetProperty3(main->GetValue3());
  return 1;
}

int32_t C_ModuleStatResInfoManipulator::Apply(I_ResInfo* record, const char* sourceFile,
                                              int32_t line) {
  if (!record || !m_owner) return 0;
  I_PrjStatResInfo* info = m_owner->AddResInfo(record->GetText(), sourceFile, line);
  if (!info) return 0;
  I_PrjStatResUIDInfo* main = ManipulatedMainPart(info);
  // AddResInfo has already run here, so this 0 does not undo the added resource or reference.
  if (!main) return 0;
  main->SetValue1(record->GetProperty1());
  main->SetValue2(record->GetProperty2());
  // SetIndex raises the changed flag only when the type code changes.
  info->SetIndex(record->GetProperty5());
  main->SetValue5(record->GetProperty4());
  main->SetValue3(record->GetProperty3());
  return 1;
}

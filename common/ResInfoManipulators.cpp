/*
 * Turns the checker's questions about sound items into reads and writes of the hub's resource
 * entries. Find fills a record from a known entry, and Record adds a reference and writes the
 * record's values into the entry. The derived classes collect the keys they meet, and RemoveFrom
 * walks such a list to take a reference back. Removal therefore reaches only what earlier Lookup
 * and Apply calls put into the list, and it needs the position under which the reference was made.
 */
#include "common/ResInfoManipulators.h"

#include "common/ResStatEntry.h"

// On null the record is untouched. Property 4 is not filled and keeps its value. Property 5 comes
// from the entry's index, which is where Record stores it.
I_PrjStatResInfo* C_SystematizerResInfoManipulator::Find(const char* resourceName,
                                                         I_ResInfo* record) {
  if (!m_hub || !resourceName || !record) return nullptr;
  I_PrjStatResInfo* entry = m_hub->FindResInfoByFile(resourceName);
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!main) return nullptr;
  record->SetName(resourceName);
  record->SetProperty1(main->GetValue1());
  record->SetProperty2(main->GetValue2());
  record->SetProperty3(main->GetValue3());
  record->SetProperty5(entry->GetIndex());
  record->SetText(entry->GetKey());
  return entry;
}

I_PrjStatResInfo* C_SystematizerResInfoManipulator::Record(I_ResInfo* record,
                                                           const char* sourceFile, int32_t line,
                                                           int32_t state, bool* added) {
  // A record without a text names no resource.
  if (!m_hub || !record || !*record->GetText()) return nullptr;
  *added = !ResourceHoldsRef(m_hub, record->GetText(), sourceFile, line);
  // The test for a new reference has to come before this call, which adds that very reference;
  // made afterwards, it could not tell a new one from an old one.
  I_PrjStatResInfo* entry = m_hub->AddResInfo(record->GetText(), sourceFile, line);
  I_PrjStatResUIDInfo* main = MainPartOf(entry);
  if (!main) return nullptr;
  main->SetValue1(state);
  main->SetValue2(1);
  entry->SetIndex(record->GetProperty5());
  main->SetValue5(1);
  main->SetValue3(record->GetProperty3());
  main->SetValue6(0);
  return entry;
}

void C_SystematizerResInfoManipulator::Remember(C_CUStringList& list, const char* key) {
  if (!key) return;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (platform::CompareNoCase(list.GetAt(i), key) == 0) return;
  }
  list.Add(key);
}

// A null keep list keeps nothing. With the keys "A" and "B" in the list and "b" in keep, only the
// reference of "A" is removed, since case does not count.
void C_SystematizerResInfoManipulator::RemoveFrom(const C_CUStringList& list, const char* file,
                                                  int32_t line, const I_CUStringList* keep) {
  if (!m_hub) return;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const char* key = list.GetAt(i);
    bool kept = false;
    for (int32_t k = 0; keep && !kept && k < keep->GetCount(); ++k)
      kept = platform::CompareNoCase(keep->GetAt(k), key) == 0;
    if (!kept) m_hub->RemoveResInfoSourceRef(key, file, line);
  }
}

int32_t C_SystematizerResInfoManipulator::Lookup(const char* resourceName, I_ResInfo* record) {
  return Find(resourceName, record) ? 1 : 0;
}

int32_t C_SystematizerResInfoManipulator::Apply(I_ResInfo* record, const char* sourceFile,
                                                int32_t line) {
  bool added = false;
  return Record(record, sourceFile, line, -1, &added) ? 1 : 0;
}

// ---- Delete ----------------------------------------------------------------

int32_t C_DeleteResInfoManipulator::Lookup(const char* resourceName, I_ResInfo* record) {
  I_PrjStatResInfo* entry = Find(resourceName, record);
  if (!entry) return 0;
  Remember(m_seen, entry->GetKey());
  return 1;
}

void C_DeleteResInfoManipulator::RemoveReferences(const char* file, int32_t line) {
  RemoveFrom(m_seen, file, line, nullptr);
}

void C_DeleteResInfoManipulator::RemoveUnusedReferences(const char* file, int32_t line,
                                                        const I_CUStringList* keep) {
  RemoveFrom(m_seen, file, line, keep);
}

// ---- Update and Replace ------------------------------------------------------

int32_t C_UpdateResInfoManipulator::Lookup(const char* resourceName, I_ResInfo* record) {
  I_PrjStatResInfo* entry = Find(resourceName, record);
  if (!entry) return 0;
  // The known resource is used at this position from now on; remember the
  // reference as ours only when it was not there before.
  const char* key = entry->GetKey();
  // Must be read before AddResInfo below, or each reference would look old and a failed operation
  // would not take it back.
  const bool added = !HoldsSourceRef(entry->GetSourceRefs(), m_file.GetText(), m_line);
  m_hub->AddResInfo(key, m_file.GetText(), m_line);
  Remember(m_seen, key);
  if (added) Remember(m_added, key);
  return 1;
}

int32_t C_UpdateResInfoManipulator::Apply(I_ResInfo* record, const char* sourceFile,
                                          int32_t line) {
  bool added = false;
  // NewState is virtual, so this same code starts an entry at -1 for an update and at 1 for a
  // replacement.
  I_PrjStatResInfo* entry = Record(record, sourceFile, line, NewState(), &added);
  if (!entry) return 0;
  Remember(m_seen, entry->GetKey());
  if (added) Remember(m_added, entry->GetKey());
  return 1;
}

// The added list is not cleared, so a second call asks the hub for the same removals again.
void C_UpdateResInfoManipulator::RemoveAddedReferences(const char* file, int32_t line) {
  RemoveFrom(m_added, file, line, nullptr);
}

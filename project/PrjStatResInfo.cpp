#include "project/PrjStatResInfo.h"

#include "platform/Path.h"

C_PrjStatResInfo::C_PrjStatResInfo(const C_PrjStatResInfo& other)
    : C_PrjStatInfoBase(other),
      m_key(other.m_key),
      m_sourceText(other.m_sourceText),
      m_resType(other.m_resType),
      m_index(other.m_index),
      m_events(other.m_events) {
  m_ids.AddList(&other.m_ids);
}

uint32_t C_PrjStatResInfo::AddID(uint32_t id) {
  for (int32_t i = 0; i < m_ids.GetCount(); ++i) {
    uint32_t value = m_ids.ValueAt(i);
    if (value == id) return id;
    if (value > id) return static_cast<uint32_t>(m_ids.InsertAt(i, id));
  }
  return static_cast<uint32_t>(m_ids.Add(id));
}

int32_t C_PrjStatResInfo::SetIndex(int32_t value) {
  if (value != m_index) m_changed = 1;
  return m_index = value;
}

void C_PrjStatResInfo::ResetEvents() {
  m_events.RemoveAllEvents();
  m_ids.RemoveAll();
}

I_PrjStatResInfoList* C_PrjStatResInfoList::Clone() {
  return CloneInto(new (std::nothrow) C_PrjStatResInfoList(GetListName(), m_srcFiles));
}

int32_t C_PrjStatResInfoList::CollectKeys(I_CUStringList* out) {
  if (!out) return 0;
  for (C_PrjStatResInfo* stat : m_entries) out->Add(stat->GetKey());
  return 1;
}

C_PrjStatResInfo* C_PrjStatResInfoList::FindByFile(const char* title) const {
  if (!title) return nullptr;
  for (C_PrjStatResInfo* stat : m_entries) {
    C_CUFilePath path(stat->GetKey());
    if (path.GetName().CompareNoCase(title) == 0) return stat;
  }
  return nullptr;
}

C_PrjStatResInfo* C_PrjStatResInfoList::FindByReplaceName(const char* text) const {
  if (!text) return nullptr;
  for (C_PrjStatResInfo* stat : m_entries) {
    if (platform::CompareNoCase(stat->GetReplaceName(), text) == 0) return stat;
  }
  return nullptr;
}

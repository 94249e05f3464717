#include "resources/melody/FlashFrequencyCheck.h"

void C_TimingStatList::SetEntries(std::vector<S_LFFC_TimingStat>* entries) {
  m_entries = entries;
  m_cursor = 0;
}

int32_t C_TimingStatList::GetCount() const {
  return m_entries ? static_cast<int32_t>(m_entries->size()) : 0;
}

void C_TimingStatList::ResetToHead() { m_cursor = 0; }

int32_t C_TimingStatList::ResetToTail() {
  int32_t count = GetCount();
  m_cursor = count > 0 ? count - 1 : 0;
  return count;
}

S_LFFC_TimingStat* C_TimingStatList::GetNext() {
  if (m_cursor < 0 || m_cursor >= GetCount()) return nullptr;
  return &(*m_entries)[static_cast<size_t>(m_cursor++)];
}

S_LFFC_TimingStat* C_TimingStatList::GetPrev() {
  if (m_cursor < 0 || m_cursor >= GetCount()) return nullptr;
  S_LFFC_TimingStat* entry = &(*m_entries)[static_cast<size_t>(m_cursor)];
  // Stepping back from the first entry goes to the end.
  m_cursor = m_cursor == 0 ? GetCount() : m_cursor - 1;
  return entry;
}

S_LFFC_TimingStat* C_TimingStatList::GetAt(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &(*m_entries)[static_cast<size_t>(index)];
}

int32_t C_FlashFrequencyCheck::CollectTriggers(I_ModuleStatInfoMgr*, const char*, const char*) {
  return 0;
}

int32_t C_FlashFrequencyCheck::ReadResourceTriggers(I_FlashFrequencyCheck*, const char*) {
  return 0;
}

int32_t C_FlashFrequencyCheck::AddTimeOffset(int32_t) { return 0; }

int32_t C_FlashFrequencyCheck::SetSampleTriggers(uint32_t, const int16_t*, uint32_t, uint32_t) {
  return 0;
}

int32_t C_FlashFrequencyCheck::SetActionTriggers(I_CUList<I_ActionEvent>*, uint32_t, uint32_t) {
  return 0;
}

int32_t C_FlashFrequencyCheck::Check() {
  // A caller that reports the message on failure shows why.
  m_message += "LED flash-frequency check is not available in this build.\n";
  return 0;
}

const uint16_t* C_FlashFrequencyCheck::CollectIds(const C_TriggerTable& table,
                                                  std::vector<uint16_t>* ids, int32_t* count) {
  ids->clear();
  for (const auto& entry : table) ids->push_back(entry.first);  // the map is ascending
  if (count) *count = static_cast<int32_t>(ids->size());
  return ids->empty() ? nullptr : ids->data();
}

const uint16_t* C_FlashFrequencyCheck::GetFpnTriggerIds(int32_t* count) {
  return CollectIds(m_fpnTriggers, &m_fpnIds, count);
}

const uint16_t* C_FlashFrequencyCheck::GetUsrTriggerIds(int32_t* count) {
  return CollectIds(m_usrTriggers, &m_usrIds, count);
}

I_TimingStatList* C_FlashFrequencyCheck::ViewOf(C_TriggerTable& table, uint16_t outputId,
                                                C_TimingStatList* view) {
  auto found = table.find(outputId);
  if (found == table.end()) return nullptr;
  view->SetEntries(&found->second);
  return view;
}

I_TimingStatList* C_FlashFrequencyCheck::GetFpnTriggerList(uint16_t outputId) {
  return ViewOf(m_fpnTriggers, outputId, &m_fpnView);
}

I_TimingStatList* C_FlashFrequencyCheck::GetUsrTriggerList(uint16_t outputId) {
  return ViewOf(m_usrTriggers, outputId, &m_usrView);
}

int32_t C_FlashFrequencyCheck::SaveCache() { return 0; }

int32_t C_FlashFrequencyCheck::LoadCache() { return 0; }

int32_t C_FlashFrequencyCheck::Clear() {
  m_totalLength = 0;
  m_sampleRate = 0;
  m_fpnTriggers.clear();
  m_usrTriggers.clear();
  // The views pointed into the tables just emptied.
  m_fpnView.SetEntries(nullptr);
  m_usrView.SetEntries(nullptr);
  return 1;
}

C_CUString* C_FlashFrequencyCheck::DescribeTime(C_CUString* out, int32_t) {
  if (out) out->Empty();
  return out;
}

// The instrument index information and its section "Instrument Index Info".
//
// The section stores the file names under "InstrumentFile1",
// "InstrumentFile2", ... and the indexes of the n-th file, ascending and in
// decimal, under "InstrumentFile<n>_Index1", "InstrumentFile<n>_Index2", ...
#include "project/InstrumentIndexInfo.h"

#include "common/CUMsgHandler.h"
#include "common/CUStringList.h"
#include "common/CUUtil.h"

#include <new>

namespace {

constexpr const char* kFilePrefix = "InstrumentFile";
constexpr const char* kIndexPrefixFormat = "InstrumentFile%d_Index";

}  // namespace

C_InstrumentIndexInfo::C_InstrumentIndexInfo() = default;

C_InstrumentIndexInfo::~C_InstrumentIndexInfo() = default;

void C_InstrumentIndexInfo::Destroy() { delete this; }

void C_InstrumentIndexInfo::Clear() {
  for (C_InstrumentInfo*& entry : m_table) entry = nullptr;
  m_entries.RemoveAll();
}

C_InstrumentIndexInfo::C_InstrumentInfo* C_InstrumentIndexInfo::FindEntry(
    const char* file) const {
  if (!file) return nullptr;
  for (int32_t i = 0; i < m_entries.GetCount(); ++i) {
    C_InstrumentInfo* entry = m_entries.GetAt(i);
    if (entry->m_fileName.CompareNoCase(file) == 0) return entry;
  }
  return nullptr;
}

C_InstrumentIndexInfo::C_InstrumentInfo* C_InstrumentIndexInfo::FindOrAddEntry(
    const char* file) {
  if (!file) return nullptr;
  if (C_InstrumentInfo* entry = FindEntry(file)) return entry;
  auto* entry = new (std::nothrow) C_InstrumentInfo(file);
  if (!entry) return nullptr;
  m_entries.Add(entry);
  return entry;
}

int C_InstrumentIndexInfo::AddFileIndexes(I_CUElementList<uint32_t>* indexes, const char* file,
                                          int32_t value) {
  C_InstrumentInfo* entry = FindOrAddEntry(file);
  if (!entry) return 0;
  entry->m_value = value;
  if (!indexes) return 1;
  for (int32_t i = 0; i < indexes->GetCount(); ++i) {
    uint32_t index = 0;
    if (indexes->GetAt(i, &index) && index < kIndexCount) m_table[index] = entry;
  }
  return 1;
}

int C_InstrumentIndexInfo::SetIndex(uint32_t index, const char* file, int32_t value) {
  if (index >= kIndexCount) return 0;
  C_InstrumentInfo* entry = FindOrAddEntry(file);
  if (!entry) return 0;
  entry->m_value = value;
  m_table[index] = entry;
  return 1;
}

int C_InstrumentIndexInfo::SetValue(const char* file, int32_t value) {
  C_InstrumentInfo* entry = FindEntry(file);
  if (!entry) return 0;
  entry->m_value = value;
  return 1;
}

int C_InstrumentIndexInfo::GetIndexes(const char* file, I_CUElementList<uint32_t>* indexes,
                                      int32_t* value) {
  C_InstrumentInfo* entry = FindEntry(file);
  if (!entry) return 0;
  if (indexes) {
    for (uint32_t index = 0; index < kIndexCount; ++index) {
      if (m_table[index] == entry) indexes->Add(index);
    }
  }
  if (value) *value = entry->m_value;
  return 1;
}

const char* C_InstrumentIndexInfo::GetFileAt(uint32_t index, int32_t* value) {
  if (index >= kIndexCount || !m_table[index]) return nullptr;
  if (value) *value = m_table[index]->m_value;
  return m_table[index]->m_fileName.c_str();
}

int C_InstrumentIndexInfo::IsIndexUsed(uint32_t index) {
  return index < kIndexCount && m_table[index] ? 1 : 0;
}

int C_InstrumentIndexInfo::Save(I_CUIniFile* ini) {
  if (!ini) return 0;
  const char* section = m_section.c_str();
  C_CUStringList files;
  C_CUString prefix, text;
  for (int32_t n = 1; n <= m_entries.GetCount(); ++n) {
    const C_InstrumentInfo* entry = m_entries.GetAt(n - 1);
    files.Add(entry->m_fileName.c_str());
    C_CUStringList indexes;
    for (uint32_t index = 0; index < kIndexCount; ++index) {
      if (m_table[index] != entry) continue;
      text.Format("%d", static_cast<int>(index));
      indexes.Add(text.c_str());
    }
    // An entry without indexes writes an empty list, which removes its old
    // index keys.
    prefix.Format(kIndexPrefixFormat, static_cast<int>(n));
    if (!ini->SetStringList(section, prefix.c_str(), &indexes, 1, 0, 1)) return 0;
  }
  return ini->SetStringList(section, kFilePrefix, &files, 1, 0, 1) ? 1 : 0;
}

int C_InstrumentIndexInfo::Load(I_CUIniFile* ini) {
  Clear();
  if (!ini) return 0;
  const char* section = m_section.c_str();
  I_CUStringList* list = ini->GetStringList(section, kFilePrefix, CHECK_NONE, REPORT_MSGBOX);
  // No file list: the object stays empty and the load tells so.
  if (!list) return 0;
  // The ini object reuses its list for the next read: copy it first.
  const C_CUStringList files(list);
  C_CUString prefix;
  for (int32_t n = 1; n <= files.GetCount(); ++n) {
    // Every listed name is an entry, an empty one too: the entries keep the
    // numbers of their index keys, and saving writes the list back as read.
    const char* file = files.GetAt(n - 1);
    auto* entry = new (std::nothrow) C_InstrumentInfo(file ? file : "");
    if (!entry) continue;
    m_entries.Add(entry);
    prefix.Format(kIndexPrefixFormat, static_cast<int>(n));
    I_CUStringList* indexes = ini->GetStringList(section, prefix.c_str(), CHECK_NONE,
                                                 REPORT_MSGBOX);
    for (int32_t i = 0; indexes && i < indexes->GetCount(); ++i) {
      // Strictly decimal: a sign, blanks or other characters make the text
      // no index at all (never index 0).
      uint32_t index = 0;
      if (ParseDecimal(indexes->GetAt(i), &index) && index < kIndexCount) m_table[index] = entry;
    }
  }
  return 1;
}

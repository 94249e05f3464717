/*
 * Finds, adds and removes audio-equation statistics by name, replace name, or key and name
 * together. The searches walk the entries in list order, ignore case and give the first match.
 * Adding and removing both go through the key and name search, so they agree on which entry a pair
 * means.
 */
#include "project/PrjStatAudioEquInfo.h"

#include "platform/Path.h"

C_PrjStatAudioEquInfo::C_PrjStatAudioEquInfo(const C_PrjStatAudioEquInfo& other)
    : C_PrjStatInfoBase(other),
      m_key(other.m_key),
      m_replaceName(other.m_replaceName),
      m_name(other.m_name) {}

I_PrjStatAudioEquInfoList* C_PrjStatAudioEquInfoList::Clone() {
  return CloneInto(new (std::nothrow) C_PrjStatAudioEquInfoList(GetListName(), m_srcFiles));
}

C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindByName(const char* name) const {
  if (!name) return nullptr;
  for (C_PrjStatAudioEquInfo* stat : m_entries) {
    if (platform::CompareNoCase(stat->GetName(), name) == 0) return stat;
  }
  return nullptr;
}

// An empty text is searched like any other and finds the first statistic whose replace name is
// empty.
C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindByReplaceName(const char* text) const {
  if (!text) return nullptr;
  for (C_PrjStatAudioEquInfo* stat : m_entries) {
    if (platform::CompareNoCase(stat->GetReplaceName(), text) == 0) return stat;
  }
  return nullptr;
}

// The shared search for a key and name pair. Since case is ignored, "A+B" and "a+b" under one name
// are the same statistic.
int32_t C_PrjStatAudioEquInfoList::IndexOfKeyAndName(const char* key, const char* name) const {
  if (!key || !name) return -1;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    C_PrjStatAudioEquInfo* stat = m_entries[i];
    if (platform::CompareNoCase(stat->GetName(), name) == 0 &&
        platform::CompareNoCase(stat->GetKey(), key) == 0) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindByKeyAndName(const char* key,
                                                                   const char* name) const {
  int32_t index = IndexOfKeyAndName(key, name);
  return index < 0 ? nullptr : m_entries[static_cast<size_t>(index)];
}

C_PrjStatAudioEquInfo* C_PrjStatAudioEquInfoList::FindOrAddWithName(const char* key,
                                                                    const char* name,
                                                                    const char* file,
                                                                    uint32_t line) {
  if (!key) return nullptr;
  if (!name) name = "";
  // Key and name together identify the statistic: a key may stand under
  // several names, and each call for one of them must find its own.
  C_PrjStatAudioEquInfo* stat = FindByKeyAndName(key, name);
  if (!stat) {
    stat = new (std::nothrow) C_PrjStatAudioEquInfo(key, m_srcFiles);
    if (!stat) return nullptr;
    // The name must be set before Insert, which places the statistic by it.
    stat->SetName(name);
    if (!Insert(stat)) {
      // The list has not taken the statistic over, so it is still owned here.
      delete stat;
      return nullptr;
    }
  }
  // Reached for a found statistic as well as a new one, so each call with a file records its use.
  if (file) stat->AddSourceRef(file, line);
  return stat;
}

int32_t C_PrjStatAudioEquInfoList::RemoveByKeyAndName(const char* key, const char* name) {
  int32_t index = IndexOfKeyAndName(key, name);
  if (index < 0) return 0;
  // The source references have to go before the statistic is destroyed; if that fails, it stays in
  // the list and the answer is 0.
  if (!m_entries[static_cast<size_t>(index)]->RemoveAllSourceRefs()) return 0;
  DestroyAt(index);
  return 1;
}

#include "project/PrjStatResInfo.h"

#include "platform/Path.h"

#include <cstring>
#include <iterator>
#include <utility>

C_PrjStatResInfo::C_PrjStatResInfo(const C_PrjStatResInfo& other)
    : C_PrjStatInfoBase(other),
      m_key(other.m_key),
      m_resType(other.m_resType),
      m_index(other.m_index),
      m_sourceText(other.m_sourceText) {
  if (other.m_extras) {
    m_extras = std::make_unique<S_Extras>();
    if (other.m_extras->events) m_extras->events = std::make_unique<C_ActionEventMgr>(*other.m_extras->events);
    m_extras->ids.AddList(&other.m_extras->ids);
  }
}

C_PrjStatResInfo::S_Extras& C_PrjStatResInfo::Extras() {
  if (!m_extras) m_extras = std::make_unique<S_Extras>();
  return *m_extras;
}

C_ActionEventMgr& C_PrjStatResInfo::S_Extras::Events() {
  if (!events) events = std::make_unique<C_ActionEventMgr>();
  return *events;
}

C_FlashFrequencyCheck& C_PrjStatResInfo::S_Extras::FlashCheck() {
  if (!flashCheck) flashCheck = std::make_unique<C_FlashFrequencyCheck>();
  return *flashCheck;
}

uint32_t C_PrjStatResInfo::AddID(uint32_t id) {
  IdList& ids = Extras().ids;
  for (int32_t i = 0; i < ids.GetCount(); ++i) {
    uint32_t value = ids.ValueAt(i);
    if (value == id) return id;
    if (value > id) return static_cast<uint32_t>(ids.InsertAt(i, id));
  }
  return static_cast<uint32_t>(ids.Add(id));
}

int32_t C_PrjStatResInfo::SetIndex(int32_t value) {
  if (value != m_index) {
    m_changed = 1;
    if (m_listChanges) ++*m_listChanges;
  }
  return m_index = value;
}

void C_PrjStatResInfo::ResetEvents() {
  if (!m_extras) return;
  if (m_extras->events) m_extras->events->RemoveAllEvents();
  m_extras->ids.RemoveAll();
}

I_PrjStatResInfoList* C_PrjStatResInfoList::Clone() {
  return CloneInto(new (std::nothrow) C_PrjStatResInfoList(GetListName(), m_srcFiles));
}

int32_t C_PrjStatResInfoList::CollectKeys(I_CUStringList* out) {
  if (!out) return 0;
  for (C_PrjStatResInfo* stat : m_entries) out->Add(stat->GetKey());
  return 1;
}

// A statistic that the base makes comes in through Insert, which indexes it.
I_PrjStatResInfo* C_PrjStatResInfoList::FindOrAdd(const char* key, const char* file, uint32_t line) {
  return Base::FindOrAdd(key, file, line);
}

// Remove and RemoveSourceRef do what the base's do, with the statistic
// taken out of the index by title before it is destroyed.
int32_t C_PrjStatResInfoList::Remove(const char* key) {
  const int32_t index = IndexOfKey(key);
  if (index < 0) return 0;
  if (!m_entries[static_cast<size_t>(index)]->RemoveAllSourceRefs()) return 0;
  DestroyIndexed(index);
  return 1;
}

int32_t C_PrjStatResInfoList::RemoveSourceRef(const char* key, const char* file, uint32_t line) {
  if (!key || !file) return 0;
  const int32_t index = IndexOfKey(key);
  if (index < 0) return 0;
  C_PrjStatResInfo* stat = m_entries[static_cast<size_t>(index)];
  if (!stat->RemoveSourceRef(file, line)) return 0;
  if (!stat->HasSourceRefs()) DestroyIndexed(index);
  return 1;
}

void C_PrjStatResInfoList::DestroyIndexed(int32_t index) {
  C_PrjStatResInfo* stat = m_entries[static_cast<size_t>(index)];
  // The title is a view of the key: the statistic leaves the index first.
  UnindexStat(TitleOf(stat->FindKeyText()), stat);
  DestroyAt(index);
}

int32_t C_PrjStatResInfoList::Insert(C_PrjStatResInfo* stat) {
  int32_t inserted = Base::Insert(stat);
  if (inserted) IndexStat(stat);
  return inserted;
}

int32_t C_PrjStatResInfoList::InsertBetween(C_PrjStatResInfo* stat, int32_t low, int32_t high) {
  int32_t inserted = Base::InsertBetween(stat, low, high);
  if (inserted) IndexStat(stat);
  return inserted;
}

int32_t C_PrjStatResInfoList::RemoveUnreferenced() {
  // The statistics that will go leave the index before they are destroyed.
  for (C_PrjStatResInfo* stat : m_entries) {
    if (!stat->HasSourceRefs()) UnindexStat(TitleOf(stat->FindKeyText()), stat);
  }
  return Base::RemoveUnreferenced();
}

uint32_t C_PrjStatResInfoList::Add(C_PrjStatResInfo* stat) {
  uint32_t id = Base::Add(stat);
  if (id) IndexStat(stat);
  return id;
}

int C_PrjStatResInfoList::InsertAt(int32_t index, C_PrjStatResInfo* stat) {
  int inserted = Base::InsertAt(index, stat);
  if (inserted) IndexStat(stat);
  return inserted;
}

C_PrjStatResInfo* C_PrjStatResInfoList::RemoveAt(int32_t index) {
  C_PrjStatResInfo* stat = Base::RemoveAt(index);
  if (stat) {
    UnindexStat(TitleOf(stat->FindKeyText()), stat);
    stat->m_titleIndexed = false;
    stat->m_listChanges = nullptr;
  }
  return stat;
}

void C_PrjStatResInfoList::RemoveAll() {
  Base::RemoveAll();
  m_byTitle.clear();
  m_emptyTitles = 0;
}

std::string C_PrjStatResInfoList::FoldTitle(std::string_view title) {
  std::string folded(title);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string_view C_PrjStatResInfoList::TitleOf(const char* key) {
  // The name part that C_CUFilePath gives, taken in place: every statistic
  // that comes or goes asks.
  if (!key) return {};
  const std::string_view name(FilePathFileName(key));
  return name.substr(0, name.size() - std::strlen(platform::PathExtensionOf(name.data())));
}

void C_PrjStatResInfoList::IndexStat(C_PrjStatResInfo* stat) {
  if (!stat) return;
  // The base's insertions reach each other virtually (FindOrAdd through
  // Insert, Insert through InsertBetween): a statistic that this list has
  // indexed already is noted once.
  if (stat->m_titleIndexed && stat->m_listChanges == &m_changes) return;
  stat->m_listChanges = &m_changes;
  if (stat->m_titleIndexed) return;
  stat->m_titleIndexed = true;
  const std::string_view title = TitleOf(stat->FindKeyText());
  auto bucket = m_byTitle.find(title);
  if (bucket == m_byTitle.end()) {
    // A title the index does not hold: the empty entries go first when
    // they outnumber the statistics (the resource information removes
    // every statistic before it makes them again, so an entry that is
    // empty while statistics are removed is not yet one that stays so).
    if (m_emptyTitles > kMaxEmptyTitles && m_emptyTitles > static_cast<size_t>(GetCount())) {
      for (auto it = m_byTitle.begin(); it != m_byTitle.end();)
        it = it->second.first ? std::next(it) : m_byTitle.erase(it);
      m_emptyTitles = 0;
    }
    bucket = m_byTitle.emplace(FoldTitle(title), S_TitleStats{}).first;
  } else if (!bucket->second.first) {
    --m_emptyTitles;
  }
  S_TitleStats& stats = bucket->second;
  if (!stats.first) {
    stats.first = stat;
    return;
  }
  if (stats.first == stat) return;
  for (const C_PrjStatResInfo* known : stats.more) {
    if (known == stat) return;
  }
  stats.more.push_back(stat);
}

void C_PrjStatResInfoList::UnindexStat(std::string_view title, const C_PrjStatResInfo* stat) {
  auto bucket = m_byTitle.find(title);
  if (bucket == m_byTitle.end()) return;
  S_TitleStats& stats = bucket->second;
  if (stats.first == stat) {
    if (stats.more.empty()) {
      // The title's entry stays, empty, for the statistic that comes back
      // under it (the resource information removes every statistic and
      // makes it again); IndexStat clears the empty ones out.
      stats.first = nullptr;
      ++m_emptyTitles;
      return;
    }
    stats.first = stats.more.front();
    stats.more.erase(stats.more.begin());
    return;
  }
  for (auto it = stats.more.begin(); it != stats.more.end(); ++it) {
    if (*it == stat) {
      stats.more.erase(it);
      break;
    }
  }
}

int32_t C_PrjStatResInfoList::PositionOf(const C_PrjStatResInfo* stat) const {
  // The list is kept in key order, so the statistic is normally among the
  // entries of an equal key at the lower bound; entries appended out of
  // order are still found by the walk over the whole list.
  const char* key = stat->SortKeyText();
  for (int32_t i = LowerBoundBySortKey(key);
       i < GetCount() && platform::CompareNoCase(m_entries[static_cast<size_t>(i)]->SortKeyText(), key) == 0;
       ++i) {
    if (m_entries[static_cast<size_t>(i)] == stat) return i;
  }
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i] == stat) return static_cast<int32_t>(i);
  }
  return -1;
}

C_PrjStatResInfo* C_PrjStatResInfoList::FindByFile(const char* title) const {
  if (!title) return nullptr;
  // The index's keys are folded as FoldTitle folds (ASCII letters only),
  // as the look-up's comparison does: the title needs no folded copy.
  auto bucket = m_byTitle.find(std::string_view(title));
  if (bucket == m_byTitle.end()) return nullptr;
  const S_TitleStats& stats = bucket->second;
  if (stats.more.empty()) return stats.first;
  // Several files of the same title: the first in list order, as a walk
  // over the list would find it.
  C_PrjStatResInfo* first = nullptr;
  int32_t firstPos = -1;
  auto consider = [&](C_PrjStatResInfo* stat) {
    int32_t pos = PositionOf(stat);
    if (pos >= 0 && (firstPos < 0 || pos < firstPos)) {
      first = stat;
      firstPos = pos;
    }
  };
  consider(stats.first);
  for (C_PrjStatResInfo* stat : stats.more) consider(stat);
  return first;
}

C_PrjStatResInfo* C_PrjStatResInfoList::FindByReplaceName(const char* text) const {
  if (!text) return nullptr;
  for (C_PrjStatResInfo* stat : m_entries) {
    if (platform::CompareNoCase(stat->GetReplaceName(), text) == 0) return stat;
  }
  return nullptr;
}

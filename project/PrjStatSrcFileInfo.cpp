#include "project/PrjStatSrcFileInfo.h"

#include "common/SrcFileLineList.h"
#include "platform/Path.h"

#include <new>
#include <type_traits>

namespace {

// Whether a kind's find key stays as it was made: an equation's key can be
// set anew after the equation was listed.
template <typename P>
constexpr bool kFixedFindKey = !std::is_same_v<P, I_PrjStatAudioEquInfo>;

// Index of the first statistic whose find key is not smaller than the key
// (the list is in key order), by the lists' shared placement rule.
template <typename P>
int32_t LowerBoundByFindKey(const C_PrjStatElementList<P*>& list, const char* key) {
  return PrjStatInsertIndex(key, list.GetCount(),
                            [&list](int32_t i) { return list.ValueAt(i)->GetFindKey(); });
}

// The statistic's index among the statistics of an equal find key from
// `from` on, or -1.
template <typename P>
int32_t IndexAmongEqualKeys(const C_PrjStatElementList<P*>& list, P* stat, int32_t from) {
  const char* key = stat->GetFindKey();
  for (int32_t i = from; i < list.GetCount() && platform::CompareNoCase(list.ValueAt(i)->GetFindKey(), key) == 0;
       ++i) {
    if (list.ValueAt(i) == stat) return i;
  }
  return -1;
}

// Inserts the statistic before the first one whose find key is not
// smaller, unless it is listed already. A kind whose find key stays as it
// was made is listed, if at all, among the statistics of its key there;
// an equation is looked for in the whole list.
//
// The statistic at either end of the list is known without a search: the
// search would find the first one at the lower bound of its key, index 0;
// and in a list that this placement alone made (so in key order, each
// statistic once) the last one stands among the statistics of its key.
// A source line adds its references one after another, and the
// statistics of a resource made again leave in key order, so the
// statistic asked for is mostly at one of the ends.
template <typename P>
int32_t IndexAtAnEnd(const C_PrjStatElementList<P*>& list, P* stat) {
  const int32_t count = list.GetCount();
  if (count == 0) return -1;
  if (list.ValueAt(0) == stat) return 0;
  if (list.PlacedInOrderOnly() && list.ValueAt(count - 1) == stat) return count - 1;
  return -1;
}

// The lower bound of the key in a list in key order, where the placement
// rule gives it too. A resource's statistics are made again one after
// another in key order, each taken out of its source files' lists and put
// back at the same place: the place last used, or the one after it, is
// tried with two comparisons before the halving.
template <typename P>
int32_t LowerBoundInOrder(const C_PrjStatElementList<P*>& list, const char* key) {
  const int32_t count = list.GetCount();
  for (int32_t guess : {list.LastPlace(), list.LastPlace() + 1}) {
    if (guess > count) break;
    if ((guess == 0 || platform::CompareNoCase(list.ValueAt(guess - 1)->GetFindKey(), key) < 0) &&
        (guess == count || platform::CompareNoCase(list.ValueAt(guess)->GetFindKey(), key) >= 0)) {
      return guess;
    }
  }
  return LowerBoundByFindKey(list, key);
}

template <typename P>
int InsertByFindKey(C_PrjStatElementList<P*>& list, P* stat) {
  if (!stat) return 0;
  if (!kFixedFindKey<P> && list.IndexOf(stat) >= 0) return 1;
  if (kFixedFindKey<P> && IndexAtAnEnd(list, stat) >= 0) return 1;
  const bool inOrder = kFixedFindKey<P> && list.PlacedInOrderOnly();
  const int32_t at = inOrder ? LowerBoundInOrder(list, stat->GetFindKey())
                             : LowerBoundByFindKey(list, stat->GetFindKey());
  if (kFixedFindKey<P> && IndexAmongEqualKeys(list, stat, at) >= 0) return 1;
  list.NoteLastPlace(at);
  return list.PlaceInOrder(at, stat);
}

template <typename P>
void RemoveFromList(C_PrjStatElementList<P*>& list, P* stat) {
  if (!stat) return;
  int32_t index = -1;
  if (kFixedFindKey<P>) {
    index = IndexAtAnEnd(list, stat);
    // In key order each statistic is listed once: where it stands is the
    // answer.
    if (index < 0 && list.PlacedInOrderOnly()) {
      for (int32_t guess : {list.LastPlace(), list.LastPlace() + 1}) {
        if (guess < list.GetCount() && list.ValueAt(guess) == stat) {
          index = guess;
          break;
        }
      }
    }
    if (index < 0) index = IndexAmongEqualKeys(list, stat, LowerBoundByFindKey(list, stat->GetFindKey()));
  }
  if (index < 0) index = list.IndexOf(stat);
  if (index < 0) return;
  list.NoteLastPlace(index);
  list.RemoveAt(index);
}

// The source references of a label call or section, through its main part.
template <typename P>
C_SrcFileLineList* SourceRefsOfMainPart(P* stat) {
  void* mainPart = nullptr;
  if (!stat->QueryInterface(kPrjStatMainPartId, &mainPart) || !mainPart) return nullptr;
  auto* ex = static_cast<I_PrjStatResUIDInfoEx*>(static_cast<I_PrjStatResUIDInfo*>(mainPart));
  return ex->GetSourceRefs();
}

template <typename P, typename RefsOf>
void StripFile(C_PrjStatElementList<P*>& list, const char* fileName, RefsOf refsOf) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (C_SrcFileLineList* refs = refsOf(list.ValueAt(i))) refs->RemoveFile(fileName);
  }
}

}  // namespace

int C_PrjStatSrcFileInfo::AddStat(I_PrjStatResInfo* stat) { return InsertByFindKey(m_resInfos, stat); }
int C_PrjStatSrcFileInfo::AddStat(I_PrjStatAudioEquInfo* stat) {
  return InsertByFindKey(m_audioEquInfos, stat);
}
int C_PrjStatSrcFileInfo::AddStat(I_PrjStatLabelCallInfo* stat) {
  return InsertByFindKey(m_labelCalls, stat);
}
int C_PrjStatSrcFileInfo::AddStat(I_PrjStatSectionInfo* stat) {
  return InsertByFindKey(m_sections, stat);
}
int C_PrjStatSrcFileInfo::AddStat(I_PrjStatRamAllocateInfo* stat) {
  return InsertByFindKey(m_ramAllocations, stat);
}

void C_PrjStatSrcFileInfo::RemoveStat(I_PrjStatResInfo* stat) { RemoveFromList(m_resInfos, stat); }
void C_PrjStatSrcFileInfo::RemoveStat(I_PrjStatAudioEquInfo* stat) {
  RemoveFromList(m_audioEquInfos, stat);
}
void C_PrjStatSrcFileInfo::RemoveStat(I_PrjStatLabelCallInfo* stat) {
  RemoveFromList(m_labelCalls, stat);
}
void C_PrjStatSrcFileInfo::RemoveStat(I_PrjStatSectionInfo* stat) {
  RemoveFromList(m_sections, stat);
}
void C_PrjStatSrcFileInfo::RemoveStat(I_PrjStatRamAllocateInfo* stat) {
  RemoveFromList(m_ramAllocations, stat);
}

uint32_t C_PrjStatSrcFileInfoList::Add(C_PrjStatSrcFileInfo* info) {
  m_lastFound = nullptr;
  uint32_t id = Base::Add(info);
  if (id) m_byName[std::string_view(info->GetFileName())].push_back(info);
  return id;
}

int C_PrjStatSrcFileInfoList::InsertAt(int32_t index, C_PrjStatSrcFileInfo* info) {
  m_lastFound = nullptr;
  int inserted = Base::InsertAt(index, info);
  if (inserted) m_byName[std::string_view(info->GetFileName())].push_back(info);
  return inserted;
}

C_PrjStatSrcFileInfo* C_PrjStatSrcFileInfoList::RemoveAt(int32_t index) {
  m_lastFound = nullptr;
  C_PrjStatSrcFileInfo* info = Base::RemoveAt(index);
  if (info) Unindex(info);
  return info;
}

void C_PrjStatSrcFileInfoList::RemoveAll() {
  m_lastFound = nullptr;
  Base::RemoveAll();
  m_byName.clear();
}

void C_PrjStatSrcFileInfoList::Unindex(C_PrjStatSrcFileInfo* info) {
  auto bucket = m_byName.find(std::string_view(info->GetFileName()));
  if (bucket == m_byName.end()) return;
  std::vector<C_PrjStatSrcFileInfo*>& infos = bucket->second;
  for (auto it = infos.begin(); it != infos.end(); ++it) {
    if (*it == info) {
      infos.erase(it);
      break;
    }
  }
  if (infos.empty()) {
    m_byName.erase(bucket);
  } else if (bucket->first.data() == info->GetFileName()) {
    // The key viewed the name of the statistic that went: view another's.
    std::vector<C_PrjStatSrcFileInfo*> rest = std::move(infos);
    m_byName.erase(bucket);
    m_byName.emplace(std::string_view(rest.front()->GetFileName()), std::move(rest));
  }
}

int32_t C_PrjStatSrcFileInfoList::IndexOfInfo(const C_PrjStatSrcFileInfo* info) const {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i] == info) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t C_PrjStatSrcFileInfoList::IndexOfFile(const char* fileName) const {
  if (!fileName) return -1;
  auto bucket = m_byName.find(std::string_view(fileName));
  if (bucket == m_byName.end()) return -1;
  // Of several statistics of the name, the first in list order.
  int32_t first = -1;
  for (const C_PrjStatSrcFileInfo* info : bucket->second) {
    int32_t index = IndexOfInfo(info);
    if (index >= 0 && (first < 0 || index < first)) first = index;
  }
  return first;
}

C_PrjStatSrcFileInfo* C_PrjStatSrcFileInfoList::FindByFileName(const char* fileName) const {
  if (!fileName) return nullptr;
  const std::string_view name(fileName);
  if (m_lastFound && platform::NoCaseEqual()(name, m_lastFoundName)) return m_lastFound;
  auto bucket = m_byName.find(name);
  if (bucket == m_byName.end()) return nullptr;
  if (bucket->second.size() == 1) {
    m_lastFound = bucket->second.front();
    m_lastFoundName = bucket->first;
    return m_lastFound;
  }
  int32_t index = IndexOfFile(fileName);
  return index < 0 ? nullptr : m_entries[static_cast<size_t>(index)];
}

template <typename P>
int C_PrjStatSrcFileInfoList::AddStat(const char* file, P* stat) {
  if (!file || !stat) return 0;
  C_PrjStatSrcFileInfo* info = FindByFileName(file);
  if (!info) {
    info = new (std::nothrow) C_PrjStatSrcFileInfo(file);
    if (!info) return 0;
    Add(info);
  }
  return info->AddStat(stat);
}

template <typename P>
int C_PrjStatSrcFileInfoList::DetachStat(const char* file, P* stat) {
  C_PrjStatSrcFileInfo* info = FindByFileName(file);
  if (!info) return 1;
  info->RemoveStat(stat);
  if (info->HasNoSounds()) delete RemoveAt(IndexOfInfo(info));
  return 1;
}

int C_PrjStatSrcFileInfoList::RemoveFile(const char* fileName) {
  int32_t index = IndexOfFile(fileName);
  if (index < 0) return 1;
  C_PrjStatSrcFileInfo* info = m_entries[static_cast<size_t>(index)];
  auto ownRefs = [](auto* stat) { return stat->GetSourceRefs(); };
  auto mainPartRefs = [](auto* stat) { return SourceRefsOfMainPart(stat); };
  StripFile(*static_cast<C_PrjStatElementList<I_PrjStatResInfo*>*>(info->GetResInfoList()),
            fileName, ownRefs);
  StripFile(*static_cast<C_PrjStatElementList<I_PrjStatAudioEquInfo*>*>(
                info->GetAudioEquInfoList()),
            fileName, ownRefs);
  StripFile(*info->GetLabelCallInfoList(), fileName, mainPartRefs);
  StripFile(*info->GetSectionInfoList(), fileName, mainPartRefs);
  delete RemoveAt(index);
  return 1;
}

template int C_PrjStatSrcFileInfoList::AddStat(const char*, I_PrjStatResInfo*);
template int C_PrjStatSrcFileInfoList::AddStat(const char*, I_PrjStatAudioEquInfo*);
template int C_PrjStatSrcFileInfoList::AddStat(const char*, I_PrjStatLabelCallInfo*);
template int C_PrjStatSrcFileInfoList::AddStat(const char*, I_PrjStatSectionInfo*);
template int C_PrjStatSrcFileInfoList::AddStat(const char*, I_PrjStatRamAllocateInfo*);
template int C_PrjStatSrcFileInfoList::DetachStat(const char*, I_PrjStatResInfo*);
template int C_PrjStatSrcFileInfoList::DetachStat(const char*, I_PrjStatAudioEquInfo*);
template int C_PrjStatSrcFileInfoList::DetachStat(const char*, I_PrjStatLabelCallInfo*);
template int C_PrjStatSrcFileInfoList::DetachStat(const char*, I_PrjStatSectionInfo*);
template int C_PrjStatSrcFileInfoList::DetachStat(const char*, I_PrjStatRamAllocateInfo*);

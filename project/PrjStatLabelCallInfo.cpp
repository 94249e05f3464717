#include "project/PrjStatLabelCallInfo.h"

#include "platform/Path.h"

C_PrjStatLabelCallInfo::C_PrjStatLabelCallInfo(const char* name,
                                               C_PrjStatSrcFileInfoList* srcFiles,
                                               int32_t callKind)
    : C_PrjStatInfoBase(srcFiles), m_name(name) {
  m_tableIndexLabel.Format("_$$_TableIndex_$$_%s", m_name.GetText());
  ApplyCallKind(callKind);
}

C_PrjStatLabelCallInfo::C_PrjStatLabelCallInfo(const C_PrjStatLabelCallInfo& other)
    : C_PrjStatInfoBase(other),
      m_name(other.m_name),
      m_tableIndexLabel(other.m_tableIndexLabel),
      m_flag(other.m_flag),
      m_callGroup(other.m_callGroup) {}

void C_PrjStatLabelCallInfo::ApplyCallKind(int32_t callKind) {
  if (callKind == 0) {
    m_flag = 1;
    return;
  }
  int32_t group = GroupOfKind(callKind);
  if (group > 0) m_callGroup = group;
}

int32_t C_PrjStatLabelCallInfo::GroupOfKind(int32_t callKind) {
  switch (callKind) {
    case 0: return 0;
    case 1:
    case 3: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return -1;
  }
}

I_PrjStatLabelCallInfoList* C_PrjStatLabelCallInfoList::Clone() {
  return CloneInto(new (std::nothrow) C_PrjStatLabelCallInfoList(GetListName(), m_srcFiles));
}

int32_t C_PrjStatLabelCallInfoList::InsertByGroups(C_PrjStatLabelCallInfo* stat,
                                                   int32_t callKind) {
  const int32_t group = C_PrjStatLabelCallInfo::GroupOfKind(callKind);
  const int32_t count = GetCount();
  if (group < 0) return Add(stat) != 0;
  // The run of the group: the list is walked expecting the groups 0, 1, 2
  // and 3 in turn; each item of another group than the expected one starts
  // the next expected group's run there, until the expected group is the
  // statistic's own, whose run ends at the next such item.
  int32_t expected = 0;
  int32_t start = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (m_entries[static_cast<size_t>(i)]->GetCallGroup() == expected) continue;
    if (expected == group) {
      // By name inside the run, never before its first item; an empty
      // run (the first item is of a later group) puts it in front.
      return i > start ? InsertBetween(stat, start, i) : InsertAt(0, stat);
    }
    start = i;
    if (expected < 3) ++expected;
  }
  return Add(stat) != 0;
}

C_PrjStatLabelCallInfo* C_PrjStatLabelCallInfoList::AddCall(const char* name, int32_t callKind,
                                                            const char* file, uint32_t line) {
  if (!name) return nullptr;
  int32_t index = IndexOfKey(name);
  C_PrjStatLabelCallInfo* stat = nullptr;
  if (index < 0) {
    stat = new (std::nothrow) C_PrjStatLabelCallInfo(name, m_srcFiles, callKind);
    if (!stat) return nullptr;
    if (!InsertByGroups(stat, callKind)) {
      delete stat;
      return nullptr;
    }
  } else {
    stat = m_entries[static_cast<size_t>(index)];
    int32_t group = stat->GetCallGroup();
    if (callKind == 0) {
      stat->ApplyCallKind(0);
    } else if (group == 0 || (group == 3 && callKind != 4)) {
      RemoveAt(index);
      stat->ApplyCallKind(callKind);
      if (!InsertByGroups(stat, callKind)) {
        // The list refused the statistic it held a moment ago; it cannot
        // stay unowned, nor stay registered with its source files.
        stat->RemoveAllSourceRefs();
        delete stat;
        return nullptr;
      }
    }
  }
  if (file) stat->AddSourceRef(file, line);
  return stat;
}

// Label-call statistics: one called label with how it is called, and the
// list that keeps them ordered by call group (0 to 3), by name inside a
// group.
//
// Call kinds as recorded: 0 sets the flag (the group is left as it is);
// 1 and 3 give group 1, 2 group 2, 4 group 3; other kinds change nothing.
// What the kinds and the flag mean is the callers' business.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/PrjStat.h"
#include "project/PrjStatTemplates.h"

#include <cstdint>

class C_PrjStatLabelCallInfo final
    : public C_PrjStatInfoBase<I_PrjStatLabelCallInfo, kPrjStatLabelCallInfoId,
                               I_PrjStatResUIDInfoEx> {
 public:
  // The list is ordered by groups first, so a name is found by walking it.
  static constexpr bool kFindBySortKey = false;

  // Group 0 and flag 0, then the kind applied.
  C_PrjStatLabelCallInfo(const char* name, C_PrjStatSrcFileInfoList* srcFiles,
                         int32_t callKind = 1);
  // The copy of a list's Clone: besides the shared fields, the name, table
  // index label, flag and call group.
  C_PrjStatLabelCallInfo(const C_PrjStatLabelCallInfo& other);
  ~C_PrjStatLabelCallInfo() = default;

  const char* SortKeyText() const { return m_name.GetText(); }
  const char* FindKeyText() const { return m_name.GetText(); }

  const char* GetName() override { return m_name.GetText(); }
  const char* GetFindKey() override { return m_name.GetText(); }
  const char* GetTableIndexLabel() override { return m_tableIndexLabel.GetText(); }
  int32_t GetCallGroup() override { return m_callGroup; }
  int32_t GetFlag() override { return m_flag; }

  // Records a call kind on the fields, as the table above says.
  void ApplyCallKind(int32_t callKind);
  // The group a call kind places a statistic in: 0 to 3, or -1 for the
  // kinds that are appended (5 and above, and below 0).
  static int32_t GroupOfKind(int32_t callKind);

 private:
  C_CUString m_name;
  C_CUString m_tableIndexLabel;
  int32_t m_flag = 0;
  int32_t m_callGroup = 0;
};

class C_PrjStatLabelCallInfoList final
    : public C_PrjStatInfoListBase<I_PrjStatLabelCallInfoList, C_PrjStatLabelCallInfo,
                                   I_PrjStatLabelCallInfo> {
 public:
  // name: "Label Call Info".
  C_PrjStatLabelCallInfoList(const char* name, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoListBase(name, srcFiles) {}

  I_PrjStatLabelCallInfoList* Clone() override;

  // Records a call of the label: a new statistic is made with the kind and
  // inserted by groups; an existing one in group 0, or in group 3 called
  // with a kind other than 4, is taken out, given the kind and inserted by
  // groups again; kind 0 only sets the flag of an existing one. With a
  // non-null file the reference is added. Null for a null name or when the
  // statistic cannot be made.
  C_PrjStatLabelCallInfo* AddCall(const char* name, int32_t callKind, const char* file,
                                  uint32_t line);

 private:
  // Inserts after every statistic of a lower group and before the first
  // of a higher group, by name inside the group (before equal names); kinds
  // without a group append. Gives a new id; 1 or 0.
  int32_t InsertByGroups(C_PrjStatLabelCallInfo* stat, int32_t callKind);
};

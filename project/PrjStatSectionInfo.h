// Section statistics: one section of a build, and the list that keeps them
// sorted by name.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/PrjStat.h"
#include "project/PrjStatTemplates.h"

class C_PrjStatSectionInfo final
    : public C_PrjStatInfoBase<I_PrjStatSectionInfo, kPrjStatSectionInfoId,
                               I_PrjStatResUIDInfoEx> {
 public:
  static constexpr bool kFindBySortKey = true;

  C_PrjStatSectionInfo(const char* name, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoBase(srcFiles), m_name(name) {}
  // The copy of a list's Clone: besides the shared fields, the name.
  C_PrjStatSectionInfo(const C_PrjStatSectionInfo& other)
      : C_PrjStatInfoBase(other), m_name(other.m_name) {}
  ~C_PrjStatSectionInfo() = default;

  const char* SortKeyText() const { return m_name.GetText(); }
  const char* FindKeyText() const { return m_name.GetText(); }

  const char* GetName() override { return m_name.GetText(); }
  const char* GetFindKey() override { return m_name.GetText(); }

 private:
  C_CUString m_name;
};

class C_PrjStatSectionInfoList final
    : public C_PrjStatInfoListBase<I_PrjStatSectionInfoList, C_PrjStatSectionInfo,
                                   I_PrjStatSectionInfo> {
 public:
  // name: "Section Info".
  C_PrjStatSectionInfoList(const char* name, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoListBase(name, srcFiles) {}

  I_PrjStatSectionInfoList* Clone() override;
};

// Audio-equation statistics: one audio equation of a build (key: the
// equation text) with its name and the source lines that use it, and the
// list that keeps them sorted by name and finds them by key.
//
// The list places a statistic by its name when it inserts it, but both
// name and key can be changed afterwards (SetName, SetKey), so its searches
// walk the list in order rather than halving it.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/PrjStat.h"
#include "project/PrjStatTemplates.h"

#include <cstdint>

class C_PrjStatAudioEquInfo final
    : public C_PrjStatInfoBase<I_PrjStatAudioEquInfo, kPrjStatAudioEquInfoId> {
 public:
  // The list is ordered by name and searched by key.
  static constexpr bool kFindBySortKey = false;

  // The name starts empty.
  C_PrjStatAudioEquInfo(const char* key, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoBase(srcFiles), m_key(key) {}
  // The copy of a list's Clone: besides the shared fields, the key, the
  // replace-from name and the name.
  C_PrjStatAudioEquInfo(const C_PrjStatAudioEquInfo& other);
  ~C_PrjStatAudioEquInfo() = default;

  const char* SortKeyText() const { return m_name.GetText(); }
  const char* FindKeyText() const { return m_key.GetText(); }

  const char* GetKey() override { return m_key.GetText(); }
  const char* GetName() override { return m_name.GetText(); }
  // Changing the name of a statistic in a list leaves it where it is; the
  // list places it by name only when inserting.
  void SetName(const char* name) override { m_name = name; }
  const char* GetFindKey() override { return m_key.GetText(); }
  void SetReplaceName(const char* name) override { m_replaceName = name; }
  const char* GetReplaceName() override { return m_replaceName.GetText(); }
  void ClearReplaceName() override { m_replaceName.Empty(); }
  void SetKey(const char* key) override { m_key = key; }

 private:
  C_CUString m_key;
  C_CUString m_replaceName;
  C_CUString m_name;
};

class C_PrjStatAudioEquInfoList final
    : public C_PrjStatInfoListBase<I_PrjStatAudioEquInfoList, C_PrjStatAudioEquInfo,
                                   I_PrjStatAudioEquInfo> {
 public:
  // name: "Audio Equation Info" or "Ext Storage Audio Equation Info".
  C_PrjStatAudioEquInfoList(const char* name, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoListBase(name, srcFiles) {}

  I_PrjStatAudioEquInfoList* Clone() override;

  // The first statistic in list order whose name equals the text.
  C_PrjStatAudioEquInfo* FindByName(const char* name) const;
  C_PrjStatAudioEquInfo* FindByReplaceName(const char* text) const;
  // The first statistic whose key and name both equal; null when either
  // is null.
  C_PrjStatAudioEquInfo* FindByKeyAndName(const char* key, const char* name) const;
  // The statistic of that key and name, or a new one with them inserted by
  // name; with a non-null file the reference is added. A null name is the
  // empty name. Null for a null key or when it cannot be made.
  C_PrjStatAudioEquInfo* FindOrAddWithName(const char* key, const char* name, const char* file,
                                           uint32_t line);
  // Detaches and destroys the statistic of that key and name; 1, or 0 when
  // there is none.
  int32_t RemoveByKeyAndName(const char* key, const char* name);

 private:
  int32_t IndexOfKeyAndName(const char* key, const char* name) const;
};

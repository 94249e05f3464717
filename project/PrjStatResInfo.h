// Resource statistics: one sound resource of a build as the sources use it
// (key: the resolved file path, or a silence name), and the list that keeps
// them sorted by key.
//
// Besides what every statistic keeps (PrjStatTemplates.h), a resource
// statistic owns its action events, an ascending id list (the instruments
// and drums it uses), its settings record and its LED flash-frequency
// check. Its index is the type code; its "resource type" holds the ROM size
// that the build report writes back (see I_PrjStatResInfo in PrjStat.h).
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/hub/PrjStat.h"
#include "platform/Path.h"
#include "project/PrjStatElementList.h"
#include "project/PrjStatTemplates.h"
#include "resources/melody/ActionEventMgr.h"
#include "resources/melody/FlashFrequencyCheck.h"
#include "resources/melody/ResSettingsRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class C_PrjStatResInfo final
    : public C_PrjStatInfoBase<I_PrjStatResInfo, kPrjStatResInfoId> {
 public:
  static constexpr bool kFindBySortKey = true;

  C_PrjStatResInfo(const char* key, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoBase(srcFiles), m_key(key) {}
  // The copy of a list's Clone: besides the shared fields, the key, source
  // text, resource type, index, a full copy of the action events and the
  // id values (new element ids). The replace-from name starts empty, the
  // changed flag 0, the settings record fresh and the check new.
  C_PrjStatResInfo(const C_PrjStatResInfo& other);
  ~C_PrjStatResInfo() = default;

  const char* SortKeyText() const { return m_key.GetText(); }
  const char* FindKeyText() const { return m_key.GetText(); }

  const char* GetKey() override { return m_key.GetText(); }
  I_ActionEventMgr* GetActionEventMgr() override { return &Extras().Events(); }
  uint32_t AddID(uint32_t id) override;
  int32_t GetResType() override { return m_resType; }
  int32_t SetResType(int32_t value) override { return m_resType = value; }
  const char* GetSourceText() override { return m_sourceText.GetText(); }
  void SetSourceText(const char* text) override { m_sourceText = text; }
  I_CUElementList<uint32_t>* GetIDList() override { return &Extras().ids; }
  const char* GetFindKey() override { return m_key.GetText(); }
  int32_t GetIndex() override { return m_index; }
  int32_t SetIndex(int32_t value) override;
  void SetReplaceName(const char* name) override { m_replaceName = name; }
  const char* GetReplaceName() override { return m_replaceName.GetText(); }
  void ClearReplaceName() override { m_replaceName.Empty(); }
  void ResetEvents() override;
  int32_t GetChanged() override { return m_changed; }
  int32_t SetChanged(int32_t value) override { return m_changed = value; }
  ResSettingsRecord* GetSettingsRecord() override { return &m_settings; }
  I_FlashFrequencyCheck* GetFlashFrequencyCheck() override { return &Extras().FlashCheck(); }

 private:
  // The list keeps its index by file title in the statistic's own marks.
  friend class C_PrjStatResInfoList;

  // What the walks over the whole list read (key, type code, settings)
  // together, ahead of the larger members.
  C_CUString m_key;
  int32_t m_resType = 0;
  int32_t m_index = 0;
  int32_t m_changed = 0;
  // Whether the list that holds the statistic has it in its index by
  // file title (a copy starts without).
  bool m_titleIndexed = false;
  // The change count of the list that holds the statistic (null outside
  // a list): a new type code changes what the list answers by title.
  uint64_t* m_listChanges = nullptr;
  ResSettingsRecord m_settings;
  C_CUString m_replaceName;
  C_CUString m_sourceText;
  // The larger members, which the walks over the whole list never read,
  // apart from the statistic and made on first use: a statistic takes a
  // few hundred bytes instead of well over a thousand, so that the walks
  // over thousands of them reach fewer pages.
  // The instruments and drums of one resource are few: a vector holds
  // them. The build's instrument check asks every resource for its id
  // list, so the events and the LED check, about a kilobyte together, are
  // made only when asked for themselves.
  using IdList = C_PrjStatElementList<uint32_t, std::vector<S_CUElement<uint32_t>>>;
  struct S_Extras {
    IdList ids;
    std::unique_ptr<C_ActionEventMgr> events;
    std::unique_ptr<C_FlashFrequencyCheck> flashCheck;
    C_ActionEventMgr& Events();
    C_FlashFrequencyCheck& FlashCheck();
  };
  S_Extras& Extras();
  std::unique_ptr<S_Extras> m_extras;
};

class C_PrjStatResInfoList final
    : public C_PrjStatInfoListBase<I_PrjStatResInfoList, C_PrjStatResInfo, I_PrjStatResInfo> {
 public:
  // name: "Resource Info" or "Ext Storage Resource Info".
  C_PrjStatResInfoList(const char* name, C_PrjStatSrcFileInfoList* srcFiles)
      : C_PrjStatInfoListBase(name, srcFiles) {}

  I_PrjStatResInfoList* Clone() override;
  int32_t CollectKeys(I_CUStringList* out) override;

  // Every way in or out of the list, so that the index by file title
  // follows the entries (a key never changes; a new key is a new entry).
  // The last five hide the base's non-virtual ones: callers reach them
  // through this class, as the hub and the clone do.
  I_PrjStatResInfo* FindOrAdd(const char* key, const char* file, uint32_t line) override;
  int32_t Remove(const char* key) override;
  int32_t RemoveSourceRef(const char* key, const char* file, uint32_t line) override;
  int32_t Insert(C_PrjStatResInfo* stat) override;
  int32_t InsertBetween(C_PrjStatResInfo* stat, int32_t low, int32_t high) override;
  int32_t RemoveUnreferenced();
  uint32_t Add(C_PrjStatResInfo* stat);
  int InsertAt(int32_t index, C_PrjStatResInfo* stat);
  C_PrjStatResInfo* RemoveAt(int32_t index);
  void RemoveAll();

  // The first statistic (list order) whose key, split as a file path, has
  // this name without folder and extension (case-blind).
  C_PrjStatResInfo* FindByFile(const char* title) const;
  // The first statistic whose replace-from name equals the text.
  C_PrjStatResInfo* FindByReplaceName(const char* text) const;

 private:
  using Base = C_PrjStatInfoListBase<I_PrjStatResInfoList, C_PrjStatResInfo, I_PrjStatResInfo>;

  // The index key of a statistic's key: its name part, ASCII-folded.
  static std::string_view TitleOf(const char* key);
  static std::string FoldTitle(std::string_view title);
  void IndexStat(C_PrjStatResInfo* stat);
  // Destroys the statistic at the index, which leaves the index by title
  // first.
  void DestroyIndexed(int32_t index);
  void UnindexStat(std::string_view title, const C_PrjStatResInfo* stat);
  // The statistic's position in the list (-1 when absent).
  int32_t PositionOf(const C_PrjStatResInfo* stat) const;

  // The statistics of one file title (any order): nearly always one, kept
  // in the index's own node; the others, when several files share the
  // title, beside it.
  struct S_TitleStats {
    C_PrjStatResInfo* first = nullptr;
    std::vector<C_PrjStatResInfo*> more;
  };
  // Folded file title -> its statistics; looked up by a title in any case.
  // A title whose last statistic left keeps an empty entry (first null);
  // a new title clears them out first when they are more than
  // kMaxEmptyTitles and more than the statistics.
  std::unordered_map<std::string, S_TitleStats, platform::NoCaseHash, platform::NoCaseEqual>
      m_byTitle;
  static constexpr size_t kMaxEmptyTitles = 4096;
  size_t m_emptyTitles = 0;
};

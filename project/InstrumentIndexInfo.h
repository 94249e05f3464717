// The instrument index information of a project: which instrument file
// defines each of the 256 instrument indexes (0 to 255). Each instrument
// file is one entry; each index points to at most one entry. It is the
// in-memory form of the project-file section "Instrument Index Info".
//
// The module information hub holds one as a member and hands out its
// interface; nobody else frees it.
#pragma once
#include "common/CUElementList.h"
#include "common/CUIniFile.h"
#include "common/CUList.h"
#include "common/CUString.h"
#include "interfaces/hub/InstrumentIndexInfo.h"

#include <cstdint>

class C_InstrumentIndexInfo final : public I_InstrumentIndexInfo {
 public:
  static constexpr uint32_t kIndexCount = 256;

  // One instrument file. The value is kept in memory only.
  class C_InstrumentInfo : public C_CUItem {
   public:
    explicit C_InstrumentInfo(const char* file) : m_fileName(file) {}
    C_CUString m_fileName;
    int32_t m_value = 0;
  };

  C_InstrumentIndexInfo();
  ~C_InstrumentIndexInfo();
  C_InstrumentIndexInfo(const C_InstrumentIndexInfo&) = delete;
  C_InstrumentIndexInfo& operator=(const C_InstrumentIndexInfo&) = delete;

  int AddFileIndexes(I_CUElementList<uint32_t>* indexes, const char* file,
                     int32_t value) override;
  int SetIndex(uint32_t index, const char* file, int32_t value) override;
  int SetValue(const char* file, int32_t value) override;
  int GetIndexes(const char* file, I_CUElementList<uint32_t>* indexes, int32_t* value) override;
  const char* GetFileAt(uint32_t index, int32_t* value) override;
  int IsIndexUsed(uint32_t index) override;
  void Destroy() override;
  int Save(I_CUIniFile* ini) override;
  int Load(I_CUIniFile* ini) override;

  // Empties the entry list (its ids restart) and the index table; the
  // hub's ClearInstrumentIndexInfo.
  void Clear();
  // The number of entries, including those no index points at.
  int32_t GetEntryCount() const { return m_entries.GetCount(); }

 private:
  // The file's first entry (without regard to case), or null.
  C_InstrumentInfo* FindEntry(const char* file) const;
  // The file's entry, appended when there is none.
  C_InstrumentInfo* FindOrAddEntry(const char* file);

  C_CUList<C_InstrumentInfo, C_InstrumentInfo, 1> m_entries;
  // Each index's entry, or null; points into m_entries.
  C_InstrumentInfo* m_table[kIndexCount] = {};
  C_CUString m_section{"Instrument Index Info"};
};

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

#include <cstdint>

// Operations in slot order.
class I_InstrumentIndexInfo {
 public:
  // 0: finds the file's entry (without regard to case) or appends a new
  // one, sets its value, then points every index of the list below 256 at
  // it (larger values are skipped). 1; 0 for a null file name.
  virtual int AddFileIndexes(I_CUElementList<uint32_t>* indexes, const char* file,
                             int32_t value) = 0;
  // 1: points one index at the file's entry (found or appended) and sets
  // its value. 0 for an index above 255 or a null file name.
  virtual int SetIndex(uint32_t index, const char* file, int32_t value) = 0;
  // 2: 0 when the file has no entry.
  virtual int SetValue(const char* file, int32_t value) = 0;
  // 3: appends to `indexes` (not emptied first), in ascending order, every
  // index that points at the file's entry, and writes its value (null
  // outputs skipped). 0 when the file has no entry.
  virtual int GetIndexes(const char* file, I_CUElementList<uint32_t>* indexes,
                         int32_t* value) = 0;
  // 4: the file name of the index's entry and its value (null output
  // skipped); null for an index above 255 or an unused index. The text
  // lives in the entry.
  virtual const char* GetFileAt(uint32_t index, int32_t* value) = 0;
  // 5: 0 for an index above 255 or an unused one.
  virtual int IsIndexUsed(uint32_t index) = 0;
  // 6: destroys an object made with new. The slot stands where the
  // deleting destructor stood, so that Save and Load keep slots 7 and 8;
  // the hub's member is never destroyed through it.
  virtual void Destroy() = 0;
  // 7, 8: the section "Instrument Index Info". Save writes the file names
  // and each entry's indexes as numbered lists (the values are not
  // written); 0 when a write fails. Load replaces the whole content (values
  // 0); 0 only for a null ini.
  virtual int Save(I_CUIniFile* ini) = 0;
  virtual int Load(I_CUIniFile* ini) = 0;

 protected:
  ~I_InstrumentIndexInfo() = default;
};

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

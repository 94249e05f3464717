// The instrument index information as the hub hands it out (hub id 5):
// which instrument file defines each of the 256 instrument indexes. The
// hub's C_InstrumentIndexInfo (project/InstrumentIndexInfo.h) implements it.
#pragma once
#include "common/CUElementList.h"
#include "common/CUIniFile.h"
#include "common/CUList.h"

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
  // 0); 0 for a null ini or when the ini gives no file-name list (the
  // object is then empty).
  virtual int Save(I_CUIniFile* ini) = 0;
  virtual int Load(I_CUIniFile* ini) = 0;

 protected:
  ~I_InstrumentIndexInfo() = default;
};

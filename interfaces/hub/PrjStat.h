// The build statistics as other libraries see them: one resource, audio
// equation, called label, section or RAM allocation of a build, its source
// references (source file, line) and the address ranges where it was
// placed, and the lists that hold them.
//
// These interfaces cross into the host (whose project data answers the
// same hub operations) and into the script translator, which both compile
// this header. Each interface lists its operations in slot order. The
// deleting destructors are left out, as everywhere in the shared
// interfaces: a statistic belongs to its list, a list is released through
// Release. Where a deleting destructor stood between operations, the
// operations after it sit one slot lower than in the numbered tables; the
// comments give the slot each operation has here.
//
// Texts returned by the getters live in the object and stay valid until it
// is changed or destroyed. Every comparison of names, keys and file names
// is without regard to case.
#pragma once
#include "common/CUElementList.h"
#include "common/CUList.h"
#include "common/CUStringList.h"

#include <cstdint>

class I_ActionEventMgr;
class I_FlashFrequencyCheck;
struct ResSettingsRecord;

class C_SrcFileLineList;
class C_PrjStatResInfo;
class C_PrjStatAudioEquInfo;
class C_PrjStatLabelCallInfo;
class C_PrjStatSectionInfo;
class C_PrjStatRamAllocateInfo;

// Interface ids of QueryInterface on a statistic: each kind's own face, and
// the main part that every kind shares.
enum E_PrjStatInterfaceId : int32_t {
  kPrjStatResInfoId = 1,
  kPrjStatAudioEquInfoId = 2,
  kPrjStatMainPartId = 3,
  kPrjStatLabelCallInfoId = 4,
  kPrjStatSectionInfoId = 5,
  kPrjStatRamAllocateInfoId = 6,
};

// One source reference: a file name and a line number.
class I_SrcFileLine {
 public:
  virtual const char* GetFileName() const = 0;  // 0
  virtual uint32_t GetLineNo() const = 0;       // 1

 protected:
  ~I_SrcFileLine() = default;
};

// One address range that the resource pipeline placed for a statistic.
class I_PrjStatAddrRange {
 public:
  // 0: the name given when the range was created.
  virtual const char* GetName() const = 0;
  // 1, 2: the start and end (bank and address; null outputs are skipped);
  // each returns the address.
  virtual uint32_t GetStart(uint32_t* bank, uint32_t* address) const = 0;
  virtual uint32_t GetEnd(uint32_t* bank, uint32_t* address) const = 0;
  // 3, 4: the section the range was written into (the report prints it as
  // "(%s)"); null sets empty text.
  virtual void SetSectionName(const char* name) = 0;
  virtual const char* GetSectionName() const = 0;

 protected:
  ~I_PrjStatAddrRange() = default;
};

// The main part of every statistic (QueryInterface id 3): seven values and
// a text that the statistic's users keep in it, and its address ranges.
class I_PrjStatResUIDInfo {
 public:
  // 0: id 3 gives the main part, the kind's own id its interface face;
  // other ids and a null out pointer give 0 (and null in *out).
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;
  virtual int32_t GetValue6() = 0;                         // 1
  virtual int32_t SetValue6(int32_t value) = 0;            // 2, returns value
  virtual int32_t GetValue1() = 0;                         // 3
  virtual int32_t SetValue1(int32_t value) = 0;            // 4
  virtual int32_t GetValue2() = 0;                         // 5
  virtual int32_t SetValue2(int32_t value) = 0;            // 6
  virtual int32_t GetValue3() = 0;                         // 7
  virtual int32_t SetValue3(int32_t value) = 0;            // 8
  virtual int32_t GetValue4() = 0;                         // 9
  virtual int32_t SetValue4(int32_t value) = 0;            // 10
  virtual int32_t GetValue5() = 0;                         // 11
  virtual int32_t SetValue5(int32_t value) = 0;            // 12
  // 13: destroys every range; range ids start at 1 again.
  virtual void ClearAddrRanges() = 0;
  // 14: appends a range with a new id; 1, or 0 when it cannot be made.
  virtual int32_t CreateAddrRange(const char* name, uint32_t startBank, uint32_t startAddress,
                                  uint32_t endBank, uint32_t endAddress) = 0;
  // 15: the ranges, in the order they were created.
  virtual I_CUList<I_PrjStatAddrRange>* GetAddrRangeList() = 0;
  virtual const char* GetText() = 0;                       // 16
  virtual void SetText(const char* text) = 0;              // 17, null sets empty text

  // The meanings the build engine gives these slots.
  // Flags word (slots 1, 2): bit value 1 marks a resource to assemble.
  int32_t GetFlagsWord() { return GetValue6(); }
  int32_t SetFlagsWord(int32_t flags) { return SetValue6(flags); }
  // Memory (slots 3, 4): 0 internal, 1 external.
  int32_t GetMemory() { return GetValue1(); }
  int32_t SetMemory(int32_t memory) { return SetValue1(memory); }
  // Sizes (slots 8 and 10).
  int32_t SetPass0Size(int32_t size) { return SetValue3(size); }
  int32_t SetPass1Size(int32_t size) { return SetValue4(size); }
  // The converted size of a resource is its pass-0 size (slots 7, 8); the
  // reserved size that its definition gives, -1 or 0 when none (slots 11,
  // 12).
  int32_t GetConvertedSize() { return GetValue3(); }
  int32_t SetConvertedSize(int32_t size) { return SetValue3(size); }
  int32_t GetReservedSize() { return GetValue5(); }
  int32_t SetReservedSize(int32_t size) { return SetValue5(size); }
  // Record a placed range (slot 14) and the placed blocks (slot 15).
  int32_t RecordRange(const char* name, uint32_t startBank, uint32_t startAddress,
                      uint32_t endBank, uint32_t endAddress) {
    return CreateAddrRange(name, startBank, startAddress, endBank, endAddress);
  }
  I_CUList<I_PrjStatAddrRange>* GetPlacedBlocks() { return GetAddrRangeList(); }

 protected:
  ~I_PrjStatResUIDInfo() = default;
};

// The main part of label-call, section and RAM-allocation statistics, whose
// own faces lack these operations.
class I_PrjStatResUIDInfoEx : public I_PrjStatResUIDInfo {
 public:
  // 18: the number of source files of the project's source-file list (0
  // without one).
  virtual int32_t GetSrcFileCount() = 0;
  virtual uint32_t GetId() = 0;                            // 19, the list id
  virtual int32_t SetValue7(int32_t value) = 0;            // 20
  virtual int32_t GetValue7() = 0;                         // 21
  virtual C_SrcFileLineList* GetSourceRefs() = 0;          // 22

 protected:
  ~I_PrjStatResUIDInfoEx() = default;
};

// One resource of a build: its key (the resolved file path, or a silence
// name), the source lines that use it, its type code and ROM size, the
// action events and ids the resource pipeline collected, its settings
// record and its LED flash-frequency check.
//
// The type code is the index (GetIndex/SetIndex, slots 14 and 15); the
// "resource type" (slots 3 and 4) holds the ROM size that the build report
// writes. Pipeline code that stores a type code must call SetIndex: a
// SetResType(type) would be overwritten by the report, and would not mark
// the record changed.
class I_PrjStatResInfo {
 public:
  virtual const char* GetKey() = 0;                        // 0
  virtual I_ActionEventMgr* GetActionEventMgr() = 0;       // 1, owned by the statistic
  // 2: keeps the id list ascending without duplicates: 1 when inserted,
  // the id itself when it was already there.
  virtual uint32_t AddID(uint32_t id) = 0;
  virtual int32_t GetResType() = 0;                        // 3, the ROM size
  virtual int32_t SetResType(int32_t value) = 0;           // 4
  virtual const char* GetSourceText() = 0;                 // 5
  virtual void SetSourceText(const char* text) = 0;        // 6, null sets empty text
  virtual C_SrcFileLineList* GetSourceRefs() = 0;          // 7
  // 8: adds the reference (once) and registers the statistic with the
  // file's source-file statistic. 1, or 0 for a null file or when the
  // source-file statistic cannot be made.
  virtual int32_t AddSourceRef(const char* file, uint32_t line) = 0;
  virtual I_CUElementList<uint32_t>* GetIDList() = 0;      // 9
  virtual int32_t GetValue6() = 0;                         // 10
  virtual int32_t SetValue6(int32_t value) = 0;            // 11
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;  // 12, ids 1 and 3
  virtual const char* GetFindKey() = 0;                    // 13, the key again
  virtual int32_t GetIndex() = 0;                          // 14, the type code
  // 15: a value other than the stored one sets the changed flag; returns
  // the value.
  virtual int32_t SetIndex(int32_t value) = 0;
  virtual void SetReplaceName(const char* name) = 0;       // 16, null sets empty text
  virtual const char* GetReplaceName() = 0;                // 17
  virtual void ClearReplaceName() = 0;                     // 18
  // 19: removes every action event and empties the id list; source
  // references and address ranges stay.
  virtual void ResetEvents() = 0;
  virtual uint32_t GetId() = 0;                            // 20
  // 21: drops one reference; when it was the statistic's last reference
  // to that file, also from that file's source-file statistic. 1, or 0
  // when the pair is not there.
  virtual int32_t RemoveSourceRef(const char* file, uint32_t line) = 0;
  // 22: drops every reference and detaches from every source file; 1.
  virtual int32_t RemoveAllSourceRefs() = 0;
  virtual int32_t GetSrcFileCount() = 0;                   // 23
  virtual int32_t SetValue7(int32_t value) = 0;            // 24
  virtual int32_t GetValue7() = 0;                         // 25
  virtual int32_t GetChanged() = 0;                        // 26
  virtual int32_t SetChanged(int32_t value) = 0;           // 27
  virtual ResSettingsRecord* GetSettingsRecord() = 0;      // 28, owned by the statistic
  virtual I_FlashFrequencyCheck* GetFlashFrequencyCheck() = 0;  // 29, owned by the statistic

  // The meanings the build engine gives these slots: the external storage
  // index of the resource (slots 10, 11; 0 or -1: none) and whether the
  // resource stays in the chip (slots 24, 25; 1 internal).
  int32_t GetStorageIndex() { return GetValue6(); }
  int32_t SetStorageIndex(int32_t index) { return SetValue6(index); }
  int32_t IsInternal() { return GetValue7(); }
  int32_t SetInternal(int32_t internal) { return SetValue7(internal); }

 protected:
  ~I_PrjStatResInfo() = default;
};

// One audio equation: its key (the equation text), its name, the source
// lines that use it. Its list is sorted by the name and searched by the key.
class I_PrjStatAudioEquInfo {
 public:
  virtual const char* GetKey() = 0;                        // 0
  virtual C_SrcFileLineList* GetSourceRefs() = 0;          // 1
  virtual int32_t AddSourceRef(const char* file, uint32_t line) = 0;  // 2
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;  // 3, ids 2 and 3
  virtual const char* GetName() = 0;                       // 4
  virtual void SetName(const char* name) = 0;              // 5, null sets empty text
  virtual const char* GetFindKey() = 0;                    // 6, the key again
  virtual void SetReplaceName(const char* name) = 0;       // 7
  virtual const char* GetReplaceName() = 0;                // 8
  virtual void ClearReplaceName() = 0;                     // 9
  virtual uint32_t GetId() = 0;                            // 10
  virtual int32_t RemoveSourceRef(const char* file, uint32_t line) = 0;  // 11
  virtual int32_t RemoveAllSourceRefs() = 0;               // 12
  virtual void SetKey(const char* key) = 0;                // 13, null sets empty text
  virtual int32_t GetSrcFileCount() = 0;                   // 14
  virtual int32_t SetValue7(int32_t value) = 0;            // 15
  virtual int32_t GetValue7() = 0;                         // 16

  // Whether the equation stays in the chip (slots 15, 16; 1 internal).
  int32_t IsInternal() { return GetValue7(); }
  int32_t SetInternal(int32_t internal) { return SetValue7(internal); }

 protected:
  ~I_PrjStatAudioEquInfo() = default;
};

// One source file and the statistics that it refers to (interface
// pointers, not owned).
class I_PrjStatSrcFileInfo {
 public:
  virtual const char* GetFileName() = 0;                                    // 0
  virtual I_CUElementList<I_PrjStatResInfo*>* GetResInfoList() = 0;         // 1
  virtual I_CUElementList<I_PrjStatAudioEquInfo*>* GetAudioEquInfoList() = 0;  // 2

 protected:
  ~I_PrjStatSrcFileInfo() = default;
};

// One called label: its call group orders the label-call list (groups 0 to
// 3, by name inside a group).
class I_PrjStatLabelCallInfo {
 public:
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;  // 0, ids 4 and 3
  virtual const char* GetName() = 0;                       // 1
  virtual int32_t AddSourceRef(const char* file, uint32_t line) = 0;     // 2
  virtual int32_t RemoveSourceRef(const char* file, uint32_t line) = 0;  // 3
  virtual int32_t RemoveAllSourceRefs() = 0;               // 4
  virtual const char* GetFindKey() = 0;                    // 5, the name again
  virtual const char* GetTableIndexLabel() = 0;            // 6, "_$$_TableIndex_$$_<name>"
  virtual int32_t GetCallGroup() = 0;                      // 7
  virtual int32_t GetFlag() = 0;                           // 8

 protected:
  ~I_PrjStatLabelCallInfo() = default;
};

// One section.
class I_PrjStatSectionInfo {
 public:
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;  // 0, ids 5 and 3
  virtual const char* GetName() = 0;                       // 1
  virtual int32_t AddSourceRef(const char* file, uint32_t line) = 0;     // 2
  virtual int32_t RemoveSourceRef(const char* file, uint32_t line) = 0;  // 3
  virtual int32_t RemoveAllSourceRefs() = 0;               // 4
  virtual const char* GetFindKey() = 0;                    // 5, the name again

 protected:
  ~I_PrjStatSectionInfo() = default;
};

// One named block of RAM; its list lays the blocks out one after another
// in list order (ascending by name).
class I_PrjStatRamAllocateInfo {
 public:
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;  // 0, ids 6 and 3
  virtual const char* GetName() = 0;                       // 1
  virtual int32_t AddSourceRef(const char* file, uint32_t line) = 0;     // 2
  virtual int32_t RemoveSourceRef(const char* file, uint32_t line) = 0;  // 3
  virtual int32_t RemoveAllSourceRefs() = 0;               // 4
  virtual const char* GetFindKey() = 0;                    // 5, the name again
  // 6: the first and last byte (null outputs skipped); returns the last.
  virtual uint32_t GetRange(uint32_t* start, uint32_t* end) = 0;

 protected:
  ~I_PrjStatRamAllocateInfo() = default;
};

// The statistics lists. Slots 0 to 8 are the list operations; the items
// are the statistics' interface faces. A list owns its statistics, keeps
// them sorted by its sort key and finds them by its find key.
//
// Shared operations (their slots follow each list's own operations):
// FindOrAdd(key, file, line): the first statistic of that find key, or a
//   new one inserted at its sorted place; with a non-null file the
//   reference is added. Null for a null key or when it cannot be made.
// Remove(key): detaches the statistic from its source files and destroys
//   it; 1, or 0 for a null or unknown key.
// RemoveSourceRef(key, file, line): drops one reference; the statistic is
//   destroyed when none is left. 1, or 0 when the key or pair is unknown.
// Insert(statistic): takes over a statistic made by this kind's class and
//   places it before the first statistic whose sort key is not smaller.
// InsertBetween(statistic, low, high): the binary step of Insert, for
//   sort keys K(low) < K(statistic) <= K(high); 0 for bounds outside the
//   list.
// Clone: a new list (reference count 1) with a copy of every statistic.

class I_PrjStatResInfoList : public I_CUList<I_PrjStatResInfo> {
 public:
  virtual I_PrjStatResInfoList* Clone() = 0;                                          // 9
  // 10: appends every key in list order; 1, or 0 for a null list.
  virtual int32_t CollectKeys(I_CUStringList* out) = 0;
  virtual I_PrjStatResInfo* FindOrAdd(const char* key, const char* file, uint32_t line) = 0;  // 11
  virtual int32_t Remove(const char* key) = 0;                                        // 12
  virtual int32_t RemoveSourceRef(const char* key, const char* file, uint32_t line) = 0;  // 13
  virtual int32_t Insert(C_PrjStatResInfo* stat) = 0;                                 // 14
  virtual int32_t InsertBetween(C_PrjStatResInfo* stat, int32_t low, int32_t high) = 0;  // 15

 protected:
  ~I_PrjStatResInfoList() = default;
};

class I_PrjStatAudioEquInfoList : public I_CUList<I_PrjStatAudioEquInfo> {
 public:
  virtual I_PrjStatAudioEquInfoList* Clone() = 0;                                     // 9
  virtual I_PrjStatAudioEquInfo* FindOrAdd(const char* key, const char* file, uint32_t line) = 0;  // 10
  virtual int32_t Remove(const char* key) = 0;                                        // 11
  virtual int32_t RemoveSourceRef(const char* key, const char* file, uint32_t line) = 0;  // 12
  virtual int32_t Insert(C_PrjStatAudioEquInfo* stat) = 0;                            // 13
  virtual int32_t InsertBetween(C_PrjStatAudioEquInfo* stat, int32_t low, int32_t high) = 0;  // 14

 protected:
  ~I_PrjStatAudioEquInfoList() = default;
};

class I_PrjStatLabelCallInfoList : public I_CUList<I_PrjStatLabelCallInfo> {
 public:
  virtual I_PrjStatLabelCallInfoList* Clone() = 0;                                    // 9
  virtual I_PrjStatLabelCallInfo* FindOrAdd(const char* name, const char* file, uint32_t line) = 0;  // 10
  virtual int32_t Remove(const char* name) = 0;                                       // 11
  virtual int32_t RemoveSourceRef(const char* name, const char* file, uint32_t line) = 0;  // 12
  virtual int32_t Insert(C_PrjStatLabelCallInfo* stat) = 0;                           // 13
  virtual int32_t InsertBetween(C_PrjStatLabelCallInfo* stat, int32_t low, int32_t high) = 0;  // 14

 protected:
  ~I_PrjStatLabelCallInfoList() = default;
};

class I_PrjStatSectionInfoList : public I_CUList<I_PrjStatSectionInfo> {
 public:
  virtual I_PrjStatSectionInfoList* Clone() = 0;                                      // 9
  virtual I_PrjStatSectionInfo* FindOrAdd(const char* name, const char* file, uint32_t line) = 0;  // 10
  virtual int32_t Remove(const char* name) = 0;                                       // 11
  virtual int32_t RemoveSourceRef(const char* name, const char* file, uint32_t line) = 0;  // 12
  virtual int32_t Insert(C_PrjStatSectionInfo* stat) = 0;                             // 13
  virtual int32_t InsertBetween(C_PrjStatSectionInfo* stat, int32_t low, int32_t high) = 0;  // 14

 protected:
  ~I_PrjStatSectionInfoList() = default;
};

class I_PrjStatRamAllocateInfoList : public I_CUList<I_PrjStatRamAllocateInfo> {
 public:
  virtual I_PrjStatRamAllocateInfoList* Clone() = 0;                                  // 9
  virtual uint32_t GetTotalSize() = 0;                                                // 10
  virtual I_PrjStatRamAllocateInfo* FindOrAdd(const char* name, const char* file, uint32_t line) = 0;  // 11
  virtual int32_t Remove(const char* name) = 0;                                       // 12
  virtual int32_t RemoveSourceRef(const char* name, const char* file, uint32_t line) = 0;  // 13
  virtual int32_t Insert(C_PrjStatRamAllocateInfo* stat) = 0;                         // 14
  virtual int32_t InsertBetween(C_PrjStatRamAllocateInfo* stat, int32_t low, int32_t high) = 0;  // 15

 protected:
  ~I_PrjStatRamAllocateInfoList() = default;
};

// Makes resource statistics that belong to no list: a converter that runs
// without a project's hub still hands its converter library an entry to
// fill, and the project model that owns the statistic's code makes it.
class I_PrjStatResInfoFactory {
 public:
  // 0: a new statistic of the key, with no source references; the caller
  // owns it and frees it with DeleteResInfo. Null when it cannot be made.
  virtual I_PrjStatResInfo* NewResInfo(const char* key) = 0;
  // 1: frees a statistic that NewResInfo made; null does nothing.
  virtual void DeleteResInfo(I_PrjStatResInfo* info) = 0;

 protected:
  ~I_PrjStatResInfoFactory() = default;
};

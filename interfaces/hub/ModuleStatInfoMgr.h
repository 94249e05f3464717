// The module information hub as the other libraries see it: its
// QueryInterface ids, its two faces and the index records it hands out.
// The build object's hub, the host's project data and the script
// translator all meet the hub through these interfaces. Every object the
// hub hands out by id is declared beside it in interfaces/hub/.
//
// The two faces cross into the host and into the script translator, so
// their slot order is fixed; neither has a destructor slot (the hub is a
// member of its owner, never deleted through an interface).
//
// Ownership: everything the hub hands out -- statistics, lists, section
// managers, the index records -- stays the hub's and lives as long as the
// hub; callers never free it. The outer object and the two query objects
// are only stored: whoever sets them owns them.
#pragma once
#include "common/CUIniFile.h"
#include "common/CUList.h"
#include "common/CUStringList.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ExtStorageInfoMgr.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/IRProtocols.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "interfaces/hub/PrjStat.h"
#include "interfaces/hub/ResInfoManipulator.h"
#include "interfaces/hub/SynthLibConfig.h"

#include <cstdint>

// QueryInterface ids of the hub.
enum E_ModuleStatInfoId : int32_t {
  kHubInfoMgr = 1,              // the hub as I_ModuleStatInfoMgr
  kHubResInfoManipulator = 2,   // I_ResInfoManipulator
  kHubCueWeaveInfo = 3,         // I_CueWeaveInfoMgr2 (C_CueWeaveInfoMgr)
  kHubInfoMgr2 = 4,             // the hub as I_ModuleStatInfoMgr2
  kHubInstrumentIndexInfo = 5,  // I_InstrumentIndexInfo
  kHubCueWeaveInfo2 = 6,        // the same object as id 3
  kHubSynthLibConfig = 7,       // I_SynthLibConfigInfoMgr (C_SynthLibConfigInfoMgr)
  kHubFlexpinPinMap = 8,        // I_FlexpinPinMapInfoMgr (C_FlexpinPinMapInfoMgr)
  kHubExtStorage = 9,           // I_ExtStorageInfoMgr
  kHubQueryObject10 = 10,       // whatever SetQueryObject10 stored (may be null)
  kHubQueryObject11 = 11,       // whatever SetQueryObject11 stored (may be null)
  kHubIRProtocols = 12,         // I_IRProtocolInfoMgr (C_IRProtocolInfoMgr)
};

// A hub that also answers this counts the changes of its resource list
// that can change what FindResInfoByFile answers: a resource in or out of
// the list, the list's order, a resource's type code. A caller that kept
// the hub's answers by file title may take them as still given while the
// count stays where it was when it last asked them all again. The count
// is not shared with another hub, nor with an earlier one at the same
// address. Found with dynamic_cast from the hub's faces; a hub without it
// is asked every time.
class I_ResLookupChanges {
 public:
  virtual uint64_t GetResLookupChangeCount() const = 0;

 protected:
  ~I_ResLookupChanges() = default;
};

// Where a family of indexes is defined in the project's sources: the
// command indexes ("UserCmd") and the instrument indexes ("Instrument").
// Operations in slot order; only the hub changes a record.
class I_SrcEventIndexInfo {
 public:
  virtual const char* GetSrcFile() = 0;  // 0: empty when not defined
  virtual int32_t GetSrcLineNo() = 0;    // 1: 0 when not defined
  virtual int32_t GetMaxIndexNo() = 0;   // 2: -1 when not defined

 protected:
  ~I_SrcEventIndexInfo() = default;
};
// An object whose first operation is a QueryInterface of the hub's form:
// the hub's outer object, and the first slot of the hub's second face.
class I_InterfaceQuery {
 public:
  // 1 with *out set for a known id; otherwise 0 with *out null.
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;

 protected:
  ~I_InterfaceQuery() = default;
};

// The hub's first face, in slot order.
class I_ModuleStatInfoMgr {
 public:
  // 0, 1: find-or-add by key; with a non-null source file the reference
  // (file, line) is added as well.
  virtual I_PrjStatResInfo* AddResInfo(const char* key, const char* srcFile, int32_t line) = 0;
  virtual I_PrjStatAudioEquInfo* AddAudioEquInfo(const char* key, const char* srcFile,
                                                 int32_t line) = 0;
  // 2-5: two texts kept for the host.
  virtual void SetTextB(const char* text) = 0;
  virtual const char* GetTextB() = 0;
  virtual void SetTextA(const char* text) = 0;
  virtual const char* GetTextA() = 0;
  virtual I_PrjStatResInfo* FindResInfo(const char* key) = 0;  // 6
  virtual I_PrjStatResInfoList* GetResInfoList() = 0;          // 7
  virtual I_PrjStatAudioEquInfoList* GetAudioEquInfoList() = 0;  // 8
  // 9, 10: a pointer-wide value kept for the host; the build stores the
  // address of its build statistics record here.
  virtual intptr_t SetFlag(intptr_t value) = 0;
  virtual intptr_t GetFlag() = 0;
  // 11: drops the file's source-file statistic, every reference to the
  // file of the resources, equations, label calls and sections it lists,
  // and every such statistic left without a reference. RAM allocations are
  // left alone. 1 (also when the file has no statistic).
  virtual int32_t RemoveSrcFile(const char* name) = 0;
  virtual I_PrjStatSrcFileInfo* FindSrcFileInfo(const char* fileName) = 0;  // 12
  virtual I_CUList<I_PrjStatSrcFileInfo>* GetSrcFileInfoList() = 0;        // 13
  virtual I_PrjStatAudioEquInfo* FindAudioEquInfo(const char* key) = 0;     // 14
  virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByName(const char* name) = 0;  // 15
  // 16-19: the command index record ("UserCmd").
  virtual void ClearUserCmdIndexInfo() = 0;
  virtual int32_t SetUserCmdIndexInfo(const char* file, int32_t line, int32_t maxIndex) = 0;
  virtual I_SrcEventIndexInfo* GetUserCmdIndexInfo() = 0;
  virtual int32_t SaveUserCmdIndexInfo(I_CUIniFile* ini) = 0;
  // 20: the first resource whose key, read as a path, has this name
  // without folder and extension.
  virtual I_PrjStatResInfo* FindResInfoByFile(const char* title) = 0;
  // 21: empties every resource's and then every equation's replace-from
  // name; returns the number of equation statistics.
  virtual int32_t ClearReplaceNames() = 0;
  // 22: see E_ModuleStatInfoId. Unknown ids go to the outer object; without
  // one (or with a null out pointer) the result is 0.
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;
  virtual I_PrjStatResInfo* FindResInfoByReplaceName(const char* text) = 0;  // 23
  virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByReplaceName(const char* text) = 0;  // 24
  // 25: appends to `out` (not emptied first, no text twice) the file of
  // every reference of every resource and equation that the source file
  // lists. 0 when the file has no statistic or `out` is null.
  virtual int32_t CollectReferencingFiles(const char* name, I_CUStringList* out) = 0;
  virtual int32_t RemoveResInfo(const char* key) = 0;  // 26
  // 27: the statistic goes when its last reference goes.
  virtual int32_t RemoveResInfoSourceRef(const char* key, const char* file, int32_t line) = 0;
  virtual int32_t RemoveAudioEquInfo(const char* key) = 0;  // 28
  virtual int32_t RemoveAudioEquInfoSourceRef(const char* key, const char* file,
                                              int32_t line) = 0;  // 29
  // 30-33: the instrument source index record ("Instrument"); 30 also
  // empties the instrument index information.
  virtual void ClearInstrumentIndexInfo() = 0;
  virtual int32_t SetInstrumentSrcIndexInfo(const char* file, int32_t line, int32_t maxIndex) = 0;
  virtual I_SrcEventIndexInfo* GetInstrumentSrcIndexInfo() = 0;
  virtual int32_t SaveInstrumentSrcIndexInfo(I_CUIniFile* ini) = 0;
  // 34, 35: the project's system clock in Hz, kept for the host.
  virtual int32_t GetFlag2() = 0;
  virtual int32_t SetFlag2(int32_t value) = 0;

 protected:
  ~I_ModuleStatInfoMgr() = default;
};

// The hub's second face (QueryInterface id 4), in slot order; slot 0 is the
// same QueryInterface as slot 22 of the first face.
class I_ModuleStatInfoMgr2 : public I_InterfaceQuery {
 public:
  // 1: find-or-add by key and name.
  virtual I_PrjStatAudioEquInfo* AddAudioEquInfoWithName(const char* key, const char* name,
                                                         const char* srcFile, int32_t line) = 0;
  // 2: null when either text is null.
  virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByKeyAndName(const char* key,
                                                              const char* name) = 0;
  virtual int32_t RemoveAudioEquInfoByKeyAndName(const char* key, const char* name) = 0;  // 3
  // 4-8: label calls, kept grouped by call kind.
  virtual I_PrjStatLabelCallInfo* AddLabelCallInfo(const char* name, int32_t callKind,
                                                   const char* srcFile, int32_t line) = 0;
  virtual int32_t RemoveLabelCallInfo(const char* name) = 0;
  virtual int32_t RemoveLabelCallSourceRef(const char* name, const char* file, int32_t line) = 0;
  virtual I_PrjStatLabelCallInfo* FindLabelCallInfo(const char* name) = 0;
  virtual I_PrjStatLabelCallInfoList* GetLabelCallInfoList() = 0;
  // 9-13: sections.
  virtual I_PrjStatSectionInfo* AddSectionInfo(const char* name, const char* srcFile,
                                               int32_t line) = 0;
  virtual int32_t RemoveSectionInfo(const char* name) = 0;
  virtual int32_t RemoveSectionSourceRef(const char* name, const char* file, int32_t line) = 0;
  virtual I_PrjStatSectionInfo* FindSectionInfo(const char* name) = 0;
  virtual I_PrjStatSectionInfoList* GetSectionInfoList() = 0;
  // 14-18: RAM allocations; a new one takes the size, an existing one keeps
  // its own; every change lays the blocks out again.
  virtual I_PrjStatRamAllocateInfo* AddRamAllocateInfo(const char* name, uint32_t size,
                                                       const char* srcFile, int32_t line) = 0;
  virtual int32_t RemoveRamAllocateInfo(const char* name) = 0;
  virtual int32_t RemoveRamAllocateSourceRef(const char* name, const char* file,
                                             int32_t line) = 0;
  virtual I_PrjStatRamAllocateInfo* FindRamAllocateInfo(const char* name) = 0;
  virtual I_PrjStatRamAllocateInfoList* GetRamAllocateInfoList() = 0;
  // 19-24: stored pointers; a Take returns the pointer and empties the slot.
  // The setters return the pointer they were given.
  virtual I_InterfaceQuery* SetOuterObject(I_InterfaceQuery* object) = 0;
  virtual I_InterfaceQuery* TakeOuterObject() = 0;
  virtual void* SetQueryObject10(void* object) = 0;
  virtual void* TakeQueryObject10() = 0;
  virtual void* SetQueryObject11(void* object) = 0;
  virtual void* TakeQueryObject11() = 0;

 protected:
  ~I_ModuleStatInfoMgr2() = default;
};

// The module information hub: the in-memory model of one project's
// information. The build object embeds one for its whole life, the host's
// project data answers the same interface, and the script translator and
// the resource pipeline reach every section manager and statistics list
// through it.
//
// The two interfaces below cross into the host and into the script
// translator, so their slot order is fixed; neither has a destructor slot
// (the hub is a member of its owner, never deleted through an interface).
//
// Ownership: everything the hub hands out -- statistics, lists, section
// managers, the index records -- stays the hub's and lives as long as the
// hub; callers never free it. The outer object and the two query objects
// are only stored: whoever sets them owns them.
//
// Texts, file names and keys are compared without regard to case. A null
// text given to a setter counts as the empty text; a null key given to a
// find, add or remove operation gives null or 0.
#pragma once
#include "common/CUIniFile.h"
#include "common/CUList.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/ResInfoManipulator.h"
#include "project/CueWeaveInfoMgr.h"
#include "project/ExtStorageInfoMgr.h"
#include "project/FlexpinPinMapInfo.h"
#include "project/IRProtocols.h"
#include "project/InstrumentIndexInfo.h"
#include "project/ModuleStatResInfoManipulator.h"
#include "project/PrjStat.h"
#include "project/ResInfoRepository.h"
#include "project/SynthLibConfig.h"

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

class C_SrcEventIndexInfo final : public I_SrcEventIndexInfo {
 public:
  // The name is fixed for the record's life; it prefixes its ini keys.
  explicit C_SrcEventIndexInfo(const char* name) : m_name(name) {}

  const char* GetSrcFile() override { return m_srcFile.GetText(); }
  int32_t GetSrcLineNo() override { return m_lineNo; }
  int32_t GetMaxIndexNo() override { return m_maxIndexNo; }

  const char* GetName() const { return m_name.GetText(); }
  // Sets all three fields (a null file is the empty text); returns the line.
  int32_t Set(const char* file, int32_t line, int32_t maxIndex);
  // Empty file name, line 0, maximum index -1.
  void Clear() { Set(nullptr, 0, -1); }
  // Writes "<name>SrcFile" (the path relative to the ini file's folder, a
  // comma and the path as given), "<name>SrcLineNo" and "<name>MaxIndexNo"
  // into section "BuildOption". 1, or 0 at the first failing write or for
  // a null ini.
  int32_t Save(I_CUIniFile* ini) const;

 private:
  C_CUString m_name;
  C_CUString m_srcFile;
  int32_t m_lineNo = 0;
  int32_t m_maxIndexNo = -1;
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

class C_ModuleStatInfoMgr final : public I_ModuleStatInfoMgr, public I_ModuleStatInfoMgr2 {
 public:
  C_ModuleStatInfoMgr();
  ~C_ModuleStatInfoMgr();
  C_ModuleStatInfoMgr(const C_ModuleStatInfoMgr&) = delete;
  C_ModuleStatInfoMgr& operator=(const C_ModuleStatInfoMgr&) = delete;

  // I_ModuleStatInfoMgr
  I_PrjStatResInfo* AddResInfo(const char* key, const char* srcFile, int32_t line) override;
  I_PrjStatAudioEquInfo* AddAudioEquInfo(const char* key, const char* srcFile,
                                         int32_t line) override;
  void SetTextB(const char* text) override { m_textB = text; }
  const char* GetTextB() override { return m_textB.GetText(); }
  void SetTextA(const char* text) override { m_textA = text; }
  const char* GetTextA() override { return m_textA.GetText(); }
  I_PrjStatResInfo* FindResInfo(const char* key) override;
  I_PrjStatResInfoList* GetResInfoList() override;
  I_PrjStatAudioEquInfoList* GetAudioEquInfoList() override;
  intptr_t SetFlag(intptr_t value) override { return m_flag = value; }
  intptr_t GetFlag() override { return m_flag; }
  int32_t RemoveSrcFile(const char* name) override;
  I_PrjStatSrcFileInfo* FindSrcFileInfo(const char* fileName) override;
  I_CUList<I_PrjStatSrcFileInfo>* GetSrcFileInfoList() override;
  I_PrjStatAudioEquInfo* FindAudioEquInfo(const char* key) override;
  I_PrjStatAudioEquInfo* FindAudioEquInfoByName(const char* name) override;
  void ClearUserCmdIndexInfo() override { m_userCmdIndex.Clear(); }
  int32_t SetUserCmdIndexInfo(const char* file, int32_t line, int32_t maxIndex) override {
    return m_userCmdIndex.Set(file, line, maxIndex);
  }
  I_SrcEventIndexInfo* GetUserCmdIndexInfo() override { return &m_userCmdIndex; }
  int32_t SaveUserCmdIndexInfo(I_CUIniFile* ini) override { return m_userCmdIndex.Save(ini); }
  I_PrjStatResInfo* FindResInfoByFile(const char* title) override;
  int32_t ClearReplaceNames() override;
  int32_t QueryInterface(int32_t id, void** out) override;
  I_PrjStatResInfo* FindResInfoByReplaceName(const char* text) override;
  I_PrjStatAudioEquInfo* FindAudioEquInfoByReplaceName(const char* text) override;
  int32_t CollectReferencingFiles(const char* name, I_CUStringList* out) override;
  int32_t RemoveResInfo(const char* key) override;
  int32_t RemoveResInfoSourceRef(const char* key, const char* file, int32_t line) override;
  int32_t RemoveAudioEquInfo(const char* key) override;
  int32_t RemoveAudioEquInfoSourceRef(const char* key, const char* file, int32_t line) override;
  void ClearInstrumentIndexInfo() override;
  int32_t SetInstrumentSrcIndexInfo(const char* file, int32_t line, int32_t maxIndex) override {
    return m_instrumentIndex.Set(file, line, maxIndex);
  }
  I_SrcEventIndexInfo* GetInstrumentSrcIndexInfo() override { return &m_instrumentIndex; }
  int32_t SaveInstrumentSrcIndexInfo(I_CUIniFile* ini) override {
    return m_instrumentIndex.Save(ini);
  }
  int32_t GetFlag2() override { return m_flag2; }
  int32_t SetFlag2(int32_t value) override { return m_flag2 = value; }

  // I_ModuleStatInfoMgr2
  I_PrjStatAudioEquInfo* AddAudioEquInfoWithName(const char* key, const char* name,
                                                 const char* srcFile, int32_t line) override;
  I_PrjStatAudioEquInfo* FindAudioEquInfoByKeyAndName(const char* key,
                                                      const char* name) override;
  int32_t RemoveAudioEquInfoByKeyAndName(const char* key, const char* name) override;
  I_PrjStatLabelCallInfo* AddLabelCallInfo(const char* name, int32_t callKind,
                                           const char* srcFile, int32_t line) override;
  int32_t RemoveLabelCallInfo(const char* name) override;
  int32_t RemoveLabelCallSourceRef(const char* name, const char* file, int32_t line) override;
  I_PrjStatLabelCallInfo* FindLabelCallInfo(const char* name) override;
  I_PrjStatLabelCallInfoList* GetLabelCallInfoList() override;
  I_PrjStatSectionInfo* AddSectionInfo(const char* name, const char* srcFile,
                                       int32_t line) override;
  int32_t RemoveSectionInfo(const char* name) override;
  int32_t RemoveSectionSourceRef(const char* name, const char* file, int32_t line) override;
  I_PrjStatSectionInfo* FindSectionInfo(const char* name) override;
  I_PrjStatSectionInfoList* GetSectionInfoList() override;
  I_PrjStatRamAllocateInfo* AddRamAllocateInfo(const char* name, uint32_t size,
                                               const char* srcFile, int32_t line) override;
  int32_t RemoveRamAllocateInfo(const char* name) override;
  int32_t RemoveRamAllocateSourceRef(const char* name, const char* file, int32_t line) override;
  I_PrjStatRamAllocateInfo* FindRamAllocateInfo(const char* name) override;
  I_PrjStatRamAllocateInfoList* GetRamAllocateInfoList() override;
  I_InterfaceQuery* SetOuterObject(I_InterfaceQuery* object) override {
    return m_outer = object;
  }
  I_InterfaceQuery* TakeOuterObject() override { return Take(m_outer); }
  void* SetQueryObject10(void* object) override { return m_queryObject10 = object; }
  void* TakeQueryObject10() override { return Take(m_queryObject10); }
  void* SetQueryObject11(void* object) override { return m_queryObject11 = object; }
  void* TakeQueryObject11() override { return Take(m_queryObject11); }

  // Direct access for tests and for the build object, which owns the hub.
  C_ResInfoRepository& Repository() { return m_repository; }

 private:
  template <typename T>
  static T* Take(T*& slot) {
    T* taken = slot;
    slot = nullptr;
    return taken;
  }

  // Members in construction order; the destructor runs in reverse, so the
  // repository, whose lists destroy every statistic, goes last.
  C_ResInfoRepository m_repository;
  C_PrjStatResInfoList* const m_resInfos;
  C_PrjStatAudioEquInfoList* const m_audioEquInfos;
  C_PrjStatLabelCallInfoList* const m_labelCalls;
  C_PrjStatSectionInfoList* const m_sections;
  C_PrjStatRamAllocateInfoList* const m_ramAllocations;
  C_PrjStatSrcFileInfoList* const m_srcFiles;
  C_SrcEventIndexInfo m_userCmdIndex{"UserCmd"};
  C_SrcEventIndexInfo m_instrumentIndex{"Instrument"};
  C_InstrumentIndexInfo m_instrumentIndexInfo;
  C_ModuleStatResInfoManipulator m_manipulator;
  // The CueWeave manager only stores the configuration's address: the
  // configuration is constructed right after it.
  C_CueWeaveInfoMgr m_cueWeave;
  C_SynthLibConfigInfoMgr m_synthLibConfig;
  C_FlexpinPinMapInfoMgr m_flexpin;
  C_ExtStorageInfoMgr m_extStorage;
  I_InterfaceQuery* m_outer = nullptr;
  void* m_queryObject10 = nullptr;
  void* m_queryObject11 = nullptr;
  C_IRProtocolInfoMgr m_irProtocols;
  C_CUString m_textA;
  C_CUString m_textB;
  intptr_t m_flag = 0;
  int32_t m_flag2 = 0;
};

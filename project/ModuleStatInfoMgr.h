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
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/PrjStat.h"
#include "interfaces/hub/ResInfoManipulator.h"
#include "project/CueWeaveInfoMgr.h"
#include "project/ExtStorageInfoMgr.h"
#include "project/FlexpinPinMapInfo.h"
#include "project/IRProtocols.h"
#include "project/InstrumentIndexInfo.h"
#include "project/ModuleStatResInfoManipulator.h"
#include "project/ResInfoRepository.h"
#include "project/SynthLibConfig.h"

#include <cstdint>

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

class C_ModuleStatInfoMgr final : public I_ModuleStatInfoMgr,
                                  public I_ModuleStatInfoMgr2,
                                  public I_ResLookupChanges {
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

  // The resource list's change count (the list that FindResInfoByFile
  // searches).
  uint64_t GetResLookupChangeCount() const override { return m_resInfos->GetChangeCount(); }

  // The CueWeave settings object that QueryInterface hands out for ids 3
  // and 6, for an owner that takes what the interface has no operation for.
  C_CueWeaveInfoMgr& GetCueWeaveInfo() { return m_cueWeave; }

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

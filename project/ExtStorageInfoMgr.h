// The face through which callers reach the resources and audio equations
// that go to external storage. It keeps no statistics of its own: it works
// on the repository's two "Ext Storage" lists, whose statistics register
// with the same source-file list as the main lists, and it answers
// interface queries through its owner hub.
//
// The hub constructs it as a member and hands it out for QueryInterface id
// 9; callers never free it. Statistic results are the statistics'
// interface faces, still owned by the lists.
#pragma once
#include "interfaces/hub/ExtStorageInfoMgr.h"
#include "interfaces/hub/PrjStat.h"

#include <cstdint>

class I_ModuleStatInfoMgr;
class C_PrjStatResInfoList;
class C_PrjStatAudioEquInfoList;
class C_PrjStatSrcFileInfoList;
class C_ResInfoRepository;

class C_ExtStorageInfoMgr final : public I_ExtStorageInfoMgr {
 public:
  // Neither the hub nor the repository is owned; both must outlive this
  // object (the hub constructs it after the repository).
  C_ExtStorageInfoMgr(I_ModuleStatInfoMgr* owner, C_ResInfoRepository* repository);
  C_ExtStorageInfoMgr(const C_ExtStorageInfoMgr&) = delete;
  C_ExtStorageInfoMgr& operator=(const C_ExtStorageInfoMgr&) = delete;

  int32_t QueryInterface(int32_t id, void** out) override;
  I_PrjStatResInfo* AddResInfo(const char* key, const char* srcFile, int32_t line) override;
  I_PrjStatAudioEquInfo* AddAudioEquInfoWithName(const char* key, const char* name,
                                                 const char* srcFile, int32_t line) override;
  I_PrjStatResInfo* FindResInfo(const char* key) override;
  I_PrjStatResInfo* FindResInfoByFile(const char* title) override;
  I_PrjStatResInfoList* GetResInfoList() override;
  I_PrjStatAudioEquInfoList* GetAudioEquInfoList() override;
  I_PrjStatAudioEquInfo* FindAudioEquInfo(const char* key) override;
  I_PrjStatAudioEquInfo* FindAudioEquInfoByName(const char* name) override;
  I_PrjStatAudioEquInfo* FindAudioEquInfoByKeyAndName(const char* key,
                                                      const char* name) override;
  int32_t RemoveResInfo(const char* key) override;
  int32_t RemoveResInfoSourceRef(const char* key, const char* file, int32_t line) override;
  int32_t RemoveAudioEquInfo(const char* key) override;
  int32_t RemoveAudioEquInfoByKeyAndName(const char* key, const char* name) override;
  int32_t RemoveAudioEquInfoSourceRef(const char* key, const char* file, int32_t line) override;
  int32_t SetValue(int32_t value) override { return m_value = value; }
  int32_t GetValue() override { return m_value; }

 private:
  I_ModuleStatInfoMgr* m_owner;
  C_PrjStatResInfoList* m_resInfos;
  C_PrjStatAudioEquInfoList* m_audioEquInfos;
  // Kept beside the lists it belongs with; no operation here uses it.
  C_PrjStatSrcFileInfoList* m_srcFiles;
  int32_t m_value = 0;
};

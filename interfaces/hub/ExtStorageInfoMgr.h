// The face through which callers reach the resources and audio equations
// that go to external storage (hub id 9). The hub's C_ExtStorageInfoMgr
// (project/ExtStorageInfoMgr.h) implements it; callers never free it.
// Statistic results are the statistics' interface faces, still owned by
// the lists.
#pragma once
#include "interfaces/hub/PrjStat.h"

#include <cstdint>

// Operations in slot order. No destructor slot: the hub owns the object.
class I_ExtStorageInfoMgr {
 public:
  // 0: the owner hub's QueryInterface with the same arguments.
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;
  // 1: find-or-add by key; with a non-null source file the reference is
  // added too.
  virtual I_PrjStatResInfo* AddResInfo(const char* key, const char* srcFile, int32_t line) = 0;
  // 2: find-or-add by key and name.
  virtual I_PrjStatAudioEquInfo* AddAudioEquInfoWithName(const char* key, const char* name,
                                                         const char* srcFile, int32_t line) = 0;
  virtual I_PrjStatResInfo* FindResInfo(const char* key) = 0;           // 3
  // 4: the first resource whose key, read as a path, has this name
  // without folder and extension.
  virtual I_PrjStatResInfo* FindResInfoByFile(const char* title) = 0;
  virtual I_PrjStatResInfoList* GetResInfoList() = 0;                   // 5
  virtual I_PrjStatAudioEquInfoList* GetAudioEquInfoList() = 0;         // 6
  virtual I_PrjStatAudioEquInfo* FindAudioEquInfo(const char* key) = 0;         // 7
  virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByName(const char* name) = 0;  // 8
  // 9: null when either text is null.
  virtual I_PrjStatAudioEquInfo* FindAudioEquInfoByKeyAndName(const char* key,
                                                              const char* name) = 0;
  virtual int32_t RemoveResInfo(const char* key) = 0;                   // 10
  virtual int32_t RemoveResInfoSourceRef(const char* key, const char* file,
                                         int32_t line) = 0;             // 11
  virtual int32_t RemoveAudioEquInfo(const char* key) = 0;              // 12
  virtual int32_t RemoveAudioEquInfoByKeyAndName(const char* key, const char* name) = 0;  // 13
  virtual int32_t RemoveAudioEquInfoSourceRef(const char* key, const char* file,
                                              int32_t line) = 0;        // 14
  // 15, 16: a value kept for the caller; the setter returns it.
  virtual int32_t SetValue(int32_t value) = 0;
  virtual int32_t GetValue() = 0;

 protected:
  ~I_ExtStorageInfoMgr() = default;
};

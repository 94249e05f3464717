/*
 * Passes calls about external resources and audio equations on to two lists that the repository
 * supplies, and passes interface queries to the owner. The constructor takes the list pointers
 * once, and the find, add and remove methods then work directly on those lists, returning their
 * results unchanged. The lists hold the shared state, so a change made here is seen by anyone else
 * who uses the same lists.
 */
#include "project/ExtStorageInfoMgr.h"

#include "project/ModuleStatInfoMgr.h"
#include "project/ResInfoRepository.h"

// The repository is dereferenced at once and so must not be null; a null owner is accepted,
// because QueryInterface tests for it.
C_ExtStorageInfoMgr::C_ExtStorageInfoMgr(I_ModuleStatInfoMgr* owner,
                                         C_ResInfoRepository* repository)
    : m_owner(owner),
      m_resInfos(repository->ExtResInfos()),
      m_audioEquInfos(repository->ExtAudioEquInfos()),
      m_srcFiles(repository->SrcFiles()) {}

int32_t C_ExtStorageInfoMgr::QueryInterface(int32_t id, void** out) {
  if (m_owner) return m_owner->QueryInterface(id, out);
  // With no owner to ask, the result is cleared so that the caller is not left with an old pointer
  // beside the 0.
  if (out) *out = nullptr;
  return 0;
}

I_PrjStatResInfo* C_ExtStorageInfoMgr::AddResInfo(const char* key, const char* srcFile,
                                                  int32_t line) {
  // A negative line wraps, so -1 reaches the list as 4294967295. RemoveResInfoSourceRef casts the
  // same way, which keeps the numbers given for adding and removing equal.
  return m_resInfos->FindOrAdd(key, srcFile, static_cast<uint32_t>(line));
}

I_PrjStatAudioEquInfo* C_ExtStorageInfoMgr::AddAudioEquInfoWithName(const char* key,
                                                                    const char* name,
                                                                    const char* srcFile,
                                                                    int32_t line) {
  return m_audioEquInfos->FindOrAddWithName(key, name, srcFile, static_cast<uint32_t>(line));
}

I_PrjStatResInfo* C_ExtStorageInfoMgr::FindResInfo(const char* key) {
  return m_resInfos->FindByKey(key);
}

I_PrjStatResInfo* C_ExtStorageInfoMgr::FindResInfoByFile(const char* title) {
  return m_resInfos->FindByFile(title);
}

I_PrjStatResInfoList* C_ExtStorageInfoMgr::GetResInfoList() { return m_resInfos; }

I_PrjStatAudioEquInfoList* C_ExtStorageInfoMgr::GetAudioEquInfoList() { return m_audioEquInfos; }

I_PrjStatAudioEquInfo* C_ExtStorageInfoMgr::FindAudioEquInfo(const char* key) {
  return m_audioEquInfos->FindByKey(key);
}

I_PrjStatAudioEquInfo* C_ExtStorageInfoMgr::FindAudioEquInfoByName(const char* name) {
  return m_audioEquInfos->FindByName(name);
}

I_PrjStatAudioEquInfo* C_ExtStorageInfoMgr::FindAudioEquInfoByKeyAndName(const char* key,
                                                                         const char* name) {
  return m_audioEquInfos->FindByKeyAndName(key, name);
}

int32_t C_ExtStorageInfoMgr::RemoveResInfo(const char* key) { return m_resInfos->Remove(key); }

int32_t C_ExtStorageInfoMgr::RemoveResInfoSourceRef(const char* key, const char* file,
                                                    int32_t line) {
  return m_resInfos->RemoveSourceRef(key, file, static_cast<uint32_t>(line));
}

int32_t C_ExtStorageInfoMgr::RemoveAudioEquInfo(const char* key) {
  return m_audioEquInfos->Remove(key);
}

int32_t C_ExtStorageInfoMgr::RemoveAudioEquInfoByKeyAndName(const char* key, const char* name) {
  return m_audioEquInfos->RemoveByKeyAndName(key, name);
}

int32_t C_ExtStorageInfoMgr::RemoveAudioEquInfoSourceRef(const char* key, const char* file,
                                                         int32_t line) {
  return m_audioEquInfos->RemoveSourceRef(key, file, static_cast<uint32_t>(line));
}

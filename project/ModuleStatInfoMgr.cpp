/*
 * Implements the module information hub mostly by forwarding to the statistics lists of one
 * C_ResInfoRepository, whose addresses the constructor fetches once. Additions carry a key or name
 * with a source file and line, and RemoveSrcFile uses those references to decide which statistics
 * can go. QueryInterface is the way from the hub to its section managers and, for ids it does not
 * handle, to the outer object. The user-command and instrument source records are kept beside the
 * repository and are written by C_SrcEventIndexInfo::Save.
 */
#include "project/ModuleStatInfoMgr.h"

#include "common/MsgBoxEx.h"

namespace {

// Both records of the hub are saved into this one section, so only the name prefix keeps their
// keys apart: UserCmdSrcFile beside InstrumentSrcFile.
constexpr const char* kBuildOptionSection = "BuildOption";

// The interfaces carry signed lines, the lists are given unsigned ones. A negative line wraps (-1
// becomes 4294967295), but adding and removing convert alike, so both pass the same number for the
// same line.
uint32_t LineOf(int32_t line) { return static_cast<uint32_t>(line); }

}  // namespace

// ---- C_SrcEventIndexInfo -------------------------------------------------

int32_t C_SrcEventIndexInfo::Set(const char* file, int32_t line, int32_t maxIndex) {
  // Clear passes null here and relies on the string taking it as the empty text.
  m_srcFile = file;
  m_lineNo = line;
  m_maxIndexNo = maxIndex;
  return line;
}

// The three keys are written in the order file, line, maximum index. A failure stops at once and
// nothing is rolled back, so after a 0 the ini may already hold the first one or two keys.
int32_t C_SrcEventIndexInfo::Save(I_CUIniFile* ini) const {
  if (!ini) return 0;
  C_CUString key;
  // The file is stored relative to the project file's folder, followed by
  // the path as it was given, so that a moved project still finds it.
  key.Format("%sSrcFile", m_name.GetText());
  if (!ini->SetString(kBuildOptionSection, key.GetText(), m_srcFile.GetText(), 1, 1, 1)) return 0;
  key.Format("%sSrcLineNo", m_name.GetText());
  if (!ini->SetInt(kBuildOptionSection, key.GetText(), m_lineNo, 1)) return 0;
  key.Format("%sMaxIndexNo", m_name.GetText());
  if (!ini->SetInt(kBuildOptionSection, key.GetText(), m_maxIndexNo, 1)) return 0;
  return 1;
}

// ---- C_ModuleStatInfoMgr -------------------------------------------------

C_ModuleStatInfoMgr::C_ModuleStatInfoMgr()
    : m_resInfos(m_repository.ResInfos()),
      m_audioEquInfos(m_repository.AudioEquInfos()),
      m_labelCalls(m_repository.LabelCalls()),
      m_sections(m_repository.Sections()),
      m_ramAllocations(m_repository.RamAllocations()),
      m_srcFiles(m_repository.SrcFiles()),
      m_manipulator(this),
      m_cueWeave(&m_synthLibConfig),
      m_extStorage(this, &m_repository) {}

C_ModuleStatInfoMgr::~C_ModuleStatInfoMgr() = default;

I_PrjStatResInfo* C_ModuleStatInfoMgr::AddResInfo(const char* key, const char* srcFile,
                                                  int32_t line) {
  return m_resInfos->FindOrAdd(key, srcFile, LineOf(line));
}

I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::AddAudioEquInfo(const char* key, const char* srcFile,
                                                            int32_t line) {
  return m_audioEquInfos->FindOrAdd(key, srcFile, LineOf(line));
}

I_PrjStatResInfo* C_ModuleStatInfoMgr::FindResInfo(const char* key) {
  return m_resInfos->FindByKey(key);
}

// This is the hub's own list, not a copy: a change made through it is seen by every other resource
// operation here.
I_PrjStatResInfoList* C_ModuleStatInfoMgr::GetResInfoList() { return m_resInfos; }

I_PrjStatAudioEquInfoList* C_ModuleStatInfoMgr::GetAudioEquInfoList() { return m_audioEquInfos; }

// The order of the steps matters: a statistic that only this file refers to still counts as
// referenced until RemoveFile has stripped the file's references, so sweeping first would leave it
// behind. A null name gives 0.
int32_t C_ModuleStatInfoMgr::RemoveSrcFile(const char* name) {
  if (!name) return 0;
  // An unknown file counts as already removed: the result is 1 and no list is swept.
  if (!m_srcFiles->FindByFileName(name)) return 1;
  // Strip the file's references from what it lists and drop its entry ...
  m_srcFiles->RemoveFile(name);
  // ... then every statistic that no source refers to any more. RAM
  // allocations stay: their blocks are laid out for the whole project.
  m_resInfos->RemoveUnreferenced();
  m_audioEquInfos->RemoveUnreferenced();
  m_labelCalls->RemoveUnreferenced();
  m_sections->RemoveUnreferenced();
  return 1;
}

I_PrjStatSrcFileInfo* C_ModuleStatInfoMgr::FindSrcFileInfo(const char* fileName) {
  return m_srcFiles->FindByFileName(fileName);
}

I_CUList<I_PrjStatSrcFileInfo>* C_ModuleStatInfoMgr::GetSrcFileInfoList() { return m_srcFiles; }

I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfo(const char* key) {
  return m_audioEquInfos->FindByKey(key);
}

I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfoByName(const char* name) {
  return m_audioEquInfos->FindByName(name);
}

// The resource manipulator's Lookup comes in through this operation, so how names match here also
// decides what Lookup can find.
I_PrjStatResInfo* C_ModuleStatInfoMgr::FindResInfoByFile(const char* title) {
  return m_resInfos->FindByFile(title);
}

// Clears the names in both lists but returns the number of equations alone: 5 resources and 2
// equations give 2.
int32_t C_ModuleStatInfoMgr::ClearReplaceNames() {
  for (int32_t i = 0; i < m_resInfos->GetCount(); ++i) m_resInfos->GetAt(i)->ClearReplaceName();
  int32_t count = m_audioEquInfos->GetCount();
  for (int32_t i = 0; i < count; ++i) m_audioEquInfos->GetAt(i)->ClearReplaceName();
  return count;
}

// The caller gets an untyped pointer and must cast it back to the interface that belongs to the
// id. Each case therefore converts to that interface first: the hub has several base classes,
// whose addresses inside the object can differ.
int32_t C_ModuleStatInfoMgr::QueryInterface(int32_t id, void** out) {
  // The interface is called from the host and the translator: a null out
  // pointer is refused rather than written through.
  if (!out) return 0;
  switch (id) {
    case kHubInfoMgr: *out = static_cast<I_ModuleStatInfoMgr*>(this); return 1;
    case kHubResInfoManipulator:
      *out = static_cast<I_ResInfoManipulator*>(&m_manipulator);
      return 1;
    case kHubCueWeaveInfo:
    // Two ids share one answer, and both give the I_CueWeaveInfoMgr2 pointer.
    case kHubCueWeaveInfo2: *out = static_cast<I_CueWeaveInfoMgr2*>(&m_cueWeave); return 1;
    case kHubInfoMgr2: *out = static_cast<I_ModuleStatInfoMgr2*>(this); return 1;
    case kHubInstrumentIndexInfo:
      *out = static_cast<I_InstrumentIndexInfo*>(&m_instrumentIndexInfo);
      return 1;
    case kHubSynthLibConfig:
      *out = static_cast<I_SynthLibConfigInfoMgr*>(&m_synthLibConfig);
      return 1;
    case kHubFlexpinPinMap: *out = static_cast<I_FlexpinPinMapInfoMgr*>(&m_flexpin); return 1;
    case kHubExtStorage: *out = static_cast<I_ExtStorageInfoMgr*>(&m_extStorage); return 1;
    // The stored pointer goes out as it is. Before one is set, or after TakeQueryObject10, the
    // result is still 1 while the pointer is null, so callers have to test the pointer too. Id 11
    // behaves the same way.
    case kHubQueryObject10: *out = m_queryObject10; return 1;
    case kHubQueryObject11: *out = m_queryObject11; return 1;
    case kHubIRProtocols: *out = static_cast<I_IRProtocolInfoMgr*>(&m_irProtocols); return 1;
    default: break;
  }
  // The hub's own ids come first, so the outer object cannot replace them. Its answer is returned
  // unchanged. It must not pass an unknown id back to this hub, or the two would call each other
  // without end.
  if (m_outer) return m_outer->QueryInterface(id, out);
  *out = nullptr;
  return 0;
}

I_PrjStatResInfo* C_ModuleStatInfoMgr::FindResInfoByReplaceName(const char* text) {
  return m_resInfos->FindByReplaceName(text);
}

I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfoByReplaceName(const char* text) {
  return m_audioEquInfos->FindByReplaceName(text);
}

// Goes from the file to the resources and equations it lists, and from each of those to the files
// in its source references. If a.src and b.src both refer to one resource listed for a.src, asking
// for a.src adds both names. Label calls, sections and RAM allocations are not followed. The
// output list is not emptied first, so results of several calls can be gathered in it.
int32_t C_ModuleStatInfoMgr::CollectReferencingFiles(const char* name, I_CUStringList* out) {
  C_PrjStatSrcFileInfo* file = m_srcFiles->FindByFileName(name);
  if (!file || !out) return 0;
  auto addFilesOf = [out](C_SrcFileLineList* refs) {
    // A statistic without a reference list is passed over by the null test in the loop condition.
    for (int32_t i = 0; refs && i < refs->GetCount(); ++i) {
      AddStringIfAbsent(out, refs->GetAt(i)->GetFileName());
    }
  };
  I_CUElementList<I_PrjStatResInfo*>* resources = file->GetResInfoList();
  for (int32_t i = 0; i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* info = nullptr;
    if (resources->GetAt(i, &info) && info) addFilesOf(info->GetSourceRefs());
  }
  I_CUElementList<I_PrjStatAudioEquInfo*>* equations = file->GetAudioEquInfoList();
  for (int32_t i = 0; i < equations->GetCount(); ++i) {
    I_PrjStatAudioEquInfo* info = nullptr;
    if (equations->GetAt(i, &info) && info) addFilesOf(info->GetSourceRefs());
  }
  return 1;
}

int32_t C_ModuleStatInfoMgr::RemoveResInfo(const char* key) { return m_resInfos->Remove(key); }

int32_t C_ModuleStatInfoMgr::RemoveResInfoSourceRef(const char* key, const char* file,
                                                    int32_t line) {
  return m_resInfos->RemoveSourceRef(key, file, LineOf(line));
}

int32_t C_ModuleStatInfoMgr::RemoveAudioEquInfo(const char* key) {
  return m_audioEquInfos->Remove(key);
}

int32_t C_ModuleStatInfoMgr::RemoveAudioEquInfoSourceRef(const char* key, const char* file,
                                                         int32_t line) {
  return m_audioEquInfos->RemoveSourceRef(key, file, LineOf(line));
}

// The two belong together: the first records where the indexes were defined and the highest one,
// the second which file has each index. Clearing just one would leave a maximum index that
// describes an empty table, or the reverse.
void C_ModuleStatInfoMgr::ClearInstrumentIndexInfo() {
  m_instrumentIndex.Clear();
  m_instrumentIndexInfo.Clear();
}

// ---- Second face -----------------------------------------------------------

I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::AddAudioEquInfoWithName(const char* key,
                                                                    const char* name,
                                                                    const char* srcFile,
                                                                    int32_t line) {
  // Uses the same list as AddAudioEquInfo, so these equations are also reached by
  // FindAudioEquInfo, ClearReplaceNames and the sweep in RemoveSrcFile.
  return m_audioEquInfos->FindOrAddWithName(key, name, srcFile, LineOf(line));
}

I_PrjStatAudioEquInfo* C_ModuleStatInfoMgr::FindAudioEquInfoByKeyAndName(const char* key,
                                                                         const char* name) {
  return m_audioEquInfos->FindByKeyAndName(key, name);
}

int32_t C_ModuleStatInfoMgr::RemoveAudioEquInfoByKeyAndName(const char* key, const char* name) {
  return m_audioEquInfos->RemoveByKeyAndName(key, name);
}

I_PrjStatLabelCallInfo* C_ModuleStatInfoMgr::AddLabelCallInfo(const char* name, int32_t callKind,
                                                              const char* srcFile, int32_t line) {
  return m_labelCalls->AddCall(name, callKind, srcFile, LineOf(line));
}

int32_t C_ModuleStatInfoMgr::RemoveLabelCallInfo(const char* name) {
  return m_labelCalls->Remove(name);
}

int32_t C_ModuleStatInfoMgr::RemoveLabelCallSourceRef(const char* name, const char* file,
                                                      int32_t line) {
  return m_labelCalls->RemoveSourceRef(name, file, LineOf(line));
}

I_PrjStatLabelCallInfo* C_ModuleStatInfoMgr::FindLabelCallInfo(const char* name) {
  return m_labelCalls->FindByKey(name);
}

I_PrjStatLabelCallInfoList* C_ModuleStatInfoMgr::GetLabelCallInfoList() { return m_labelCalls; }

I_PrjStatSectionInfo* C_ModuleStatInfoMgr::AddSectionInfo(const char* name, const char* srcFile,
                                                          int32_t line) {
  return m_sections->FindOrAdd(name, srcFile, LineOf(line));
}

int32_t C_ModuleStatInfoMgr::RemoveSectionInfo(const char* name) {
  return m_sections->Remove(name);
}

int32_t C_ModuleStatInfoMgr::RemoveSectionSourceRef(const char* name, const char* file,
                                                    int32_t line) {
  return m_sections->RemoveSourceRef(name, file, LineOf(line));
}

I_PrjStatSectionInfo* C_ModuleStatInfoMgr::FindSectionInfo(const char* name) {
  return m_sections->FindByKey(name);
}

I_PrjStatSectionInfoList* C_ModuleStatInfoMgr::GetSectionInfoList() { return m_sections; }

I_PrjStatRamAllocateInfo* C_ModuleStatInfoMgr::AddRamAllocateInfo(const char* name,
                                                                  uint32_t size,
                                                                  const char* srcFile,
                                                                  int32_t line) {
  // RemoveSrcFile does not sweep this list, so an allocation that is no longer wanted has to be
  // removed by name.
  return m_ramAllocations->AddWithSize(name, size, srcFile, LineOf(line));
}

int32_t C_ModuleStatInfoMgr::RemoveRamAllocateInfo(const char* name) {
  return m_ramAllocations->Remove(name);
}

int32_t C_ModuleStatInfoMgr::RemoveRamAllocateSourceRef(const char* name, const char* file,
                                                        int32_t line) {
  return m_ramAllocations->RemoveSourceRef(name, file, LineOf(line));
}

I_PrjStatRamAllocateInfo* C_ModuleStatInfoMgr::FindRamAllocateInfo(const char* name) {
  return m_ramAllocations->FindByKey(name);
}

I_PrjStatRamAllocateInfoList* C_ModuleStatInfoMgr::GetRamAllocateInfoList() {
  return m_ramAllocations;
}

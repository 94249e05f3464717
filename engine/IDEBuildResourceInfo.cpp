// The resource information of a build: the project's definition (".nres"
// with its ".uid") turned into resource statistics, with every location and
// sound property that the chip cannot honour switched back; the location
// auto-adjust after the sources were assembled; and the guarded start of
// the resource conversion.
#include "engine/IDEBuildK640.h"

#include "engine/BuildStrings.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "common/ResFileTypes.h"
#include "common/ResSystematizer.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "resources/melody/ResSettingsRecord.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int32_t kStateUsed = 1;     // state bit 1 of a resource entry
constexpr int32_t kStateDropped = 2;  // state bit 2: deleted by the next full generation

bool IsSoundKind(int32_t kind) { return kind == kVaResKindVoice || kind == kVaResKindMelody; }

template <typename Face>
Face* ResInfoHubObject(I_ModuleStatInfoMgr* hub, int32_t id) {
  void* object = nullptr;
  if (!hub || !hub->QueryInterface(id, &object)) return nullptr;
  return static_cast<Face*>(object);
}

C_CUString BaseName(const char* path) { return C_CUFilePath(path).GetName(); }

// The hub's type code of a resource file: by its extension, else the
// definition's own file kind.
int32_t TypeCodeOf(I_VaResEntry* entry) {
  const uint32_t byExtension = GetResTypeByExtension(FilePathExtension(entry->GetPath()));
  return byExtension ? static_cast<int32_t>(byExtension) : entry->GetFileKind();
}

// The sources' lined references of the statistics that are made again, kept
// while the statistics are gone: thousands of references name the same few
// source files, so each file name is kept once and a reference is its
// name's number and its line.
class C_KeptSourceRefs {
 public:
  // Starts the references of one statistic's key.
  void StartKey(const char* key) { m_keys.push_back({key, m_refs.size()}); }
  void Add(const char* file, uint32_t line) {
    auto at = m_fileNumbers.find(std::string_view(file));
    if (at == m_fileNumbers.end()) {
      // The map's key is a view of the kept copy, which stays put.
      const std::string& kept = m_files.emplace_back(file);
      at = m_fileNumbers.emplace(std::string_view(kept), m_files.size() - 1).first;
    }
    m_refs.push_back({at->second, line});
  }
  // Calls take(key, file, line) for every reference, key by key in the
  // order they were kept.
  template <typename Take>
  void ForEach(Take take) const {
    for (size_t k = 0; k < m_keys.size(); ++k) {
      const size_t end = k + 1 < m_keys.size() ? m_keys[k + 1].firstRef : m_refs.size();
      take.StartKey(m_keys[k].key.c_str(), m_keys[k].firstRef == end);
      for (size_t r = m_keys[k].firstRef; r < end; ++r)
        take.Ref(m_files[m_refs[r].file].c_str(), m_refs[r].line);
    }
  }

 private:
  struct S_Key {
    std::string key;
    size_t firstRef;
  };
  struct S_Ref {
    size_t file;
    uint32_t line;
  };
  std::vector<S_Key> m_keys;
  std::vector<S_Ref> m_refs;
  std::deque<std::string> m_files;
  std::unordered_map<std::string_view, size_t> m_fileNumbers;
};

// Every entry id with the state bit, in list order.
std::vector<int32_t> IdsWithState(I_VaResList* list, int32_t bit) {
  std::vector<int32_t> ids;
  list->ResetToHead();
  while (I_VaResEntry* entry = list->GetNext()) {
    if (entry->TestState(bit)) ids.push_back(entry->GetId());
  }
  return ids;
}

}  // namespace

int32_t C_IDEBuildK640::GetResourceDefinitionPath(char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = '\0';
  C_CUString path;
  if (!m_resourceManager) {
    I_BuildFolder* folder = m_folders[kFolderInternalResource];
    const char* entry = folder ? folder->GetCurrentEntry(-1, 0) : nullptr;
    path = entry ? entry : "";
  } else if (m_resourceManager->UsesDefinitionFolder()) {
    const char* folder = m_resourceManager->GetDefinitionFolder();
    path = C_CUString(folder ? folder : "") + BaseName(m_activeDefinitionFile.GetText()) + ".uid";
  } else {
    // Only the final ".nres" goes: the folders keep their case.
    path = m_activeDefinitionFile;
    const size_t length = path.size();
    if (length >= 5 && strcasecmp(path.GetText() + length - 5, ".nres") == 0) {
      path = C_CUString(std::string(path.GetText(), length - 5).c_str()) + ".uid";
    }
  }
  if (path.size() >= size) {
    SendLineF(OUTPUT_ERROR, "The definition path is too long: %s", path.GetText());
    return 0;
  }
  std::memcpy(buffer, path.GetText(), path.size() + 1);
  return 1;
}

void C_IDEBuildK640::AdjustSoundProperties(I_VaResEntry* entry, const char* path,
                                           ResSettingsRecord* record, bool quoteClosed) {
  VaChipSettings* settings = m_resourceManager->GetChipSettings();
  int32_t nscSwitch = record ? record->NscSwitch : entry->GetProperty(kVaResPropNscSwitch);
  int32_t nscLevel = record ? record->NscLevel : entry->GetProperty(kVaResPropNscLevel);
  int32_t velLevel = record ? record->VelLevel : entry->GetProperty(kVaResPropVelLevel);
  const char* close = quoteClosed ? "\"" : "";
  if (settings && !settings->nscSupported && nscSwitch) {
    SendLineF(OUTPUT_WARNING, "Resource (%s) auto adjusted NSC from \"Level%d\" to \"Off%s",
              BaseName(path).GetText(), nscLevel, close);
    nscSwitch = 0;
    nscLevel = 0;
  }
  if (settings && !settings->velSupported && velLevel) {
    SendLineF(OUTPUT_WARNING, "Resource (%s) auto adjusted VEL from \"Level%d\" to \"Off%s",
              BaseName(path).GetText(), velLevel, close);
    velLevel = 0;
  }
  entry->SetProperty(kVaResPropNscSwitch, nscSwitch);
  entry->SetProperty(kVaResPropNscLevel, nscLevel);
  entry->SetProperty(kVaResPropVelLevel, velLevel);
  if (record) {
    record->NscSwitch = nscSwitch;
    record->NscLevel = static_cast<uint16_t>(nscLevel);
    record->VelLevel = static_cast<uint8_t>(velLevel);
  }
}

int32_t C_IDEBuildK640::GenerateResourceInfo(int32_t force, int32_t* regenerated) {
  EnsureOutputFolders();
  if (regenerated) *regenerated = 0;
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  if (!folder || !m_resourceManager) return 1;
  // The host's folder says whether it is ready to be built; its second
  // answer is the one that counts.
  folder->IsToBeBuilt();
  if (!folder->IsToBeBuilt() || m_activeDefinitionFile.empty()) return 1;
  char uid[kBuildPathBufferSize] = {};
  if (!GetResourceDefinitionPath(uid, sizeof uid)) return 1;
  SendLine(OUTPUT_INFO, "Generating resource information ....");
  // The refresh, the change test, the check of the generated file and the
  // systematizing of the equations look at every sound file: each file is
  // read from the disk once for all of them (what this step deletes is
  // forgotten as it goes).
  platform::FileInfoScope oneQueryPerFile;
  m_resourceManager->Refresh();
  const bool forced = (m_projectData && !m_projectData->FindSrcFileInfo(uid)) ||
                      m_resourceManager->IsChanged() ||
                      (m_buildState && m_buildState->HasChangedFiles());
  const C_CUString generated = OutputOf(folder, uid);
  I_VaResList* resources = m_resourceManager->GetResourceList();
  std::vector<std::string> usedBySources;  // entries marked used, by path

  if (!force && !forced && platform::FileExists(generated.GetText()) &&
      !IsFileNewer(uid, generated.GetText())) {
    // Quick path: only the entries dropped since go.
    if (resources) {
      for (int32_t id : IdsWithState(resources, kStateDropped)) resources->DeleteById(id);
    }
    return 1;
  }

  if (regenerated) *regenerated = 1;
  SendLine(OUTPUT_INFO, C_CUFilePath(m_activeDefinitionFile.GetText()).GetFileName().GetText());
  const char* objectExtension = folder->GetObjectExtension();
  if (m_host) m_host->RegisterOutput(uid, objectExtension, 5, nullptr);

  // The search folders: the sound folders first (in reverse order), then
  // the usual ones.
  C_CUStringList searchFolders;
  AddPassArguments(uid, searchFolders);
  C_CUStringList ignored;
  RebuildResourceManagerFolders(ignored);
  for (int32_t i = 0; i < m_resourceManagerFolders.GetCount(); ++i) {
    searchFolders.InsertAt(0, m_resourceManagerFolders.GetAt(i));
  }
  platform::DeleteFile(generated.GetText());

  // Resource keys with the sources' own references to them (see below).
  C_KeptSourceRefs keptSourceRefs;
  if (m_projectData) {
    m_projectData->RemoveSrcFile(uid);
    // Every statistic but the kinds that the sources alone make.
    C_CUStringList keys;
    if (I_PrjStatResInfoList* list = m_projectData->GetResInfoList()) {
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        const int32_t kind = list->GetAt(i)->GetIndex();
        if (kind != 10 && kind != 25 && kind != 26) keys.Add(list->GetAt(i)->GetKey());
      }
    }
    // What the sources said of these resources (their lined references)
    // is kept for the statistics made again below: a source that is not
    // translated again in this build still plays them, and a statistic
    // left with the definition's reference alone would count as unused
    // and drop out of the image.
    for (int32_t i = 0; i < keys.GetCount(); ++i) {
      I_PrjStatResInfo* item = m_projectData->FindResInfo(keys.GetAt(i));
      C_SrcFileLineList* refs = item ? item->GetSourceRefs() : nullptr;
      if (!refs || !refs->HasLinedPair()) continue;
      keptSourceRefs.StartKey(keys.GetAt(i));
      for (int32_t r = 0; r < refs->GetCount(); ++r) {
        const I_SrcFileLine* ref = refs->GetAt(r);
        if (ref && ref->GetLineNo() != C_SrcFileLineList::kNoLine && ref->GetFileName()) {
          keptSourceRefs.Add(ref->GetFileName(), ref->GetLineNo());
        }
      }
    }
    for (int32_t i = 0; i < keys.GetCount(); ++i) m_projectData->RemoveResInfo(keys.GetAt(i));
    // The definition's equations go with the statistics of its files (the
    // ".uid" above, the ".nres" that the systematizing below refers to):
    // they are made again from the definition. An equation that a source
    // recorded stays, and so do that source's statistics: the source may
    // have been translated earlier in this very build, and its object
    // refers to the equation's symbol, which only its translation makes.
    m_projectData->RemoveSrcFile(m_activeDefinitionFile.GetText());
  }

  VaChipSettings* settings = m_resourceManager->GetChipSettings();
  const bool external = settings && settings->externalStorage;
  I_VaEquList* equationList = m_resourceManager->GetEquationList();
  auto* hub2 = ResInfoHubObject<I_ModuleStatInfoMgr2>(m_projectData, kHubInfoMgr2);
  if (equationList && hub2) {
    equationList->ResetToHead();
    while (I_VaEquEntry* equation = equationList->GetNext()) {
      if (!equation->IsEnabled()) continue;
      if (!external && equation->GetLocation()) {
        equation->SetLocation(0);
        SendLineF(OUTPUT_WARNING,
                  "Equation (%s) auto adjusted location from \"External\" to \"Internal\"",
                  equation->GetName());
      }
      const char* file = m_resourceManager->GetFileName(equation->GetFileId());
      if (!file || !*file) continue;
      I_PrjStatAudioEquInfo* item = hub2->AddAudioEquInfoWithName(file, equation->GetName(), uid, -1);
      if (I_PrjStatResUIDInfo* part = MainPartOf(item)) {
        part->SetFlagsWord(part->GetFlagsWord() | 1);
        part->SetMemory(equation->GetLocation() ? 1 : 0);
        part->SetText(equation->GetText());
        item->SetInternal(1);
      }
      // The systematizer reads an equation it finds by name from its
      // source text: without it, it would parse the definition file's name.
      if (item) item->SetReplaceName(equation->GetText());
    }
  }

  if (resources && m_projectData) {
    std::vector<int32_t> dropped;
    resources->ResetToHead();
    while (I_VaResEntry* entry = resources->GetNext()) {
      if (entry->TestState(kStateUsed)) {
        entry->SetState(kStateUsed, 0);
        if (!entry->TestState(kStateDropped)) usedBySources.push_back(entry->GetPath());
      }
      if (entry->TestState(kStateDropped)) {
        dropped.push_back(entry->GetId());
        continue;
      }
      if (!IsSoundKind(entry->GetKind())) continue;
      I_PrjStatResInfo* item = m_projectData->AddResInfo(entry->GetPath(), uid, -1);
      I_PrjStatResUIDInfo* part = MainPartOf(item);
      if (!part) continue;
      item->SetIndex(TypeCodeOf(entry));
      part->SetFlagsWord(part->GetFlagsWord() | 1);
      int32_t storage = entry->GetStorageIndex();
      if (!external) {
        storage = 0;
        if (entry->GetLocation()) {
          entry->SetLocation(0);
          SendLineF(OUTPUT_WARNING,
                    "Resource (%s) auto adjusted location from \"External\" to \"Internal\"",
                    BaseName(entry->GetPath()).GetText());
        }
      }
      part->SetMemory(entry->GetLocation() ? 1 : 0);
      item->SetStorageIndex(storage);
      if (entry->GetKind() == kVaResKindVoice) {
        AdjustSoundProperties(entry, entry->GetPath(), nullptr, true);
        if (ResSettingsRecord* record = item->GetSettingsRecord()) {
          record->NscSwitch = entry->GetProperty(kVaResPropNscSwitch);
          record->NscLevel = static_cast<uint16_t>(entry->GetProperty(kVaResPropNscLevel));
          record->VelLevel = static_cast<uint8_t>(entry->GetProperty(kVaResPropVelLevel));
        }
      }
      item->SetInternal(storage == 0 || storage == -1 ? 1 : 0);
    }
    for (int32_t id : dropped) resources->DeleteById(id);
  }

  // The sources' references go back to the statistics made again: each
  // statistic is found once, and takes its references itself, as adding
  // each by the key would after finding it again.
  if (m_projectData) {
    struct S_Restore {
      I_ModuleStatInfoMgr* hub;
      I_PrjStatResInfo* item = nullptr;
      void StartKey(const char* key, bool noRefs) {
        item = noRefs ? nullptr : hub->FindResInfo(key);
      }
      void Ref(const char* file, uint32_t line) {
        if (item) item->AddSourceRef(file, line);
      }
    };
    keptSourceRefs.ForEach(S_Restore{m_projectData});
  }

  // The enabled equations become resource records. A sound file that they
  // name and that no resource line lists is a file the definition uses:
  // when no source plays it either, it is made into the image from here
  // alone, and the resource manager does not watch it. (Each is named
  // once; the listed ones, which the manager watches, are left out.)
  std::string equationFiles;
  std::unordered_set<std::string> namedFiles;
  if (resources) {
    resources->ResetToHead();
    while (I_VaResEntry* entry = resources->GetNext()) {
      if (entry->GetPath()) namedFiles.insert(FoldCase(entry->GetPath()));
    }
  }
  if (equationList && m_projectData) {
    C_ResSystematizer systematizer(m_hwndOwner, ProjectChipName(), m_projectData);
    equationList->ResetToHead();
    while (I_VaEquEntry* equation = equationList->GetNext()) {
      if (!equation->IsEnabled()) continue;
      C_ResInfo info;
      info.SetProperty1(-1);
      info.SetProperty2(-1);
      info.SetProperty3(-1);
      info.SetProperty4(-1);
      info.SetProperty5(0);
      I_EquationItemList* items = nullptr;
      systematizer.Systematize(equation->GetName(), m_activeDefinitionFile.GetText(), -1, &info, 3,
                               &searchFolders, &items, nullptr);
      for (int32_t i = 0; items && i < items->GetCount(); ++i) {
        I_EquationItem* item = items->GetAt(i);
        const char* path = item ? item->GetFilePath() : nullptr;
        if (!path || !*path || !namedFiles.insert(FoldCase(path)).second) continue;
        if (!equationFiles.empty()) equationFiles.push_back(',');
        equationFiles.append(path);
      }
      if (items) items->Release();
    }
  }

  if (m_resourceCompanion) m_resourceCompanion->SetFreshInformation(1);
  // The host environment hears of the definition, which includes no file
  // and uses the sounds of its equations.
  HandDependencyLists(uid, nullptr, equationFiles.c_str());
  // The files that the last conversion produced are outputs of the
  // source folders from now on.
  const auto removeOutputs = [this](I_BuildFolder* source, const char* file) {
    std::string extensions = std::string(source->GetObjectExtension()) + '\0' + '\0';
    m_host->RemoveOutputs(file, extensions.data(), 5, GetFolderDisplayName(source));
  };
  if (m_resourceCompanion && m_host) {
    C_CUStringList& produced = m_resourceCompanion->GetProducedFiles();
    for (int32_t kind : {kFolderInternalSource, kFolderExternalSource}) {
      I_BuildFolder* source = m_folders[kind];
      if (!source) continue;
      for (int32_t i = 0; i < produced.GetCount(); ++i) removeOutputs(source, produced.GetAt(i));
    }
  }
  // So is the definition file of the active external sub-project.
  I_BuildFolder* externalSources = m_folders[kFolderExternalSource];
  I_BuildFolder* definitions = m_folders[kFolderExternalDefinition];
  if (m_host && externalSources && definitions && externalSources->GetSubFolderCount() > 0) {
    I_CUStringList* entry =
        definitions->GetSubFolderFiles(externalSources->GetSelectedSubFolder());
    if (entry && entry->GetCount() > 0 && entry->GetAt(0)) removeOutputs(definitions, entry->GetAt(0));
  }
  // The entries the sources use (marked by the auto-adjust before this
  // generation) are marked again: the mark is what the program information
  // counts a listed resource by, and a full generation must not make the
  // placed resources of the sources read as 0 bytes.
  for (const std::string& path : usedBySources) {
    if (I_VaResEntry* entry = resources ? resources->Find(path.c_str()) : nullptr) {
      entry->SetState(kStateUsed, 1);
    }
  }
  SendLine(OUTPUT_INFO, "");
  m_stateFlags |= kStateInternal | kStateExternal;
  SendLineF(OUTPUT_INFO, "%s : %d error(s), %d warning(s)", m_activeDefinitionFile.GetText(), m_errorCount,
            m_warningCount);
  return 1;
}

void C_IDEBuildK640::AutoAdjustResources() {
  if (!m_resourceManager || m_activeDefinitionFile.empty() || !m_projectData) return;
  I_VaResList* resources = m_resourceManager->GetResourceList();
  I_PrjStatResInfoList* statistics = m_projectData->GetResInfoList();
  VaChipSettings* settings = m_resourceManager->GetChipSettings();
  const bool external = settings && settings->externalStorage;
  // The statistics that no source uses: their keys go from the hub after
  // the walk (a key once, without regard to case), their entries lose the
  // used and dropped marks, also against a later statistic of the same key.
  std::vector<const char*> unusedKeys;
  std::unordered_set<I_VaResEntry*> unusedEntries;
  if (resources && statistics) {
    // The walk goes in three passes over the statistics, each with a short
    // body: what the statistics say, their entries, then the adjustments in
    // list order. The statistics and entries lie anywhere in memory; short
    // passes let the reads of several of them overlap.
    struct Statistic {
      I_PrjStatResInfo* item;
      const char* name;
      bool usedBySource;
      bool unused;
    };
    constexpr size_t kAhead = 4;
    const int32_t count = statistics->GetCount();
    std::vector<Statistic> items;
    items.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      if (i + static_cast<int32_t>(kAhead) < count) __builtin_prefetch(statistics->GetAt(i + kAhead));
      I_PrjStatResInfo* item = statistics->GetAt(i);
      // A source uses the resource when a reference has a line (the
      // definition's own reference has none); a statistic of at most one
      // reference and no such one is unused.
      const C_SrcFileLineList* refs = item->GetSourceRefs();
      const bool usedBySource = refs && refs->HasLinedPair();
      const bool unused = !usedBySource && (!refs || refs->GetCount() <= 1);
      items.push_back({item, item->GetKey(), usedBySource, unused});
    }
    // The entries as the list holds them before any is created; an entry
    // stays where it is until it is deleted.
    std::vector<I_VaResEntry*> entries(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (i + kAhead < items.size()) __builtin_prefetch(items[i + kAhead].name);
      entries[i] = resources->Find(items[i].name);
    }
    bool created = false;
    for (size_t i = 0; i < items.size(); ++i) {
      if (i + kAhead < items.size()) {
        __builtin_prefetch(items[i + kAhead].item);
        __builtin_prefetch(entries[i + kAhead]);
      }
      I_PrjStatResInfo* item = items[i].item;
      const char* name = items[i].name;
      const bool unused = items[i].unused;
      I_PrjStatResUIDInfo* part = MainPartOf(item);
      // Adjusts an entry of a sound kind from the item.
      auto adjust = [&](I_VaResEntry* entry) {
        if (!part) return;
        if (!external && part->GetMemory()) {
          SendLineF(OUTPUT_WARNING,
                    "Resource (%s) auto adjusted LOCATION from \"External\" to \"Internal",
                    BaseName(name).GetText());
          part->SetMemory(0);
        }
        entry->SetFileKind(item->GetIndex());
        entry->SetLocation(part->GetMemory());
        entry->SetStorageIndex(item->GetStorageIndex());
        if (entry->GetKind() == kVaResKindVoice) {
          AdjustSoundProperties(entry, name, item->GetSettingsRecord(), false);
        }
      };
      // An entry created for an earlier statistic may be this one's too.
      I_VaResEntry* entry = entries[i] ? entries[i] : created ? resources->Find(name) : nullptr;
      if (entry) {
        if (unused) {
          unusedKeys.push_back(name);
          unusedEntries.insert(entry);
        }
        if (unused || (!unusedEntries.empty() && unusedEntries.count(entry) != 0)) {
          entry->SetState(kStateUsed, 0);
          entry->SetState(kStateDropped, 0);
        } else if (items[i].usedBySource) {
          entry->SetState(kStateUsed, 1);
        }
        if (IsSoundKind(entry->GetKind())) adjust(entry);
        continue;
      }
      const int32_t kind = item->GetIndex();
      if (kind == 10 || kind == 25 || kind == 26 || kind == 11) continue;
      if (kind == 9 && strncasecmp(BaseName(name).GetText(), "_MIDI_SIL", 9) == 0) continue;
      entry = resources->Create(name);
      if (!entry) continue;
      created = true;
      platform::FileTime time;
      if (platform::GetFileTime(name, &time)) entry->SetFileTime(time.seconds);
      if (IsSoundKind(entry->GetKind())) {
        adjust(entry);
        entry->SetNewFlag(0);
        entry->SetState(kStateUsed, 1);
        entry->SetState(kStateDropped, 1);
      }
    }
  }
  // Copies first: removing a statistic frees its key.
  C_CUStringList removal;
  std::unordered_set<std::string> removalKeys;
  for (const char* key : unusedKeys) {
    if (removalKeys.insert(FoldCase(key)).second) removal.Add(key);
  }
  for (int32_t i = 0; i < removal.GetCount(); ++i) m_projectData->RemoveResInfo(removal.GetAt(i));
  if (I_PrjStatAudioEquInfoList* equations = m_projectData->GetAudioEquInfoList()) {
    for (int32_t i = 0; i < equations->GetCount(); ++i) equations->GetAt(i)->SetInternal(1);
  }
}

int32_t C_IDEBuildK640::RunResourceConversion(const char* folder, I_CUStringList* first,
                                              I_CUStringList* second, int32_t* changed,
                                              int32_t force) {
  if (m_cancel || m_errorCount != 0 || MaxWarnings() <= m_warningCount) return 0;
  if (!m_resourceCompanion) return 0;
  C_CUStringList joined;
  joined.AddList(first);
  joined.AddList(second);
  return m_resourceCompanion->ConvertRbfResources(folder, &joined, changed, force);
}

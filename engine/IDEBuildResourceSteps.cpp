// The resource steps of a build: the resource information with its checks
// (step 17), placing and processing the resources (step 18) and the event
// index check before the link (step 19).
#include "engine/IDEBuildK640.h"

#include "engine/OutputNames.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "platform/File.h"
#include "resources/melody/ActionEvent.h"
#include "resources/melody/ActionEventMgr.h"

#include <cstdio>
#include <string>

namespace {

constexpr int32_t kUsedFlag = 1;          // the flags word's bit of a used statistic
constexpr int32_t kEventIndexLimit = 0xD0;  // indexes from here on are not table entries
constexpr int32_t kEventIndexSpecial = 0xCF;

}  // namespace

// ---- Step 17 ------------------------------------------------------------------------------

std::vector<S_SourceObject> C_IDEBuildK640::SourceObjects() {
  std::vector<S_SourceObject> objects;
  for (const int32_t kind : {kFolderInternalSource, kFolderExternalSource}) {
    I_BuildFolder* folder = GetFolderOfKind(kind);
    if (!folder) continue;
    C_CUStringList extensions, files;
    folder->GetSourceExtensions(&extensions);
    FolderFiles(folder, files);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      const char* file = files.GetAt(i);
      if (!IsStringInList(C_CUFilePath(file).GetExt().GetText(), &extensions)) continue;
      objects.push_back({file, OutputOf(folder, file).GetText()});
    }
  }
  return objects;
}

int32_t C_IDEBuildK640::RunResourceSteps(int32_t* changed) {
  AutoAdjustResources();
  if (!m_resourceCompanion) RemakeResourceCompanion();
  C_BuildResourceMgr& companion = *m_resourceCompanion;
  // The resources of this build, internal and external, are the files to
  // process.
  companion.ClearFileLists();
  ListResources(&companion.GetFileList(0), &companion.GetFileList(1));
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString folder;
  int32_t converted = 0;
  int32_t ok = 0;
  {
    // The information's refresh and the conversion's check look at the
    // same sound files: each is read from the disk once for both (what is
    // written meanwhile is forgotten as it is written).
    platform::FileInfoScope oneQueryPerFile;
    int32_t regenerated = 0;
    GenerateResourceInfo(0, &regenerated);
    if (changed) *changed = regenerated;
    MakeOutputNames(*this, hostFolders).GetInternalOutputFolder(folder);
    // Two resources whose outputs would share a path fail the build before
    // any is converted: the later would replace the earlier under its label.
    // So do a resource and a source whose objects would share a path: the
    // resource's would replace the source's, and its code leave the link.
    if (!companion.CheckOutputClashes(folder.GetText(), SourceObjects())) return 0;
    // A rebuild of everything converts every resource whatever the times.
    ok = RunResourceConversion(folder.GetText(), &companion.GetFileList(0),
                               &companion.GetFileList(1), &converted, m_convertAll);
  }
  if (changed && converted) *changed = 1;
  if (!ok) return 0;
  if (!MapAliasNames()) return 0;
  m_instrumentFlag = 0;
  if (!CheckIDT()) return 0;
  if (m_instrumentFlag) {
    // A default instrument table was chosen: the lists start again from
    // what the check handed back, and the information follows them.
    C_CUStringList internalList(&companion.GetFileList(0));
    C_CUStringList externalList(&companion.GetFileList(1));
    companion.AddFileList(0, &internalList);
    companion.AddFileList(1, &externalList);
    // Generated again, forced: a change.
    GenerateResourceInfo(1, nullptr);
    if (changed) *changed = 1;
    if (!RunResourceConversion(folder.GetText(), &companion.GetFileList(0),
                               &companion.GetFileList(1), &converted, m_convertAll)) {
      return 0;
    }
  }
  return 1;
}

int32_t C_IDEBuildK640::CheckReplacedResourceSizes() {
  I_BuildFolder* companionFolder = m_folders[kFolderExternalDefinition];
  const C_CUString file = FirstFileOf(companionFolder);
  if (!companionFolder || file.empty() || !m_projectData) return 1;
  int32_t result = 1;
  // A replacement in external ROM must fit the room of what it replaces;
  // afterwards the room is what it takes.
  auto check = [&](I_PrjStatResUIDInfo* part, const char* replacement, const char* name,
                   const char* format) {
    if (!part || !replacement || !*replacement) return;
    if (part->GetMemory() != 1 || part->GetValue2() != 0 || (part->GetFlagsWord() & kUsedFlag) == 0) {
      return;
    }
    if (part->GetReservedSize() < part->GetConvertedSize()) {
      char text[600];
      snprintf(text, sizeof text, format, replacement, name);
      SendFileLine(OUTPUT_ERROR, file.GetText(), text);
      result = 0;
    }
    part->SetReservedSize(part->GetConvertedSize());
  };
  if (I_PrjStatResInfoList* list = m_projectData->GetResInfoList()) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_PrjStatResInfo* resource = list->GetAt(i);
      check(MainPartOf(resource), resource->GetReplaceName(), resource->GetKey(),
            "Replaced file %s for %s is over size");
    }
  }
  if (I_PrjStatAudioEquInfoList* list = m_projectData->GetAudioEquInfoList()) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_PrjStatAudioEquInfo* equation = list->GetAt(i);
      check(MainPartOf(equation), equation->GetReplaceName(), equation->GetName(),
            "Replaced equation %s for %s is over size");
    }
  }
  return result;
}

// ---- Step 18 ------------------------------------------------------------------------------

int32_t C_IDEBuildK640::LocateProjectResources(int32_t keepPlacement, int32_t* kept) {
  if (kept) *kept = 0;
  if (!m_resourceCompanion) RemakeResourceCompanion();
  // A sub-project's instrument table is generated before the resources
  // are placed; a failure is counted as an error of the build.
  if (m_externalSubProject) GenerateIdtTable();
  // Nothing changed since the last good processing of this process, and
  // all it left is there: the placement and its files stand. A fresh
  // process or a cleaned output folder places again.
  if (keepPlacement && m_resourceCompanion->LocateOutputsPresent()) {
    if (kept) *kept = 1;
    return 1;
  }
  m_resourceCompanion->ForgetLocateOutputs();
  RomRanges ranges;
  if (!GetTableAddresses(&ranges.internalStartBank)) return 0;
  C_BuildResourceMgr& companion = *m_resourceCompanion;
  companion.MarkForAssembly(companion.GetFileList(0));
  companion.MarkForAssembly(companion.GetFileList(1));
  // The event table and the external play-by-index table lie at the start
  // of the external range.
  const uint32_t tables = static_cast<uint32_t>(GetEventTableSize()) +
                          (m_playByIndexValues[0] == 1 ? static_cast<uint32_t>(m_playByIndexValues[1]) : 0);
  companion.m_externalOffset = 0;
  return companion.LocateResources(ranges, tables);
}

int32_t C_IDEBuildK640::GetResourceRomFigures(RomUseFigures* figures) {
  if (!m_resourceCompanion || !figures) return 0;
  RomRanges ranges;
  GetTableAddresses(&ranges.internalStartBank);
  const uint32_t tables = static_cast<uint32_t>(GetEventTableSize()) +
                          (m_playByIndexValues[0] == 1 ? static_cast<uint32_t>(m_playByIndexValues[1]) : 0);
  uint32_t internalResources = 0, externalResources = 0;
  m_resourceCompanion->QueryResourceRomUse(ranges, tables, &internalResources, &externalResources);
  uint32_t internalCapacity = 0, externalSize = 0;
  GetRomCapacities(&internalCapacity, &externalSize);
  uint32_t internalCode = 0, externalCode = 0;
  C_CUStringList libraries;
  if (m_currentOptions) libraries = m_currentOptions->m_upLibraryNames;
  GetObjectCodeSizes(&internalCode, &externalCode, m_outputTextA.GetText(), &libraries);
  figures->internalUsed = static_cast<int64_t>(internalResources) + internalCode;
  figures->internalAvailable = internalCapacity;
  figures->externalRomUsed = externalSize != 0 && (externalResources != 0 || externalCode != 0);
  figures->externalUsed = static_cast<int64_t>(externalResources) + externalCode;
  figures->externalAvailable = externalSize;
  return 1;
}

int32_t C_IDEBuildK640::ProcessProjectResources() {
  if (!m_resourceCompanion) return 0;
  C_BuildResourceMgr& companion = *m_resourceCompanion;
  // Only a program with external ROM has an instrument table: without one
  // there is no table to make, which is not a failure of the build.
  if (m_externalSubProject && m_externalRom && !GenerateIdtTable()) return 0;
  if (companion.GetFileList(0).GetCount() > 0 || companion.GetFileList(1).GetCount() > 0) {
    SendLine(OUTPUT_INFO, "Resource processing ....");
  }
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  C_CUString internalFolder, externalFolder;
  names.GetInternalOutputFolder(internalFolder);
  names.GetExternalOutputFolder(externalFolder);
  if (externalFolder.empty()) externalFolder = internalFolder;
  // The resource binaries, then their objects: a locked project keeps its
  // internal objects.
  C_CUStringList all(&companion.GetFileList(0));
  all.AddList(&companion.GetFileList(1));
  {
    // The check of the binaries and the objects' records ask for the same
    // binaries' facts: each is read from the disk once for both (a write
    // forgets what was read).
    platform::FileInfoScope oneQueryPerFile;
    int32_t changed = 0;
    if (!companion.ConvertRbfResources(internalFolder.GetText(), &all, &changed, 0)) return 0;
    // What each object was made from is kept beside the other intermediate
    // files, so that a later build keeps the objects whose inputs stand.
    const C_CUString record =
        internalFolder + C_CUFilePath(m_projectPath.GetText()).GetName() + ".oci";
    companion.SetObjectRecordPath(internalFolder.empty() ? "" : record.GetText());
    if (!companion.AssembleRbf(internalFolder.GetText(), externalFolder.GetText(), "",
                               m_locked ? 1 : 2)) {
      return 0;
    }
  }
  C_CUStringList internalSources, externalSources;
  CollectAppSources(&internalSources, &externalSources);
  if (!AssembleResourceSources(internalFolder.GetText(), externalFolder.GetText(), &internalSources,
                               &externalSources)) {
    return 0;
  }
  if (!WriteProjectLocateFiles()) return 0;
  // What this processing left, for a later build that changes nothing.
  C_CUStringList outputs(&companion.GetAssembledFiles());
  C_CUString locate;
  if (m_projectMode == 2 ? GetInternalLocName(locate) : GetExternalLocName(locate)) {
    outputs.Add(locate.GetText());
  }
  companion.RecordLocateOutputs(outputs);
  return 1;
}

// ---- Step 19 ------------------------------------------------------------------------------

int32_t C_IDEBuildK640::CheckUsedEventIndexes() {
  if (!m_projectData) return 1;
  I_SrcEventIndexInfo* table = m_projectData->GetUserCmdIndexInfo();
  int32_t highest = table ? table->GetMaxIndexNo() : -1;
  void* cueWeave = nullptr;
  if (m_projectMode == 2 && m_projectData->QueryInterface(kHubCueWeaveInfo, &cueWeave) && cueWeave) {
    highest = static_cast<I_CueWeaveInfoMgr2*>(cueWeave)->GetEventNum() - 1;
  }
  int32_t result = 1;
  I_PrjStatResInfoList* resources = m_projectData->GetResInfoList();
  for (int32_t i = 0; resources && i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* resource = resources->GetAt(i);
    I_ActionEventMgr* events = resource->GetActionEventMgr();
    I_CUList<I_ActionEvent>* list = events ? events->GetEventList() : nullptr;
    for (int32_t e = 0; list && e < list->GetCount(); ++e) {
      // An event's type is its table index; its parameter is only the
      // sub-index within that entry.
      const int32_t index = static_cast<int32_t>(list->GetAt(e)->GetType());
      if (index <= highest || index >= kEventIndexLimit || index == kEventIndexSpecial) continue;
      char text[160];
      if (highest < 0) {
        snprintf(text, sizeof text, "Used event index = %d. No defined any event table.", index);
      } else {
        snprintf(text, sizeof text, "Used event index = %d. Max event table = %d", index, highest);
      }
      SendFileLine(OUTPUT_ERROR, resource->GetKey(), text);
      result = 0;
    }
  }
  return result;
}

// ---- The pipeline's side ------------------------------------------------------------------

int32_t C_BuildObjectPipelineSteps::GenerateResourceInformation() {
  int32_t changed = 0;
  const int32_t ok = m_build.RunResourceSteps(&changed);
  NoteChange(changed);
  return ok ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::CheckReplacedSizes() {
  return m_build.CheckReplacedResourceSizes() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::LocateResources() {
  int32_t kept = 0;
  const int32_t ok = m_build.LocateProjectResources(m_changeReported ? 0 : 1, &kept);
  m_placementKept = kept != 0;
  return ok ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::GetRomUseFigures(RomUseFigures* figures) {
  return m_build.GetResourceRomFigures(figures) ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::ConvertResources() {
  // A kept placement goes on with step 19 as it is.
  if (m_placementKept) return kStepDone;
  return m_build.ProcessProjectResources() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::CheckEventIndex() {
  return m_build.CheckUsedEventIndexes() ? kStepDone : kStepFailed;
}

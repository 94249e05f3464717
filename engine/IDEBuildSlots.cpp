// The small host slots of the build object that the other steps do not own:
// the project files check (32), the sub-project folders (33, 34, 37), the
// K720H query (59), the tool messages (60) and the held services (62, 63,
// 72).
#include "engine/ChipFamily.h"
#include "engine/IDEBuildK640.h"
#include "engine/SystemClock.h"
#include "engine/ToolMessage.h"
#include "common/CUUtil.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/SynthLibConfig.h"

#include <strings.h>

#include <cstring>

namespace {

template <class T>
T* SlotHubObject(I_ModuleStatInfoMgr* hub, int32_t id) {
  void* object = nullptr;
  if (hub) hub->QueryInterface(id, &object);
  return static_cast<T*>(object);
}

bool SlotSameName(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The index of the folder's sub-folder of that name; -1 when none.
int32_t FindSubFolder(I_BuildFolder* folder, const char* name) {
  const int32_t count = folder->GetSubFolderCount();
  for (int32_t index = 0; index < count; ++index) {
    if (SlotSameName(folder->GetSubFolderName(index), name)) return index;
  }
  return -1;
}

}  // namespace

// ---- 32: the project's own sections and file list ------------------------

int32_t C_IDEBuildK640::CheckProjectFiles(I_BuildSettingsStore* projectIni) {
  if (!projectIni || !m_projectData) return 0;
  int32_t ok = m_projectData->SaveInstrumentSrcIndexInfo(projectIni) != 0;
  ok = (m_projectData->SaveUserCmdIndexInfo(projectIni) != 0) && ok;
  if (auto* cueWeave = SlotHubObject<I_CueWeaveInfoMgr2>(m_projectData, kHubCueWeaveInfo)) {
    ok = (cueWeave->Save(projectIni) != 0) && ok;
  }
  // The two settings objects write their sections; their answers do not
  // count (as the host relies on).
  if (auto* synth = SlotHubObject<I_SynthLibConfigInfoMgr>(m_projectData, kHubSynthLibConfig)) {
    synth->Save(projectIni);
  }
  if (auto* flexpin = SlotHubObject<I_FlexpinPinMapInfoMgr>(m_projectData, kHubFlexpinPinMap)) {
    flexpin->Save(projectIni);
  }
  if (I_CUStringList* files = m_env ? m_env->GetOutputFiles() : nullptr) {
    projectIni->SetStringList("Project", "File", files, 1, 1, 0);
  }
  return ok ? 1 : 0;
}

// ---- 33, 34, 37: the external sub-projects --------------------------------

int32_t C_IDEBuildK640::SetActiveSubProject(const char* name, int32_t, int32_t index) {
  for (int32_t kind : {kFolderExternalSource, kFolderExternalCompanion, kFolderExternalDefinition}) {
    if (I_BuildFolder* folder = m_folders[kind]) {
      folder->SetModuleEntry(name);
      folder->SelectSubFolder(index);
    }
  }
  if (m_buildState) m_buildState->SetRebuildNeeded(1);
  // The sub-project's output folder.
  char folder[kBuildPathBufferSize] = {};
  if (m_host && m_host->GetSubProjectFolder(folder, 1) && folder[0]) MakeDirectoryPath(folder);
  return 1;
}

int32_t C_IDEBuildK640::SelectFolderType(const char* name, int32_t kind) {
  // Only the three external folders take part; any other kind would
  // reach past them.
  const int32_t kinds[] = {kFolderExternalSource, kFolderExternalDefinition, kFolderExternalCompanion};
  if (kind != kinds[0] && kind != kinds[1] && kind != kinds[2]) return 0;
  for (int32_t each : kinds) {
    if (!m_folders[each]) return 0;
  }
  I_BuildFolder* chosen = m_folders[kind];
  const int32_t index = chosen->HasSubProjects() ? chosen->GetSelectedSubFolder() : -1;
  for (int32_t each : kinds) {
    if (each == kind) continue;
    m_folders[each]->SetModuleEntry(name);
    m_folders[each]->SelectSubFolder(index);
  }
  m_activeSubProject = index;
  return 1;
}

int32_t C_IDEBuildK640::FindFile(const char* folderName, const char* subFolderName,
                                 int32_t selector, I_CUStringList* result) {
  for (int32_t kind : {kFolderInternalSource, kFolderExternalSource, kFolderExternalDefinition,
                       kFolderExternalCompanion}) {
    I_BuildFolder* folder = m_folders[kind];
    if (!folder || !SlotSameName(folder->GetName(), folderName)) continue;
    const int32_t index = FindSubFolder(folder, subFolderName);
    if (index < 0) return 0;
    // The sub-folders of the external folders stand side by side: the
    // selector chooses which companion's files of that sub-project are
    // meant.
    I_BuildFolder* source = folder;
    if (kind == kFolderExternalSource) {
      source = selector == 0   ? m_folders[kFolderExternalDefinition]
               : selector == 1 ? m_folders[kFolderExternalCompanion]
                               : folder;
    } else if (kind == kFolderExternalCompanion && selector == 0) {
      source = m_folders[kFolderExternalDefinition];
    } else if (kind == kFolderExternalDefinition && selector == 0) {
      source = m_folders[kFolderExternalCompanion];
    }
    I_CUStringList* files = source ? source->GetSubFolderFiles(index) : nullptr;
    if (files && result) {
      files->ResetToHead();
      while (const char* file = files->GetNext()) result->Add(file);
    }
    return 1;
  }
  return 0;
}

// ---- 24, 25: the mask-option dialog -----------------------------------------

int32_t C_IDEBuildK640::ShowMaskOption(const char* chipName) {
  // A locked project shows the options read-only; otherwise they are set.
  const int32_t show = m_project ? m_project->GetLockedState(1, 0) : 0;
  const int32_t result = m_maskOption.ShowOrSet(m_hwndOwner, chipName, show, 0, m_projectMode);
  ApplyMaskOption(result);
  return result;
}

int32_t C_IDEBuildK640::ApplyMaskOption(int32_t apply) {
  // The chip text as Attach gave it: the variant only when it differs from
  // the chip name, so that an accepted edit is committed for its own chip.
  const int32_t result = m_maskOption.Apply(apply, GetChipText().GetText(), 0);
  if (apply) {
    if (m_project) m_project->SetMaskOptionSet(result > 0 ? 1 : 0);
    if (result == 1) {
      if (m_buildState) m_buildState->SetRebuildNeeded(1);
      m_rebuildFlag = 1;
    }
  }
  StoreSystemClock(GetSystemClock(), m_projectData);
  return result;
}

// ---- 59: the K720H query ----------------------------------------------------

int32_t C_IDEBuildK640::QueryK720HChip(int32_t valueA, int32_t valueB, int32_t valueC,
                                       int32_t valueD) {
  if (!C_BuildBase::QueryK720HChip(valueA, valueB, valueC, valueD)) return 0;
  const char* chip = ProjectChipName();
  if (m_project && m_project->GetProjectType() == 2 &&
      (strncasecmp(chip, "K720H", 5) == 0 || strncasecmp(chip, "K720J", 5) == 0)) {
    if (auto* cueWeave = SlotHubObject<I_CueWeaveInfoMgr2>(m_projectData, kHubCueWeaveInfo2)) {
      cueWeave->SetEventNum(valueA);
    }
  }
  return 1;
}

// ---- 60, 62, 63, 72: tool messages and the held services ------------------

namespace {

// What the tool-message handling calls back: the project-information
// refresh (slot 49) and the program-information report itself (the
// services have just seen the line; they are not asked again).
class C_BuildToolMessageOwner final : public I_ToolMessageOwner {
 public:
  explicit C_BuildToolMessageOwner(C_IDEBuildK640& build) : m_build(build) {}
  void RefreshProjectInformation() override { m_build.RefreshProjectInfo(); }
  void WriteUsageReport() override { m_build.WriteProgramInfo(); }

 private:
  C_IDEBuildK640& m_build;
};

}  // namespace

ToolMessageServices C_IDEBuildK640::GetToolMessageServices() {
  ToolMessageServices services;
  services.cueWeave = m_cueWeaveService.Get();
  services.flexpin = m_flexpinService.Get();
  services.projectMode = m_projectMode;
  return services;
}

int32_t C_IDEBuildK640::OnToolMessage(int32_t code, char* buffer, const char* line) {
  m_lastToolMessageCode = code;
  C_BuildToolMessageOwner owner(*this);
  return HandleToolMessage(GetToolMessageServices(), owner, code, buffer, line);
}

void C_IDEBuildK640::CloseServices() {
  C_BuildBase::CloseServices();
  const ToolMessageServices services = GetToolMessageServices();
  if (services.cueWeave) services.cueWeave->Close();
  if (services.flexpin && services.projectMode == 2) services.flexpin->Close();
}

void C_IDEBuildK640::ForwardToServices(int32_t value) {
  C_BuildBase::ForwardToServices(value);
  const ToolMessageServices services = GetToolMessageServices();
  char text[kToolMessageBufferSize] = {};
  if (services.cueWeave) services.cueWeave->Forward(value, text, sizeof(text));
  if (services.flexpin && services.projectMode == 2) {
    char second[kToolMessageBufferSize] = {};
    services.flexpin->Forward(value, second, text, sizeof(text));
  }
}

int32_t C_IDEBuildK640::OpenServicePage(const char* pageName) {
  // An opened project has not loaded its services yet: a CueWeave
  // project's page opens them first.
  if (m_projectMode == 2 && (!m_flexpinService || !m_cueWeaveService)) {
    OpenHeldServices(GetChipText().GetText());
  }
  const ToolMessageServices services = GetToolMessageServices();
  if (SlotSameName(pageName, "I/O Settings")) {
    return services.flexpin ? services.flexpin->OpenPage(0) : 0;
  }
  if (SlotSameName(pageName, "Synthesis")) {
    return services.cueWeave ? services.cueWeave->OpenPage(0) : 0;
  }
  return 0;
}

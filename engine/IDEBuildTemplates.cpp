// The lifecycle's template and folder steps and the build object's chip
// change (slot 51): the bodies of their places, over C_ProjectTemplates.
#include "engine/BuildObjectSteps.h"
#include "engine/BuildConfigFiles.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileGroups.h"
#include "common/CUStringList.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "platform/File.h"
#include "interfaces/outside/ChipInfo.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <strings.h>

namespace {

// The main window's notice that the chip changed to an unrelated chip.
constexpr platform::UINT kChipChangeMessage = platform::WM_USER + 104;
constexpr platform::WPARAM kUnrelatedChipNotice = 6;

// The chip has external ROM unless its item says it has none; a chip the
// service does not know counts as having it.
int32_t ChipHasExternalRom(I_ChipInfoService* service, const char* chipName) {
  I_ChipItem* item = service ? service->FindChipItem(chipName) : nullptr;
  if (!item) return 1;
  const int32_t rom = item->GetExtRomSize() != 0 ? 1 : 0;
  item->Release();
  return rom;
}

// The chip lists the library file as one of its synthesis libraries with
// the sub-project flag (0x2).
int32_t LibraryNeedsSubProject(I_ChipInfoService* service, const char* chipName,
                               const C_CUString& libraryFile) {
  if (!service || strncasecmp(chipName, "K720L", 5) == 0) return 0;
  I_ChipItem* item = service->FindChipItem(chipName);
  if (!item) return 0;
  int32_t inUse = 0;
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    const C_CUString name = C_CUFilePath(libraryFile.GetText()).GetFileName();
    I_ChipSynthLibInfo* entry = info->FindSynthLibrary(name.GetText());
    inUse = entry && (entry->GetFlags() & 0x2) ? 1 : 0;
  }
  item->Release();
  return inUse;
}

}  // namespace

// ---- The build object's side ----------------------------------------------------

int C_IDEBuildK640::AskUser(const char* caption, const char* text, uint32_t style) {
  return platform::MessageBox(m_hwndOwner, text, caption, style);
}

int32_t C_IDEBuildK640::ChangeChip(const char* oldChip, const char* newChip) {
  if (!oldChip || !newChip || strcasecmp(oldChip, newChip) == 0) return 1;
  // Showing the options applies what the dialog answered; a cancelled
  // dialog commits nothing.
  if (NeedSetMaskForProject() == 0) ShowMaskOption(GetChipText().GetText());
  // A chip of the same body keeps what the project holds; any other chip
  // asks the main window to renew the project.
  I_ChipInfoService* service = GetChipInfoService();
  C_CUStringList related;
  if (service) service->GetRelatedChips(oldChip, &related, kChipRelSameBody, kChipRelIncludeSelf);
  if (FindStringInList(newChip, &related) >= 0) return 1;
  if (platform::HWND main = platform::GetMainWindow()) {
    platform::SendMessage(main, kChipChangeMessage, kUnrelatedChipNotice, 0);
  }
  return 1;
}

// ---- The lifecycle's side ---------------------------------------------------------

ProjectTemplateContext C_BuildObjectLifecycleSteps::MakeTemplateContext() {
  ProjectTemplateContext context;
  context.libraryPath = m_build.GetLibraryPath();
  I_BuildProject* project = m_build.GetBuildProject();
  context.chipName = project && project->GetChipName() ? project->GetChipName() : "";
  context.projectPath = m_build.GetProjectFilePath();
  context.projectMode = m_build.GetProjectMode();
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    context.folders[kind] = m_build.GetFolderOfKind(kind);
  }
  m_build.GetTemplateLocateFile(context.locateTemplate);
  context.ask = [this](const char* caption, const char* text, uint32_t style) {
    return m_build.AskUser(caption, text, style);
  };
  context.sendLine = [this](int kind, const char* text) { m_build.SendOutputLine(kind, text); };
  return context;
}

int32_t C_BuildObjectLifecycleSteps::RemoveUnsupportedFiles() {
  C_ProjectTemplates templates(MakeTemplateContext());
  int32_t removed = templates.RemoveUnsupportedFiles(m_build.GetFolderOfKind(kFolderInternalSource), -1);
  if (I_BuildFolder* external = m_build.GetFolderOfKind(kFolderExternalSource)) {
    for (int32_t i = 0; i < external->GetSubFolderCount(); ++i) {
      removed |= templates.RemoveUnsupportedFiles(external, i);
    }
  }
  return removed;
}

int32_t C_BuildObjectLifecycleSteps::CopyNewProjectTemplates() {
  C_ProjectTemplates(MakeTemplateContext()).CopyProjectTemplates();
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::CopyCueWeaveTemplates() {
  C_ProjectTemplates templates(MakeTemplateContext());
  templates.AddIdtTemplate();
  templates.AddLocateTemplate();
  return 1;
}

int32_t C_IDEBuildK640::CopyBuildCueWeaveTemplates() {
  // The same copy as when the project is opened, with its questions.
  return C_BuildObjectLifecycleSteps(*this).CopyCueWeaveTemplates();
}

int32_t C_BuildObjectLifecycleSteps::SetupProjectFolders() {
  C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions();
  I_BuildProject* project = m_build.GetBuildProject();
  if (!options || !project) return 0;
  const char* chip = project->GetChipName() ? project->GetChipName() : "";
  I_ChipInfoService* service = m_build.GetChipInfoService();
  FolderSetupChoice choice;
  choice.externalRom = ChipHasExternalRom(service, chip);
  C_BuildConfigFiles(MakeConfigContext())
      .CheckSynthesisLibraryFile(project->GetModeCode(), options->m_synthLibFile);
  choice.externalSubProject = LibraryNeedsSubProject(service, chip, options->m_synthLibFile);
  choice.resourceManager = m_build.GetResourceList() ? 1 : 0;
  m_build.SetExternalFlags(choice.externalRom, choice.externalSubProject);
  C_ProjectTemplates(MakeTemplateContext()).SetUpFoldersForChip(choice);
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::RegenerateCueWeaveKernel() {
  const C_LibFileGroups groups(m_build.GetLibraryPath(), MakeConfigContext().chipName.GetText());
  const char* project = m_build.GetProjectFilePath();
  C_CUString source, destination;
  const auto remove = [](const C_CUString& path) {
    if (!platform::FileExists(path)) return;
    platform::SetReadOnly(path, false);
    platform::DeleteFile(path);
  };
  // The old CueWeave tables go; the next build makes them from the templates.
  if (groups.GetCwfParamFile(project, source, destination)) remove(destination);
  if (groups.GetCwfTableFile(project, source, destination)) remove(destination);
  if (I_BuildState* state = m_build.GetHostBuildState()) state->SetRebuildNeeded(1);
  if (I_BuildFolder* templates = m_build.GetFolderOfKind(kFolderTemplate)) {
    C_CUStringList files;
    templates->GetFiles(&files);
    for (int32_t i = 0; i < files.GetCount(); ++i) remove(files.GetAt(i));
  }
  CopyCueWeaveTemplates();
  // A synthesis library that the settings name but that is not there is
  // replaced by the one the synthesis service names.
  I_CueWeaveInfoMgr2* settings = GetCueWeaveSettings();
  if (!settings) return 1;
  C_CUString folder;
  groups.GetLibraryFolder(folder);
  const char* named = settings->GetSynthesisLibrary();
  if (platform::FileExists(folder + (named ? named : ""))) return 1;
  const C_CUString replacement = m_build.AskSynthesisLibraryName();
  if (!replacement.empty()) settings->SetSynthesisLibrary(replacement.GetText());
  return 1;
}

// The build object's service libraries: the services it holds, the
// firmware-library step of a build (its pipeline steps 3 and 4), the
// locked package (pack, unpack, restore) and the unlock (slot 42).
#include "engine/BuildConfigFiles.h"
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileGroups.h"
#include "engine/ProjectTemplates.h"
#include "engine/SystemClock.h"
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <strings.h>

namespace {

// The main window's notice that the outputs changed.
constexpr platform::WPARAM kServiceOutputsChanged = 16;

bool IsReportOutput(const char* name) {
  const C_CUString extension = C_CUFilePath(name).GetExt();
  return extension.CompareNoCase(".map") == 0 || extension.CompareNoCase(".rpt") == 0 ||
         extension.CompareNoCase(".frm") == 0;
}

}  // namespace

// ---- Held services ------------------------------------------------------------------

int32_t C_IDEBuildK640::GetHeldServiceCount() const {
  return (m_synthesisService ? 1 : 0) + (m_cueWeaveService ? 1 : 0) + (m_flexpinService ? 1 : 0) +
         (m_packageService ? 1 : 0);
}

int32_t C_IDEBuildK640::OpenHeldSynthesisService(const char* chipText) {
  const C_CUString folder = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
  // A project without the service skips what it would do.
  if (!m_synthesisService) m_synthesisService = LoadZSynService(folder.GetText(), m_hwndOwner, 1, &OnZSynEvent);
  return m_synthesisService && m_synthesisService->Open(m_hwndOwner, chipText) ? 1 : 0;
}

int32_t C_IDEBuildK640::OpenHeldServices(const char* chipText) {
  OpenHeldFlexpinService(chipText);
  if (!OpenHeldSynthesisService(chipText)) return 0;
  if (m_projectMode != 2) return 1;
  const C_CUString folder = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
  if (!m_cueWeaveService) m_cueWeaveService = LoadCueWeaveService(folder.GetText(), m_hwndOwner, 1);
  return m_cueWeaveService && m_cueWeaveService->Open(m_hwndOwner, chipText) ? 1 : 0;
}

void C_IDEBuildK640::OpenHeldFlexpinService(const char* chipText) {
  // The utility's page, forwarded values and tool lines belong to a
  // CueWeave project only; any other project holds none. A utility that
  // does not know the chip is let go: the slots then go without it.
  if (m_projectMode != 2) {
    m_flexpinService.Reset();
    return;
  }
  if (!m_flexpinService) {
    const C_CUString folder = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
    m_flexpinService = LoadFlexpinService(folder.GetText(), m_hwndOwner, 1);
  }
  if (m_flexpinService && !m_flexpinService->Open(m_hwndOwner, chipText)) m_flexpinService.Reset();
}

C_CUString C_IDEBuildK640::AskSynthesisLibraryName() {
  if (!OpenHeldSynthesisService(GetChipText().GetText())) return C_CUString();
  const char* name = m_synthesisService->GetLibraryFileName(m_projectData);
  return C_CUString(name ? name : "");
}

int32_t C_IDEBuildK640::LoadPackageService() {
  if (m_packageService) return 1;
  const C_CUString folder = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
  m_packageService = LoadBundlekitService(folder.GetText(), m_hwndOwner);
  if (m_packageService) return 1;
  platform::MessageBox(m_hwndOwner, "Bundlekit.DLL not found !!", "Builder.dll",
                       platform::MB_OK | platform::MB_ICONERROR);
  return 0;
}

// ---- The firmware-library step -----------------------------------------------------------

int32_t C_IDEBuildK640::OnZSynEvent(uint32_t id, void** out, int32_t) {
  // Id 0 asks where the mask options in effect are; the service reads them
  // in place (null when the project has none).
  C_IDEBuildK640* build = GetCurrent();
  if (id != 0 || !out || !build) return 0;
  *out = build->m_maskOption.GetBuffer();
  return 1;
}

FirmwareStepContext C_IDEBuildK640::MakeFirmwareContext() {
  FirmwareStepContext context;
  context.libraryPath = m_libraryPath;
  context.libraryFolder = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
  context.chipName = m_project && m_project->GetChipName() ? m_project->GetChipName() : "";
  context.chipText = GetChipText();
  context.projectPath = m_projectPath;
  context.projectMode = m_projectMode;
  context.projectType = m_project ? m_project->GetProjectType() : 0;
  context.modeCode = m_project ? m_project->GetModeCode() : 0;
  context.locked = m_locked;
  context.systemClock = GetSystemClock();
  context.owner = m_hwndOwner;
  context.synthesisEvent = &OnZSynEvent;
  context.hub = m_projectData;
  context.synthConfig = static_cast<I_SynthLibConfigInfoMgr*>(GetSynthLibConfig());
  void* object = nullptr;
  if (m_projectData) m_projectData->QueryInterface(kHubCueWeaveInfo, &object);
  context.cueWeave = static_cast<I_CueWeaveInfoMgr2*>(object);
  context.internalSource = GetFolderOfKind(kFolderInternalSource);
  context.environment = m_env;
  context.synthLibFile = m_currentOptions ? &m_currentOptions->m_synthLibFile : nullptr;
  context.pendingFile = &m_pendingFile;
  BuildConfigContext configContext;
  configContext.libraryPath = m_libraryPath;
  configContext.chipName = context.chipName;
  configContext.projectPath = m_projectPath;
  configContext.projectMode = m_projectMode;
  context.page0UserRamSize = [configContext]() {
    return C_BuildConfigFiles(configContext).GetPage0UserRamSize();
  };
  context.availableRam = [this, configContext]() {
    return AvailableRamForVariables(C_BuildConfigFiles(configContext).GetPage0UserRamSize());
  };
  context.setUpFolders = [this]() {
    C_BuildObjectLifecycleSteps(*this).SetupProjectFolders();
  };
  context.sendLine = [this](int kind, const char* text) { SendLine(kind, text); };
  if (m_publishedInfo) context.recordOpenedFiles = [this]() { RecordOpenedCueWeaveSource(); };
  return context;
}

void C_IDEBuildK640::RecordOpenedCueWeaveSource() {
  const C_LibFileGroups groups(m_libraryPath.GetText(), ProjectChipName());
  C_CUString templ, source;
  if (!groups.GetCwfSourceFile(m_projectPath.GetText(), templ, source) || source.empty()) return;
  // The builder makes the project's CueWeave source from its template
  // only when there is none: a source the user wrote is never replaced.
  if (!platform::FileExists(source) && OpenHeldServices(GetChipText().GetText()) &&
      !m_cueWeaveService->MakeProjectFile(m_projectData, templ.GetText(), source.GetText(), 0)) {
    SendLineF(OUTPUT_WARNING, "The CueWeave source %s could not be made.", source.GetText());
  }
  if (I_BuildFolder* internal = m_folders[kFolderInternalSource]) internal->AddFile(source.GetText(), -1);
  // The record of the files open in the editor names the source alone.
  if (m_projectFile) {
    C_CUStringList opened;
    opened.Add(source.GetText());
    m_projectFile->SetStringList("OpenedFiles", "File", &opened, 1, 0, 1);
  }
}

int32_t C_IDEBuildK640::RunFirmwareLibraryStep() {
  return C_FirmwareLibraryStep(MakeFirmwareContext()).Run();
}

int32_t C_IDEBuildK640::PrepareFirmwareData() {
  StoreSystemClock(GetSystemClock(), m_projectData);
  C_BuildObjectLifecycleSteps steps(*this);
  steps.ReadUserConfiguration();
  if (!steps.CheckUserConfiguration()) return 0;
  return RunFirmwareLibraryStep();
}

int32_t C_IDEBuildK640::WithdrawReports() {
  I_CUStringList* outputs = m_env ? m_env->GetOutputFiles() : nullptr;
  C_CUStringList kept;
  for (int32_t i = 0; outputs && i < outputs->GetCount(); ++i) {
    if (IsReportOutput(outputs->GetAt(i))) kept.Add(outputs->GetAt(i));
  }
  for (int32_t i = 0; i < kept.GetCount(); ++i) m_env->WithdrawFile(kept.GetAt(i), -1, -1);
  if (m_mainWindow) platform::SendMessage(m_mainWindow, WM_OUTPUT_LINE, kServiceOutputsChanged, 0);
  return 1;
}

int32_t C_IDEBuildK640::PrepareBuildData(int32_t* rebuildAll) {
  if (!CheckProjectFilesReadable()) return 0;
  C_CUStringList& names = GetNameList();
  names.RemoveAll();
  const C_LibFileGroups groups(m_libraryPath.GetText(), m_chipNameCopy.GetText());
  C_CUString source, destination;
  // The CueWeave text template joins the name list whenever the library
  // names one.
  if (groups.GetCwfTextFile(m_projectPath.GetText(), source, destination) && !source.empty()) {
    names.Add(source.GetText());
  }
  m_nrpnTable = 0;
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(GetSynthLibConfig());
  if (config) {
    config->SetExtraValue2(0);
    config->SetExtraValue3(0);
    config->ClearExtraList1();
    m_nrpnTable = config->GetMidiFormat() == 2 ? 1 : 0;
    const char* chip = m_chipNameCopy.GetText();
    const bool rebuildFamily = strncasecmp(chip, "R640", 4) == 0 || strncasecmp(chip, "K640", 4) == 0 ||
                               strncasecmp(chip, "K630", 4) == 0;
    if (rebuildFamily && config->GetDefaultWaveTable() != 0 && rebuildAll) *rebuildAll = 1;
  }
  // The instrument index table is saved with the project: a rebuild-all
  // translates every source again, and each registers its indexes anew, so
  // an index that moved to another file is no redefinition. A normal build
  // keeps the table: sources that are not translated again keep theirs.
  if (rebuildAll && *rebuildAll && m_projectData) m_projectData->ClearInstrumentIndexInfo();
  return 1;
}

C_ProjectTemplates C_IDEBuildK640::MakeBuildTemplates() {
  ProjectTemplateContext context;
  context.libraryPath = m_libraryPath;
  context.chipName = m_chipNameCopy;
  context.projectPath = m_projectPath;
  context.projectMode = m_projectMode;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) context.folders[kind] = m_folders[kind];
  context.sendLine = [this](int kind, const char* text) { SendLine(kind, text); };
  return C_ProjectTemplates(context);
}

int32_t C_IDEBuildK640::PrepareLibrarySourceData() {
  if (!UsesCtSource()) return 1;
  // A chip whose library group names no CT source has nothing to assemble
  // (and the link takes no CT object); one whose template is missing, or
  // whose copy failed, has said so and ends the build.
  C_CUString templ;
  if (!C_LibFileGroups(m_libraryPath.GetText(), m_chipNameCopy.GetText()).GetCtFile(templ)) return 1;
  C_CUString source;
  if (!MakeBuildTemplates().CopyCtSource(source)) return 0;
  if (m_locked) return 1;
  return AssembleIntoIntermediate(source);
}

bool C_IDEBuildK640::UsesCtSource() const {
  // Only a licensed library ("*.lic") used as the program's library brings
  // its CT source.
  if (!m_currentOptions || m_currentOptions->m_useSynthLib != 1) return false;
  const C_CUString& library = m_currentOptions->m_synthLibFile;
  return library.size() >= 4 && library.Right(4).CompareNoCase(".lic") == 0;
}

int32_t C_IDEBuildK640::AssembleIntoIntermediate(const C_CUString& source) {
  // Through AssembleFile like every other source, so that it is named and
  // counted; its object goes to the intermediate folder.
  const char* intermediate = m_project ? m_project->GetIntermediateFolder() : nullptr;
  const C_CUString object =
      C_CUString(intermediate ? intermediate : "") + C_CUFilePath(source.GetText()).GetName() + ".oc";
  AsmParamBlock block = {};
  if (!AssembleFile(m_folders[kFolderInternalSource], &block, source, object, 1)) return 0;
  m_stateFlags |= kStateInternal;
  return 1;
}

int32_t C_IDEBuildK640::RefreshCueWeaveData() {
  void* object = nullptr;
  if (m_projectData) m_projectData->QueryInterface(kHubCueWeaveInfo2, &object);
  if (object) static_cast<I_CueWeaveInfoMgr2*>(object)->ClearVoltageLevelMask();
  return 1;
}

int32_t C_IDEBuildK640::AssembleCueWeaveKernel() {
  if (!m_currentOptions) return 0;
  C_CUString kernel;
  if (!MakeBuildTemplates().CopyCwfKernel(m_currentOptions->m_buildWithCWFKernelDisclosure,
                                          m_currentOptions->m_reloadCWFKernelFromTemplate, kernel)) {
    // A chip whose group names no kernel links none; a missing template or
    // a failed copy has been reported and ends the build, so that no kernel
    // object of an earlier build is linked in its place.
    return kernel.empty() ? 1 : 0;
  }
  if (m_locked) return 1;
  return AssembleIntoIntermediate(kernel);
}

// ---- The pipeline's and the lifecycle's places ----------------------------------------------

int32_t C_BuildObjectPipelineSteps::PrepareFirmwareLibraryData() {
  return m_build.PrepareFirmwareData() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::WithdrawReportOutputs() {
  return m_build.WithdrawReports() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::PrepareBuild(int32_t* rebuildAll) {
  return m_build.PrepareBuildData(rebuildAll) ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectLifecycleSteps::OpenChipServices(const char* chipText) {
  return m_build.OpenHeldServices(chipText);
}

int32_t C_BuildObjectLifecycleSteps::LoadLockedPackageService() {
  return m_build.LoadPackageService();
}

int32_t C_BuildObjectLifecycleSteps::PackLockArchive(I_CUStringList* files, const char* archivePath) {
  return m_build.PackLockedProject(files, archivePath);
}

int32_t C_BuildObjectPipelineSteps::PrepareLibrarySource() {
  return m_build.PrepareLibrarySourceData() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::RefreshCueWeaveSettings() {
  return m_build.RefreshCueWeaveData() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::AssembleCueWeaveSource() {
  return m_build.AssembleCueWeaveKernel() ? kStepDone : kStepFailed;
}

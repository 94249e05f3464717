// The lifecycle's steps that read the family's configuration files and set
// the clock: the bodies of their places in C_BuildObjectLifecycleSteps, and
// the build object's clock value. The rules themselves are
// C_BuildConfigFiles' and the clock functions'; here they meet the build
// object's members and the project data.
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileGroups.h"
#include "engine/OutputNames.h"
#include "engine/SystemClock.h"
#include "common/CUStringList.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/outside/ChipInfo.h"
#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"

#include <cstdio>

// ---- The build object's side ----------------------------------------------------

I_ChipInfoService* C_IDEBuildK640::GetChipInfoService() {
  return m_chipInfoLoader ? m_chipInfoLoader->GetInstance() : nullptr;
}

int32_t C_IDEBuildK640::GetSystemClock() {
  const char* chip = m_project && m_project->GetChipName() ? m_project->GetChipName() : "";
  const int32_t* option = m_currentOptions ? &m_currentOptions->m_systemClock : nullptr;
  return ::GetSystemClock(chip, option, m_maskOption.GetBuffer(), m_maskOption.GetCurrentSize());
}

// ---- The lifecycle's side ---------------------------------------------------------

BuildConfigContext C_BuildObjectLifecycleSteps::MakeConfigContext() {
  BuildConfigContext context;
  context.libraryPath = m_build.GetLibraryPath();
  I_BuildProject* project = m_build.GetBuildProject();
  context.chipName = project && project->GetChipName() ? project->GetChipName() : "";
  context.projectPath = m_build.GetProjectFilePath();
  context.projectMode = m_build.GetProjectMode();
  context.synthConfig = static_cast<I_SynthLibConfigInfoMgr*>(m_build.GetSynthLibConfig());
  context.cueWeave = GetCueWeaveSettings();
  context.sendLine = [this](int kind, const char* text) { m_build.SendOutputLine(kind, text); };
  return context;
}

I_CueWeaveInfoMgr2* C_BuildObjectLifecycleSteps::GetCueWeaveSettings() {
  I_ModuleStatInfoMgr* hub = m_build.GetProjectHub();
  void* object = nullptr;
  if (hub) hub->QueryInterface(kHubCueWeaveInfo, &object);
  return static_cast<I_CueWeaveInfoMgr2*>(object);
}

int32_t C_BuildObjectLifecycleSteps::SetDefaultClock() {
  C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions();
  if (!options) return 0;
  I_BuildProject* project = m_build.GetBuildProject();
  const int32_t clock = GetDefaultSystemClock(project ? project->GetChipName() : nullptr);
  // A new project starts from it; an opened one reads its own values with
  // this as their default.
  options->m_defaultSystemClock = clock;
  options->m_systemClock = clock;
  options->m_secondSystemClock = clock;
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::ReadBuildConfiguration(I_BuildSettingsStore*) {
  // The speaker type of the CueWeave settings goes to the synthesis
  // configuration that the firmware library is built from.
  C_BuildConfigFiles(MakeConfigContext()).ApplySpeakerType();
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::SetLibraryFilePaths(I_CUStringList* paths) {
  C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions();
  if (!options) return 0;
  C_BuildConfigFiles::FindSynthesisLibrary(paths, options->m_synthLibFile);
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::ReadUserConfiguration() {
  const C_CUString path = C_BuildConfigFiles(MakeConfigContext()).UpdateUserConfiguration();
  if (!path.empty()) m_build.UserConfigurationPath() = path;
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::CheckUserConfiguration() {
  return C_BuildConfigFiles(MakeConfigContext()).CheckUserConfigurationKind();
}

int32_t C_BuildObjectLifecycleSteps::ApplyLibraryDefaults() {
  C_BuildConfigFiles(MakeConfigContext()).ApplyLibraryDefaults();
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::UpgradeCueWeaveSettings() {
  C_BuildConfigFiles(MakeConfigContext()).ApplySdsCompatibilityFlags(m_build.GetProjectFilePath());
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::HandLibraryFileToCueWeave(const char* libraryFile) {
  I_CueWeaveInfoMgr2* settings = GetCueWeaveSettings();
  if (!settings) return 0;
  // A new project starts from this flags word.
  settings->SetOptionalFunctionFlag(32);
  if (libraryFile && *libraryFile) {
    settings->SetSynthesisLibrary(C_CUFilePath(libraryFile).GetFileName().GetText());
  }
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::SetSynthesisMode(int32_t cueWeave) {
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(m_build.GetSynthLibConfig());
  if (!config) return 0;
  config->SetISCueWeave(cueWeave ? 1 : 0);
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::ApplySynthesisLibraryEntry() {
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(m_build.GetSynthLibConfig());
  C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions();
  I_ChipInfoService* service = m_build.GetChipInfoService();
  I_BuildProject* project = m_build.GetBuildProject();
  if (!config || !options || !service || !project) return 0;
  I_ChipItem* item = service->FindChipItem(project->GetChipName());
  if (!item) return 0;
  int32_t applied = 0;
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    const C_CUString name = C_CUFilePath(options->m_synthLibFile.GetText()).GetFileName();
    if (I_ChipSynthLibInfo* entry = info->FindSynthLibrary(name.GetText())) {
      config->SetCapability(static_cast<int32_t>(entry->GetFlags()));
      applied = 1;
    }
  }
  item->Release();
  return applied;
}

// ---- Step 7: the system-clock source --------------------------------------------

namespace {

constexpr const char kClockBoxCaption[] = "BK640x.dll";

// Loads the chip's clock generator from the build library's folder and
// lets it write the source; a missing library or entry shows a box.
void RunClockGenerator(const char* sourcePath, int32_t clock, const char* chip, int32_t idt,
                       int32_t divisorIndex, int32_t* dividerCode, const char* userConfiguration) {
  int32_t sixArguments = 0;
  const char* libraryName = GetClockGeneratorLibrary(chip, &sixArguments);
  C_CUString path;
  GetModuleDirectory(path, 1);
  path += libraryName;
  platform::HMODULE library = platform::LoadLibrary(path.GetText());
  if (!library) {
    C_CUString text;
    text.Format("Load library '%s' failed!!", libraryName);
    platform::MessageBox(nullptr, text.GetText(), kClockBoxCaption, platform::MB_OK);
    return;
  }
  const char* entryName = idt ? "GenSysClkAsmForIDT" : "GenSysClkAsm";
  platform::FARPROC entry = platform::GetProcAddress(library, entryName);
  if (!entry) {
    C_CUString text;
    text.Format("Get procedure addres '%s' failed!!", entryName);
    platform::MessageBox(nullptr, text.GetText(), kClockBoxCaption, platform::MB_OK);
  } else if (sixArguments) {
    reinterpret_cast<GenSysClkAsm6Fn>(entry)(sourcePath, clock, chip, divisorIndex, dividerCode,
                                             userConfiguration);
  } else {
    reinterpret_cast<GenSysClkAsm3Fn>(entry)(sourcePath, clock, chip);
  }
  platform::FreeLibrary(library);
}

}  // namespace

int32_t C_IDEBuildK640::GenerateSysClkSource() {
  // The chip definition include is a system source too; a locked
  // project is never regenerated.
  if (!m_locked) WriteChipSpecInclude(nullptr);
  if (!m_currentOptions || m_locked ||
      !C_OutputNames::UsesSynthesisLibrary(m_currentOptions->m_useSynthLib,
                                           m_currentOptions->m_synthLibFile.GetText())) {
    return 1;
  }
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  C_CUString objectPath;
  C_CUString sourcePath;
  names.GetSysClkName(objectPath, 0);
  names.GetSysClkName(sourcePath, 1);
  const char* chip = m_project && m_project->GetChipName() ? m_project->GetChipName() : "";
  const int32_t clock = GetSystemClock();
  // The old source goes too: a generator that is missing or refuses must
  // not leave the old clock's source to be assembled under the new clock.
  for (const C_CUString* old : {&objectPath, &sourcePath}) {
    if (platform::FileExists(old->GetText())) {
      platform::SetReadOnly(old->GetText(), false);
      platform::DeleteFile(old->GetText());
    }
  }
  m_playbackDivisor = static_cast<uint8_t>(ChoosePlaybackDivisor(chip, clock, m_projectData));
  m_clockDividerCode = GetClockDividerCode(chip, clock);
  RunClockGenerator(sourcePath.GetText(), clock, chip, m_externalRom, m_playbackDivisor,
                    &m_clockDividerCode, m_userConfigurationPath.GetText());
  AsmParamBlock block = {};
  AssembleFile(m_folders[kFolderInternalSource], &block, sourcePath, objectPath, 1);
  // The clock trailer: readers take the table offset from the header and
  // ignore bytes after it.
  if (platform::FileExists(objectPath.GetText())) {
    if (FILE* object = std::fopen(objectPath.GetText(), "r+b")) {
      const uint8_t bytes[4] = {static_cast<uint8_t>(clock), static_cast<uint8_t>(clock >> 8),
                                static_cast<uint8_t>(clock >> 16), static_cast<uint8_t>(clock >> 24)};
      if (std::fseek(object, 0, SEEK_END) == 0) std::fwrite(bytes, 1, sizeof(bytes), object);
      std::fclose(object);
      // Written past the platform: the object's size and time as read
      // before are read again (what was read of other files stays).
      platform::ForgetFileInfo(objectPath.GetText());
    }
  }
  void* settings = nullptr;
  if (m_projectData && m_projectData->QueryInterface(kHubCueWeaveInfo, &settings) && settings) {
    static_cast<I_CueWeaveInfoMgr2*>(settings)->SetExtraValue2(m_playbackDivisor);
    static_cast<I_CueWeaveInfoMgr2*>(settings)->SetExtraValue1(m_clockDividerCode);
  }
  return 1;
}

int32_t C_BuildObjectPipelineSteps::GenerateClockAndTemplates(int32_t) {
  if (!m_build.GenerateSysClkSource()) return kStepFailed;
  return m_build.CopyBuildCueWeaveTemplates() ? kStepDone : kStepFailed;
}

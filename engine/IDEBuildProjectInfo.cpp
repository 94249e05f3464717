// The build's copies of the host's settings objects (the synthesis-library
// configuration, the CueWeave settings, the Flexpin pin map), kept in step
// with the host: PublishProjectInfo copies at once, RefreshProjectInfo only
// when a compared setting differs or a copy is pending. Each object is
// compared and copied through the section it saves (engine/SettingsSync.h);
// the CueWeave settings also by what they hold in memory only.
#include "engine/IDEBuildK640.h"

#include "engine/BuildConfigFiles.h"
#include "engine/SettingsSync.h"
#include "engine/SystemClock.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/Window.h"

namespace {

// wParam of the notice that the resource folders changed.
constexpr platform::WPARAM kResourceFoldersNotice = 17;

template <typename T>
T* HostObject(I_ModuleStatInfoMgr* hub, int32_t id) {
  void* object = nullptr;
  if (hub) hub->QueryInterface(id, &object);
  return static_cast<T*>(object);
}

// Both objects' sections in memory; false when either cannot be saved.
template <typename T>
bool SaveBoth(T* host, T* build, C_CUIniFile& hostIni, C_CUIniFile& buildIni) {
  return host && build && host->Save(&hostIni) && build->Save(&buildIni);
}

template <typename T>
bool Differ(const S_SettingsTable& table, T* host, T* build) {
  C_CUIniFile hostIni, buildIni;
  // Settings that cannot be read back are taken as changed.
  if (!SaveBoth(host, build, hostIni, buildIni)) return host != nullptr && build != nullptr;
  return SettingsDiffer(table, hostIni, buildIni);
}

// What the CueWeave settings hold beside their section: the key-entry map
// actions, and the value without a key (the storage-pin reservation that
// the pin assignment reads). Either differing is a change.
bool CueWeaveMemoryDiffers(I_CueWeaveInfoMgr2* host, I_CueWeaveInfoMgr2* build) {
  if (!host || !build) return false;
  return KeyEntryMapActionsDiffer(build->GetKeyEntryMapActions(), host->GetKeyEntryMapActions()) ||
         build->GetExtraValue3() != host->GetExtraValue3();
}

template <typename T>
void Copy(const S_SettingsTable& table, T* host, T* build) {
  C_CUIniFile hostIni, buildIni;
  if (!SaveBoth(host, build, hostIni, buildIni)) return;
  CopySettings(table, hostIni, buildIni);
  build->Load(&buildIni);
}

}  // namespace

int32_t C_IDEBuildK640::HostSettings::Complete() const {
  return synthLib && cueWeave && cueWeave2 && flexpin ? 1 : 0;
}

C_IDEBuildK640::HostSettings C_IDEBuildK640::AskHostSettings() const {
  HostSettings settings;
  settings.synthLib = HostObject<I_SynthLibConfigInfoMgr>(m_projectData, kHubSynthLibConfig);
  settings.cueWeave = HostObject<I_CueWeaveInfoMgr2>(m_projectData, kHubCueWeaveInfo);
  settings.cueWeave2 = HostObject<I_CueWeaveInfoMgr2>(m_projectData, kHubCueWeaveInfo2);
  settings.flexpin = HostObject<I_FlexpinPinMapInfoMgr>(m_projectData, kHubFlexpinPinMap);
  return settings;
}

int32_t C_IDEBuildK640::SettingsChanged(const HostSettings& host) const {
  if (Differ(kSynthLibSettings, host.synthLib, m_hubSynthLibConfig)) return 1;
  if (m_projectMode == 2 && (Differ(kCueWeaveSettings, host.cueWeave, m_hubCueWeave) ||
                             CueWeaveMemoryDiffers(host.cueWeave, m_hubCueWeave))) {
    return 1;
  }
  return Differ(kFlexpinSettings, host.flexpin, m_hubFlexpin) ? 1 : 0;
}

void C_IDEBuildK640::CopyHostSettings(const HostSettings& host) {
  Copy(kSynthLibSettings, host.synthLib, m_hubSynthLibConfig);
  // The values the synthesis settings hold outside their section (the
  // page-0 user-RAM flag and size among them) go across one by one.
  if (host.synthLib && m_hubSynthLibConfig) {
    I_SynthLibConfigInfoMgr* to = m_hubSynthLibConfig;
    to->SetExtraValue1(host.synthLib->GetExtraValue1());
    to->SetExtraValue2(host.synthLib->GetExtraValue2());
    to->SetExtraValue3(host.synthLib->GetExtraValue3());
    to->SetExtraValue4(host.synthLib->GetExtraValue4());
    to->SetExtraValue5(host.synthLib->GetExtraValue5());
  }
  if (m_projectMode == 2) {
    Copy(kCueWeaveSettings, host.cueWeave, m_hubCueWeave);
    // The key-entry map actions and the value without a key are not in the
    // section: the build's copy takes them from the host object itself.
    if (host.cueWeave) {
      C_CueWeaveInfoMgr& own = m_infoHub.GetCueWeaveInfo();
      if (!own.SetKeyEntryMapActions(host.cueWeave->GetKeyEntryMapActions())) {
        SendLine(OUTPUT_ERROR, "The key-entry map actions could not be copied: no memory left.");
      }
      own.SetExtraValue3(host.cueWeave->GetExtraValue3());
    }
  }
  Copy(kFlexpinSettings, host.flexpin, m_hubFlexpin);
}

int32_t C_IDEBuildK640::PublishProjectInfo(int32_t pending) {
  m_publishedValue = pending;
  const HostSettings host = AskHostSettings();
  if (!host.Complete()) return 0;
  m_publishedInfo = m_projectData;
  // The host's synthesis settings learn the page-0 user RAM of the chip's
  // configuration and what of it is left for RAM variables; the project
  // data and its CueWeave settings the system clock.
  BuildConfigContext context;
  context.libraryPath = m_libraryPath;
  context.chipName = ProjectChipName();
  context.projectPath = m_projectPath;
  context.projectMode = m_projectMode;
  context.synthConfig = host.synthLib;
  context.sendLine = [this](int kind, const char* text) { SendLine(kind, text); };
  C_BuildConfigFiles config(context);
  // One look at the user configuration serves both.
  const int32_t page0UserRam = config.GetPage0UserRamSize();
  host.synthLib->SetExtraValue4(page0UserRam > 0 ? 1 : 0);
  host.synthLib->SetExtraValue5(AvailableRamForVariables(page0UserRam));
  StoreSystemClock(GetSystemClock(), m_projectData);
  CopyHostSettings(host);
  return 1;
}

int32_t C_IDEBuildK640::AvailableRamForVariables(int32_t page0UserRamSize) {
  const HostSettings host = AskHostSettings();
  RamVariableBudget budget;
  budget.synthConfig = host.synthLib;
  budget.cueWeave = host.cueWeave;
  budget.pinMap = host.flexpin;
  // The chip is looked up only when the formula needs its RAM.
  if (budget.synthConfig && budget.cueWeave && budget.pinMap) budget.chipRamSize = ChipRamSize();
  return C_BuildConfigFiles::AvailableRamFor(page0UserRamSize, budget);
}

int32_t C_IDEBuildK640::RefreshProjectInfo() {
  const HostSettings host = AskHostSettings();
  // Without all of the host's settings there is nothing to compare with.
  if (!host.Complete()) return 1;
  if (!SettingsChanged(host) && !m_publishedValue) return 1;
  CopyHostSettings(host);
  // The firmware library's files follow the new settings; with them the
  // record of the opened files.
  RunFirmwareLibraryStep();
  if (m_buildState) m_buildState->SetRebuildNeeded(1);
  // The keywords follow the copied settings (the CueWeave trigger, mode,
  // event and output counts).
  WriteKeywordXml();
  m_publishedValue = 0;
  HandChipSettingsToResourceManager();
  NotifyResourceFolders();
  return 1;
}

void C_IDEBuildK640::OnFileSavedNotify(const char* path) {
  OnFileSaved(path, 0);
  NotifyResourceFolders();
}

int32_t C_IDEBuildK640::NotifyResourceFolders() {
  if (!m_resourceManager || m_activeDefinitionFile.empty()) return 1;
  C_CUStringList folders;
  folders.Add(C_CUFilePath(m_activeDefinitionFile.GetText()).GetFolder().GetText());
  folders.Add(C_CUFilePath(m_projectPath.GetText()).GetFolder().GetText());
  GetProjectIncludeFolders(folders);
  m_resourceManager->Command(kVaResCmdSearchFolders, &folders, 0);
  if (m_hwndOwner) {
    platform::PostMessage(m_hwndOwner, WM_OUTPUT_LINE, kResourceFoldersNotice, 0);
  }
  return 1;
}

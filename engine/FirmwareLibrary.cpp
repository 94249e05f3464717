/*
 * Loads the outside firmware services and runs them in order to fill a project with its
 * firmware-library files. The loaders all go through LoadFirmwareService, which hands back an
 * owner of both service and module, so leaving a scope releases them. Run starts with the
 * synthesis step, which copies the configuration that the RAM plan then reads, goes on to the
 * Flexpin source and ends, in a CueWeave project, with the CueWeave sources and the pin mapping.
 * The steps share the borrowed objects of m_context and pass results on through its settings
 * objects, chiefly the synthesis configuration and the CueWeave settings.
 */
#include "engine/FirmwareLibrary.h"

#include "common/CUUtil.h"

#include "engine/BuildConfigFiles.h"
#include "engine/LibFileGroups.h"
#include "common/CULoadDll.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "project/PFPinMapping.h"

#include <cstring>
#include <strings.h>

namespace {

// The pin kind that an assignment pass could not place, as a user reads it.
const char* PinKindName(uint32_t kind) {
  // The name goes into the warning of MapCueWeavePins as "Not every ... pin", so each text has to
  // read well there; a kind without a case of its own reads "requested".
  switch (kind) {
    case kPinKeyInput: return "key-matrix input";
    case kPinKeyOutput: return "key-matrix output";
    case kPinMode: return "mode";
    case kPinDirectTrigger: return "direct-trigger";
    case kPinOutput: return "output";
    case kPinAdc: return "ADC";
    case kPinVolumeMeter: return "volume-meter";
    default: return "requested";
  }
}

}  // namespace

// ---- Loading ------------------------------------------------------------------------

template <class T>
C_LoadedService<T> LoadFirmwareService(const char* folder, const char* fileName,
                                       const char* caption, platform::HWND owner, int silent) {
  // The name is appended as it stands, so the folder has to end in its separator; a null folder
  // leaves the bare file name.
  const C_CUString path = C_CUString(folder ? folder : "") + fileName;
  // The loader's last argument is the reverse of silent: 1 lets it show its box, 0 keeps it quiet.
  platform::HMODULE module = CULoadDll(path.GetText(), caption, owner, silent ? 0 : 1);
  if (!module) return C_LoadedService<T>();
  auto create = CUGetDllProcAs<PFN_CreateServiceInstance>(module, kCreateServiceInstanceName,
                                                          caption, owner, silent ? 0 : 1);
  void* service = nullptr;
  // Three things must hold: the entry point was found, the call answered nonzero, and it filled in
  // a service. A nonzero answer with a null service is a failure too.
  if (!create || !create(kServiceKindCreate, &service) || !service) {
    // A service made though the call failed is still the library's object.
    if (service) static_cast<T*>(service)->Release();
    // Freed only after the release above, because the service's code lives in this module.
    platform::FreeLibrary(module);
    return C_LoadedService<T>();
  }
  // From here the result owns both; its Reset, also run by the destructor, releases the service
  // before it frees the module.
  return C_LoadedService<T>(static_cast<T*>(service), module);
}

const char* RamplanLibraryFor(const char* chipName) {
  if (StartsWithNoCase(chipName, "R640")) return kRamplan640DLibraryName;
  // K720L has to be tested before the plain K720 prefix below, which it also matches: a name
  // starting with K720L gets the 640H library, any other K720 name the K720H one. A chip that
  // matches no prefix gets the general library.
  if (StartsWithNoCase(chipName, "K640") || StartsWithNoCase(chipName, "K720L") ||
      StartsWithNoCase(chipName, "K630")) {
    return kRamplan640HLibraryName;
  }
  if (StartsWithNoCase(chipName, "K720")) return kRamplanK720HLibraryName;
  return kRamplanLibraryName;
}

C_LoadedService<I_ZSynService> LoadZSynService(const char* folder, platform::HWND owner,
                                               int silent, PFN_ZSynEvent callback) {
  C_LoadedService<I_ZSynService> service = LoadFirmwareService<I_ZSynService>(
      folder, kZSynLibraryName, kBuilderServiceCaption, owner, silent);
  // The callback is set before the service reaches the caller, so it is in place when the caller
  // opens the service.
  if (service) service->SetEventCallback(callback);
  return service;
}

C_LoadedService<I_RamplanService> LoadRamplanService(const char* folder, const char* chipName,
                                                     platform::HWND owner) {
  return LoadFirmwareService<I_RamplanService>(folder, RamplanLibraryFor(chipName),
                                               kBuilderServiceCaption, owner, 0);
}

C_LoadedService<I_FlexpinService> LoadFlexpinService(const char* folder, platform::HWND owner,
                                                     int silent) {
  return LoadFirmwareService<I_FlexpinService>(folder, kFlexpinLibraryName,
                                               kCwfBuilderServiceCaption, owner, silent);
}

C_LoadedService<I_CueWeaveBuilder> LoadCueWeaveService(const char* folder, platform::HWND owner,
                                                       int silent) {
  return LoadFirmwareService<I_CueWeaveBuilder>(folder, kCueWeaveBuilderLibraryName,
                                                kCwfBuilderServiceCaption, owner, silent);
}

C_LoadedService<I_BundlekitService> LoadBundlekitService(const char* folder, platform::HWND owner) {
  // A missing package service has its own box (the caller's).
  return LoadFirmwareService<I_BundlekitService>(folder, kBundlekitLibraryName, "Builder", owner, 1);
}

// ---- The firmware-library step ---------------------------------------------------------

void C_FirmwareLibraryStep::NotifyFilesChanged() const {
  // Without an owner window there is nobody to tell, and the notice is dropped.
  if (m_context.owner) {
    platform::SendMessage(m_context.owner, platform::WM_PROJECT_FILES_CHANGED,
                          platform::kProjectFilesChangedNotice, 0);
  }
}

int32_t C_FirmwareLibraryStep::Run() {
  if (m_context.locked) return 1;
  int32_t ok = RunSynthesisStep();
  if (ok) ok = RunFlexpinStep();
  if (m_context.projectMode == 2) {
    // The opened files are recorded even when an earlier part failed; the CueWeave sources are
    // made only when synthesis and Flexpin both succeeded.
    if (m_context.recordOpenedFiles) m_context.recordOpenedFiles();
    if (ok) ok = RunCueWeaveStep();
  }
  return ok;
}

// Needs a non-null synthConfig, which RunSynthesisStep has checked before it calls this. It
// answers 0 only when the RAM-variable service cannot be loaded.
int32_t C_FirmwareLibraryStep::PlanRamVariables(int32_t page0Size) {
  I_SynthLibConfigInfoMgr* config = m_context.synthConfig;
  C_LoadedService<I_RamplanService> ramplan =
      LoadRamplanService(m_context.libraryFolder.GetText(), m_context.chipName.GetText(),
                         m_context.owner);
  if (!ramplan) return 0;
  const C_CUString projectFolder = C_CUFilePath(m_context.projectPath.GetText()).GetFolder();
  const C_CUString ramVar = projectFolder + "RamVar.ini";
  const C_CUString configuration = projectFolder + C_BuildConfigFiles::kProjectConfigurationFile;
  // The stack size and the page-0 flag are inputs of the plan and so are set before
  // PlanRamVariables is called. Only the presence of page-0 user RAM counts: a size of 16 and a
  // size of 1 both give 1.
  ramplan->SetStackRam(config->GetStackUsedRAM());
  ramplan->SetPage0UserRam(page0Size > 0 ? 1 : 0);
  uint16_t before = 0, after = 0;
  // The setter takes both figures at once, so the second is read here just to be written back
  // unchanged; the plan's result replaces the first.
  config->GetLibUsedRAM(&before, &after);
  const uint16_t used = ramplan->PlanRamVariables(configuration.GetText(), ramVar.GetText(), 0,
                                                  m_context.chipName.GetText());
  config->SetLibUsedRAM(used, after);
  // These two figures are asked of the service after the plan, while it is still loaded.
  config->SetFWLibUsedPage0RamSize(ramplan->GetPage0RamUsed());
  config->SetFWLibUsedNonPage0RamSize(ramplan->GetNonPage0RamUsed());
  return 1;
}

int32_t C_FirmwareLibraryStep::RunSynthesisStep() {
  // A locked project or another mode code has nothing to do here and counts as success, whereas a
  // missing hub or configuration is a failure.
  if (m_context.locked || m_context.modeCode != 1) return 1;
  I_SynthLibConfigInfoMgr* config = m_context.synthConfig;
  if (!m_context.hub || !config) return 0;
  C_LoadedService<I_ZSynService> synthesis =
      LoadZSynService(m_context.libraryFolder.GetText(), m_context.owner, 0, m_context.synthesisEvent);
  if (!synthesis) return 0;
  const int32_t page0Size = m_context.page0UserRamSize ? m_context.page0UserRamSize() : 0;
  // Both flags are stored before the service is opened, so they are in place for whatever it does
  // with the project data.
  config->SetExtraValue4(page0Size > 0 ? 1 : 0);
  config->SetISCueWeave(m_context.projectMode == 2 ? 1 : 0);
  // Stays 0 unless the service opens, a configuration pair is chosen, its copy succeeds and the
  // RAM plan works.
  int32_t r = 0;
  if (synthesis->Open(m_context.owner, m_context.chipText.GetText())) {
    const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
    C_CUString source, destination;
    // The resource file is an extra: its copy leaves r alone, so the step goes on without it.
    if (groups.GetLibraryResourceFile(m_context.projectPath.GetText(), source, destination)) {
      synthesis->CopyConfigFile(m_context.hub, source.GetText(), destination.GetText());
    }
    C_CUString libraryIni, projectIni;
    BuildConfigContext configContext;
    configContext.libraryPath = m_context.libraryPath;
    configContext.chipName = m_context.chipName;
    configContext.projectPath = m_context.projectPath;
    configContext.projectMode = m_context.projectMode;
    configContext.synthConfig = config;
    if (C_BuildConfigFiles(configContext).ChooseChipConfigIni(libraryIni, projectIni)) {
      r = synthesis->CopyConfigFile(m_context.hub, libraryIni.GetText(), projectIni.GetText());
      if (r) {
        r = PlanRamVariables(page0Size);
        // The RAM left for variables, the library named by the service and
        // the notice follow whether or not the RAM plan worked.
        config->SetExtraValue5(m_context.availableRam ? m_context.availableRam() : page0Size);
        C_CUString defaultLibrary;
        // Only the folder of the default library is used; the file name comes from the service. A
        // default of "lib/a.lib" and the name "b.lib" give "lib/b.lib".
        groups.GetDefaultSynthesisLibrary(1, defaultLibrary);
        const char* name = synthesis->GetLibraryFileName(m_context.hub);
        if (m_context.synthLibFile && name && *name) {
          *m_context.synthLibFile = C_CUFilePath(defaultLibrary.GetText()).GetFolder() + name;
        }
        if (m_context.cueWeave && name) m_context.cueWeave->SetSynthesisLibrary(name);
        NotifyFilesChanged();
      }
    }
  }
  // Releases the service and frees its library before the folders are set up, instead of at the
  // end of the function. The name taken from the service is used only above this point.
  synthesis.Reset();
  if (r && m_context.setUpFolders) m_context.setUpFolders();
  return r;
}

int32_t C_FirmwareLibraryStep::RunFlexpinStep() {
  if (m_context.locked) return 1;
  C_LoadedService<I_FlexpinService> flexpin =
      LoadFlexpinService(m_context.libraryFolder.GetText(), m_context.owner, 0);
  if (!flexpin) return 0;
  int32_t ok = 1;
  if (flexpin->Open(m_context.owner, m_context.chipText.GetText())) {
    // Project type 2 takes ".cwx", so its file is "FPN_SR.cwx". Other types follow the internal
    // source folder's default extension, or ".asm" without such a folder; a null extension leaves
    // the bare "FPN_SR".
    const char* extension = m_context.projectType == 2
                                ? ".cwx"
                                : (m_context.internalSource
                                       ? m_context.internalSource->GetDefaultExtension()
                                       : ".asm");
    const C_CUString output = C_CUFilePath(m_context.projectPath.GetText()).GetFolder() + "FPN_SR" +
                              (extension ? extension : "");
    if (!flexpin->WritePinMapSource(m_context.projectType, m_context.hub,
                                    static_cast<uint32_t>(m_context.systemClock),
                                    output.GetText())) {
      ok = 0;
    } else {
      if (m_context.pendingFile) {
        // Emptied first, so that a path from an earlier run does not stay pending once the folder
        // contains the file. Without a source folder the file is pending in any case.
        m_context.pendingFile->Empty();
        if (!m_context.internalSource || !m_context.internalSource->ContainsFile(output.GetText())) {
          *m_context.pendingFile = output;
        }
      }
      NotifyFilesChanged();
    }
  }
  return ok;
}

int32_t C_FirmwareLibraryStep::RunCueWeaveStep() {
  if (m_context.projectMode != 2 || m_context.locked) return 1;
  C_LoadedService<I_CueWeaveBuilder> builder =
      LoadCueWeaveService(m_context.libraryFolder.GetText(), m_context.owner, 0);
  // The mapping at the end is not reached either when the builder cannot be loaded or opened.
  if (!builder || !builder->Open(m_context.owner, m_context.chipText.GetText())) return 0;
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
  const char* project = m_context.projectPath.GetText();
  C_CUString textSource, textDestination, tableSource, tableDestination, paramSource,
      paramDestination;
  groups.GetCwfTextFile(project, textSource, textDestination);
  groups.GetCwfTableFile(project, tableSource, tableDestination);
  groups.GetCwfParamFile(project, paramSource, paramDestination);
  // The files are made in the order text, table, parameters, each only when the one before it
  // succeeded. The text file is listed in the environment, and the notice sent, even if the table
  // file then fails.
  int32_t r = builder->MakeProjectFile(m_context.hub, textSource.GetText(),
                                       textDestination.GetText(), 0);
  if (r) {
    if (m_context.environment) m_context.environment->AddFile(textDestination.GetText(), -1, -1);
    r = builder->MakeProjectFile(m_context.hub, tableSource.GetText(), tableDestination.GetText(), 0);
    if (r) {
      builder->MakeProjectFile(m_context.hub, paramSource.GetText(), paramDestination.GetText(), 0);
    }
    NotifyFilesChanged();
  }
  // Runs whether or not the sources were made, and its warnings do not change r.
  MapCueWeavePins();
  return r;
}

void C_FirmwareLibraryStep::MapCueWeavePins() {
  // Loading the chip's pin model runs the automatic assignment and, unless
  // the user keeps a pin map of their own, stores what it placed in the
  // CueWeave settings' pin lists, which the sources are translated with.
  C_PFPinMapping mapping;
  mapping.SetLibraryFolder(m_context.libraryFolder.GetText());
  C_CUString text;
  // The result is only kept here: the settings below are updated for a failed load as well, before
  // the early return.
  const int loaded = mapping.Load(m_context.chipName.GetText(), m_context.hub);
  // The settings' pin-use field: the pins the mapping placed on this chip
  // (none when the chip cannot be mapped, so no figure of another chip
  // stays behind).
  if (m_context.cueWeave) m_context.cueWeave->SetPinUseCount(mapping.CountAssignedPins());
  // The RAM that the CueWeave kernel and its features take, for the RAM
  // layouts that place the user's RAM after it (likewise none for a chip
  // that cannot be mapped).
  if (m_context.cueWeave) {
    // The kernel's share depends on the number of key-scan ports, so it can be worked out only
    // after the mapping is loaded; the optional functions' RAM is added to it.
    const int32_t ram =
        loaded ? mapping.GetCueWeaveRam(mapping.GetKeyScanPortCount()) + mapping.GetOptionalFunctionRam()
               : 0;
    m_context.cueWeave->SetCWUsedRamSize(ram);
  }
  if (!loaded) {
    text.Format("The pins of chip %s cannot be mapped: %s", m_context.chipName.GetText(),
                mapping.GetErrorText());
    if (m_context.sendLine) m_context.sendLine(OUTPUT_WARNING, text.GetText());
    return;
  }
  uint32_t failedKind = 0;
  // A pin map of the user's own is not judged, and a complete assignment needs no message.
  // Otherwise GetAssignResult has been given failedKind to fill in, which names the pins in the
  // warning.
  if (mapping.IsUserDefined() || mapping.GetAssignResult(&failedKind)) return;
  text.Format("Not every %s pin of the project finds a place on chip %s.",
              PinKindName(failedKind), m_context.chipName.GetText());
  if (m_context.sendLine) m_context.sendLine(OUTPUT_WARNING, text.GetText());
}

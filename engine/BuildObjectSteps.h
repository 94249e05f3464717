// The build object's side of the build pipeline and of the project
// lifecycle: every step's body, each adapter reaching the build object only
// through the narrow interface below it (which the build object
// implements).
//
// The adapters borrow the build object and live for one operation.
#pragma once
#include "engine/BuildConfigFiles.h"
#include "engine/BuildPipeline.h"
#include "engine/OutputNames.h"
#include "engine/ProjectLifecycle.h"
#include "engine/ProjectTemplates.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "platform/Window.h"

class C_IDEBuildK640;
class C_IDEBuildOptionsK640;
class C_MaskOption;
class I_VaResMgr;
struct LinkParamBlock;
class I_ModuleStatInfoMgr;
class I_ChipInfoService;
class I_CueWeaveInfoMgr2;

// The host's output folders (host slot 4) for C_OutputNames.
class C_BuildObjectOutputFolders final : public I_OutputFolderHost {
 public:
  // host: borrowed; null before Attach, when every folder is refused.
  explicit C_BuildObjectOutputFolders(I_BuildHost* host) : m_host(host) {}
  int32_t GetOutputFolder(char* buffer, const char* subFolderName) override;

 private:
  I_BuildHost* m_host;
};

// The output names of the build object's project and folders.
C_OutputNames MakeOutputNames(C_IDEBuildK640& build, C_BuildObjectOutputFolders& folders);

// The memory-check library that the build loads by name.
constexpr const char kMemoryCheckLibrary[] = "Memguard.dll";

// What the pipeline's adapter reads, sets and runs of the build object.
// Pointers answered are borrowed; any may be null before Attach.
class I_PipelineBuildObject {
 public:
  // Bits of the state flags for what a build assembled.
  static constexpr uint32_t kStateInternal = 1;
  static constexpr uint32_t kStateExternal = 2;

  virtual I_BuildProject* GetBuildProject() const = 0;
  virtual I_BuildHost* GetBuildHost() const = 0;
  virtual I_BuildEnv* GetBuildEnvironment() const = 0;
  virtual I_BuildState* GetHostBuildState() const = 0;
  virtual I_BuildFolder* GetFolderOfKind(int32_t kind) const = 0;
  virtual C_IDEBuildOptionsK640* GetCurrentOptions() const = 0;
  virtual int32_t GetProjectMode() const = 0;  // 2: a CueWeave project
  virtual int32_t IsProjectLocked() const = 0;
  virtual int32_t HasExternalSubProject() const = 0;
  virtual int32_t IsResourceInfoOnly() const = 0;

  // The build's counts and flags.
  virtual int32_t IsBuildCancelled() const = 0;
  virtual int32_t GetBuildErrorCount() const = 0;
  virtual int32_t GetBuildWarningCount() const = 0;
  virtual int32_t GetBuildWarningLimit() const = 0;
  // Clears the cancel and limit flags, marks the build running and starts
  // the counts from what the resource manager has counted already.
  virtual void ResetBuildCounters() = 0;
  virtual void ClearLimitReached() = 0;
  virtual uint32_t GetStateFlags() const = 0;
  virtual void SetStateFlags(uint32_t flags) = 0;
  virtual int32_t EnvironmentReportsOutputs() const = 0;

  // Folders and outputs.
  virtual const char* GetProjectFolder() const = 0;
  virtual const char* GetLinkedOutput() const = 0;
  virtual const char* GetObjectOutput() const = 0;
  virtual const char* GetInternalCodeImage() const = 0;
  virtual C_CUString& GetInternalOutputName(C_CUString& result, I_BuildFolder* folder) = 0;
  virtual void GetInternalOutputFolder(C_CUString& folder) = 0;
  // The output of a folder's sources for the base name (the host's answer);
  // 0 when the host gives none.
  virtual int32_t GetFolderOutputName(I_BuildFolder* folder, C_CUString& output,
                                      const char* baseName) = 0;
  virtual void ListSystemIncludeFolders(C_CUStringList& list) const = 0;
  virtual void ListProjectIncludeFolders(C_CUStringList& list) const = 0;

  // Lines and boxes go to the host's window.
  virtual void SendOutputLine(int kind, const char* text) const = 0;
  virtual platform::HWND GetOutputWindow() const = 0;

  // A fresh statistics record for this build, known to the project data.
  virtual void StartBuildStatistics() = 0;

  // The build object's passes (1 on success, else 0).
  virtual int32_t RunDefinitionPass(int32_t force, int32_t* ran) = 0;
  virtual int32_t RunExternalDefinitionPass(int32_t force, int32_t* ran) = 0;
  virtual int32_t RunSubProjectDefinitionPass(int32_t force, int32_t* ran) = 0;
  virtual int32_t AssembleFolder(int32_t all, int32_t* hadFiles, I_BuildFolder* folder,
                                 int32_t unusedA, uint32_t bits, int32_t unusedB) = 0;

  // The names of the outputs, the link and its report.
  virtual void TakeOutputTexts() = 0;
  virtual void HandModuleNames() = 0;
  virtual int32_t LinkProject(int32_t rebuild, const C_CUString& linkedFile, int32_t* relinked,
                              int32_t force, I_CUStringList* fileList, LinkParamBlock* block) = 0;
  virtual int32_t WriteBuildReport(const char* reportPath) = 0;
  // Step 20.2: the pack library over the outputs (engine/IDEBuildPack.cpp);
  // non-zero when packed.
  virtual int32_t RunPackDll(const char* internalOutput, const char* codeImage,
                             const char* packedOutput, const char* externalOutput,
                             PackOptionRecord** callerOptions) = 0;

  // ---- The firmware library (engine/IDEBuildServices.cpp) ------------------
  // Step 3: the clock to the project data, the user configuration, the
  // firmware-library step; 1 when that step succeeded.
  virtual int32_t PrepareFirmwareData() = 0;
  // Step 3: the kept report outputs handed back to the environment.
  virtual int32_t WithdrawReports() = 0;
  // Step 4: the name list, the synthesis configuration's reset, and
  // rebuild-all for a chip whose configuration asks for it.
  virtual int32_t PrepareBuildData(int32_t* rebuildAll) = 0;
  // Before step 16: an error line for each source whose object is one the
  // build generates (engine/IDEBuildProjectChecks.cpp); 0 when there was one.
  virtual int32_t CheckSourceObjects() = 0;
  // Step 14: the CT source of a licensed library, copied and assembled.
  virtual int32_t PrepareLibrarySourceData() = 0;
  // Step 15: the CueWeave settings' refresh before assembling.
  virtual int32_t RefreshCueWeaveData() = 0;
  // Step 16.1: the CueWeave kernel copied and assembled.
  virtual int32_t AssembleCueWeaveKernel() = 0;
  // Step 7: the system-clock source written by the chip's clock generator,
  // assembled, and the clock appended to its object. 1 (a missing or
  // refusing generator shows a box and the assembling reports the rest).
  virtual int32_t GenerateSysClkSource() = 0;
  // Step 7: the CueWeave templates (the IDT and the locate template) copied
  // as when the project is opened; a file already there stays unless the
  // user says yes. 1.
  virtual int32_t CopyBuildCueWeaveTemplates() = 0;
  // ---- Generated sources (engine/IDEBuildGenerated.cpp) --------------------
  // Step 8: the play-by-index index file and tables; 0 after the file's box.
  virtual int32_t WritePlayByIndexTables() = 0;
  // Step 8: each table source that was written, assembled into its object.
  virtual int32_t AssemblePlayByIndexTables() = 0;
  // Step 9: the index include of a K630 main source (mode 0); 0 when it
  // cannot be made.
  virtual int32_t InsertMainIncludes() = 0;
  // Step 13: the reserved-address-range source written and assembled.
  virtual int32_t WriteReservedAddrRanges() = 0;

  // ---- The outputs at the end of a build (engine/IDEBuildOutputs.cpp) -----
  // The resource-manager service (null without one).
  virtual I_VaResMgr* GetResourceList() = 0;
  // Step 25: "ICEIOMap.ini" in the internal output folder; an information
  // line when it cannot be written.
  virtual void WriteIceIoMap() = 0;
  // Step 26: the chip's check-list document beside this library, or the
  // bare folder for a chip without one.
  virtual void GetCheckListDocPath(C_CUString& path) = 0;
  // Step 26: whether step 4 asked for the NRPN table, and the table.
  virtual int32_t IsNrpnTableWanted() const = 0;
  virtual void WriteNrpnTable() = 0;
  // ---- The resource steps (engine/IDEBuildResourceSteps.cpp) ---------------
  // Step 17 up to the replaced-size check: auto-adjust, the lists of files
  // to process, the information, the conversion and the checks. 1 on
  // success; *changed (may be null) becomes 1 when the information was
  // generated anew or a resource was converted.
  virtual int32_t RunResourceSteps(int32_t* changed) = 0;
  // Step 17's replaced-size check and step 19's event index check.
  virtual int32_t CheckReplacedResourceSizes() = 0;
  virtual int32_t CheckUsedEventIndexes() = 0;
  // Step 18: placing the resources (0: the placement failed), the ROM
  // figures of a failed placement, and the processing of the placed ones.
  // With keepPlacement, when the last good processing of this process left
  // all its files, the placement is kept: *kept becomes 1 and nothing is
  // placed or processed again.
  virtual int32_t LocateProjectResources(int32_t keepPlacement, int32_t* kept) = 0;
  virtual int32_t GetResourceRomFigures(RomUseFigures* figures) = 0;
  virtual int32_t ProcessProjectResources() = 0;
  // Step 27: the program-information figures and their report.
  virtual void FinishProgramInformation(int32_t failed) = 0;

 protected:
  ~I_PipelineBuildObject() = default;  // never deleted through this interface
};

class C_BuildObjectPipelineSteps final : public I_BuildPipelineSteps {
 public:
  // memoryCheckLibrary: the library of the memory access check, loaded by
  // name for each check.
  explicit C_BuildObjectPipelineSteps(I_PipelineBuildObject& build,
                                      const char* memoryCheckLibrary = kMemoryCheckLibrary);

  int32_t GetProjectMode() override;
  int32_t GetProjectType() override;
  int32_t IsProjectLocked() override;
  int32_t IsResourceInfoOnly() override;
  int32_t IsCancelled() override;
  int32_t GetErrorCount() override;
  int32_t GetWarningCount() override;
  int32_t GetWarningLimit() override;
  void ResetCounters() override;
  void ClearLimitReached() override;
  uint32_t GetStateFlags() override;
  void SetStateFlags(uint32_t flags) override;
  int32_t EnvironmentReportsOutputs() override;
  const char* GetProjectFolder() override;
  const char* GetIntermediateFolder() override;
  const char* GetLinkedOutput() override;
  const char* GetObjectOutput() override;
  const char* GetInternalOutput() override;
  const char* GetInternalCodeImage() override;
  const char* GetFixedCodeCopy() override;
  void SendLine(int kind, const char* text) override;
  int ShowBox(const char* caption, const char* text, uint32_t style) override;

  int32_t CheckCueWeaveSource() override;
  int32_t ScanSystemIncludes(int32_t* conflict) override;
  int32_t PrepareOutputFolders() override;
  int32_t RunInternalErrorPass() override;
  int32_t RunExternalErrorPass() override;
  int32_t RunSubProjectPass() override;
  int32_t AssembleInternalSources(int32_t rebuildAll) override;
  int32_t AssembleExternalSources(int32_t rebuildAll) override;
  int32_t TakeOutputNames() override;
  int32_t HandModuleNames() override;
  int32_t Link(int32_t rebuildAll, int32_t* newImage) override;
  int32_t WriteBuildReport() override;
  int32_t ChooseInternalCode(InternalCodeChoice* choice) override;
  int32_t Pack(const char* internalOutput, const char* codeImage, const char* packedOutput,
               const char* objectOutput, PackOptionRecord** packOptions) override;
  int32_t HandOutputTextsToHost() override;
  int32_t RunMemoryCheck(const char* output) override;
  int32_t PrepareFirmwareLibraryData() override;
  int32_t WithdrawReportOutputs() override;
  int32_t PrepareBuild(int32_t* rebuildAll) override;
  int32_t PrepareLibrarySource() override;
  int32_t RefreshCueWeaveSettings() override;
  int32_t AssembleCueWeaveSource() override;
  int32_t GenerateClockAndTemplates(int32_t rebuildAll) override;
  int32_t GeneratePlayByIndexTables() override;
  int32_t AssemblePlayByIndexSources() override;
  int32_t GenerateMainInclude() override;
  int32_t WriteReservedRanges() override;
  // 25-26 (engine/IDEBuildOutputs.cpp).
  int32_t FinishBuildState() override;
  int32_t WriteOutputFiles() override;
  // The resource steps (engine/IDEBuildResourceSteps.cpp).
  int32_t GenerateResourceInformation() override;
  int32_t CheckReplacedSizes() override;
  int32_t LocateResources() override;
  int32_t GetRomUseFigures(RomUseFigures* figures) override;
  int32_t ConvertResources() override;
  int32_t CheckEventIndex() override;
  // 27 (engine/IDEBuildProgramInfo.cpp).
  int32_t WriteProgramInformation(int32_t failed) override;

 private:
  // 16.2 and 16.3: one source folder, when it takes part in the build.
  int32_t AssembleSourceFolder(int32_t kind, int32_t rebuildAll, uint32_t bits);
  // Notes a change that a pass or a folder reported through its out flag.
  void NoteChange(int32_t changed) { m_changeReported = m_changeReported || changed != 0; }

  I_PipelineBuildObject& m_build;
  C_CUString m_memoryCheckLibrary;
  C_CUString m_intermediateFolder;
  C_CUString m_internalOutput;
  C_CUString m_fixedCodeCopy;
  // Whether a step of this build so far reported a change (steps 12, 16,
  // 17); while none did, step 18 may keep the last placement.
  bool m_changeReported = false;
  // Step 18 kept the last placement: its processing is not run again.
  bool m_placementKept = false;
};

// What the lifecycle's adapter reads, sets and runs of the build object.
// Pointers answered are borrowed; any may be null before Attach.
class I_LifecycleBuildObject {
 public:
  virtual I_BuildProject* GetBuildProject() const = 0;
  virtual I_BuildFolder* GetFolderOfKind(int32_t kind) const = 0;
  virtual C_IDEBuildOptionsK640* GetCurrentOptions() const = 0;
  virtual C_MaskOption& GetProjectMaskOption() = 0;
  virtual I_VaResMgr* GetResourceList() = 0;
  virtual I_BuildState* GetHostBuildState() const = 0;
  virtual void* GetSynthLibConfig() const = 0;  // hub object 7 of the project data
  virtual const char* GetProjectFolder() const = 0;
  virtual const char* GetProjectFilePath() const = 0;
  virtual const char* GetLibraryPath() const = 0;
  virtual int32_t HasExternalRom() = 0;

  virtual void SetProjectMode(int32_t mode) = 0;
  virtual int32_t GetProjectMode() const = 0;
  virtual void SetProjectLocked(int32_t locked) = 0;
  virtual int32_t IsProjectLocked() const = 0;
  virtual void SetChipNameCopy(const char* chipName) = 0;
  virtual void SetActiveSubProjectIndex(int32_t index) = 0;
  virtual C_CUString& ActiveDefinitionFile() = 0;
  virtual void SetUsedRom(int32_t internalUsed, int32_t externalUsed) = 0;
  virtual void GetUsedRom(int32_t* internalUsed, int32_t* externalUsed) const = 0;
  virtual void SetResourceTotals(int32_t internalTotal, int32_t externalTotal) = 0;
  virtual void SetRestRom(int32_t internalRest, int32_t externalRest) = 0;

  // The build base's own bodies of the lifecycle slots.
  virtual int32_t BaseOpenProject(I_BuildSettingsStore* store) = 0;
  virtual int32_t BaseSaveProject(I_BuildSettingsStore* store) = 0;
  virtual int32_t BaseShowMaskOption(const char* chipText) = 0;
  virtual int32_t BaseApplyMaskOption(int32_t apply) = 0;
  // Hands the loaded chip information to the chip configuration that the
  // host reaches through slot 58.
  virtual void BindChipConfiguration() = 0;
  virtual void SendOutputLine(int kind, const char* text) const = 0;
  // Writes the chip's default table addresses into the current options.
  virtual int32_t SetDefaultTableAddresses() = 0;

  // ---- The configuration files and the clock (engine/IDEBuildConfig.cpp) --
  // The host's project data (its hub); null before Attach.
  virtual I_ModuleStatInfoMgr* GetProjectHub() const = 0;
  // The chip-information service; null when it cannot be loaded.
  virtual I_ChipInfoService* GetChipInfoService() = 0;
  // The user configuration path member (empty until set).
  virtual C_CUString& UserConfigurationPath() = 0;
  // The system clock of the build (the value operation of the clock).
  virtual int32_t GetSystemClock() = 0;
  // ---- Templates and folders (engine/IDEBuildTemplates.cpp) ---------------
  // The chip's external ROM and the external sub-project in use, as the
  // folder set-up decided them.
  virtual void SetExternalFlags(int32_t externalRom, int32_t externalSubProject) = 0;
  // The project's locate template (the page-0 template where the chip
  // needs one); 0 with an empty path when the chip has no template group.
  virtual int32_t GetTemplateLocateFile(C_CUString& path) = 0;
  // A message box over the owner window; the button's id.
  virtual int AskUser(const char* caption, const char* text, uint32_t style) = 0;
  // The project file list of the selected sub-project (emptied first).
  virtual void CollectProjectFiles(C_CUStringList& list) = 0;
  // ---- Services (engine/IDEBuildServices.cpp) ------------------------------
  // Opens the held synthesis service (and the CueWeave builder in a
  // CueWeave project) for the chip text.
  virtual int32_t OpenHeldServices(const char* chipText) = 0;
  // Loads the package service when it is not loaded; 1 when it is there.
  virtual int32_t LoadPackageService() = 0;
  // Packs the files into the package; 1 when it was made whole.
  virtual int32_t PackLockedProject(I_CUStringList* files, const char* packagePath) = 0;
  // The held synthesis service's library name for the project data once
  // it opens for the chip text; empty when it does not.
  virtual C_CUString AskSynthesisLibraryName() = 0;
  // ---- The editor keyword document (engine/IDEBuildKeywords.cpp) ----------
  virtual void WriteKeywordXml() = 0;
  // ---- The resource steps (engine/IDEBuildResources.cpp) -------------------
  // The resource companion made anew for the project.
  virtual void RemakeResourceCompanion() = 0;
  // The project's definition files: the active one chosen and opened.
  virtual void OpenProjectDefinitionFiles() = 0;
  // The chip name and the chip settings record to the resource manager.
  virtual void HandChipSettingsToResourceManager() = 0;
  // ---- Project information (engine/IDEBuildProjectInfo.cpp) -------------
  virtual int32_t PublishProjectInfo(int32_t pending) = 0;
  virtual int32_t NotifyResourceFolders() = 0;

 protected:
  ~I_LifecycleBuildObject() = default;  // never deleted through this interface
};

class C_BuildObjectLifecycleSteps final : public I_ProjectLifecycleSteps {
 public:
  explicit C_BuildObjectLifecycleSteps(I_LifecycleBuildObject& build);

  I_BuildProject* GetProject() override;
  I_BuildFolder* GetFolder(int32_t kind) override;
  C_IDEBuildOptionsK640* GetCurrentOptions() override;
  C_MaskOption& GetMaskOption() override;
  I_VaResMgr* GetResourceManager() override;
  I_BuildState* GetBuildState() override;
  void* GetSynthLibConfig() override;
  const char* GetProjectFolder() override;
  const char* GetProjectName() override;
  const char* GetLibraryPath() override;
  int32_t HasExternalRom() override;
  void SetProjectMode(int32_t mode) override;
  int32_t GetProjectMode() override;
  void SetLocked(int32_t locked) override;
  int32_t IsLocked() override;
  void SetChipNameCopy(const char* chipName) override;
  void SetActiveSubProject(int32_t index) override;
  C_CUString& ActiveDefinitionFile() override;
  void SetUsedRom(int32_t internalUsed, int32_t externalUsed) override;
  void GetUsedRom(int32_t* internalUsed, int32_t* externalUsed) override;
  void SetResourceTotals(int32_t internalTotal, int32_t externalTotal) override;
  void SetRestRom(int32_t internalRest, int32_t externalRest) override;
  int32_t BaseOpenProject(I_BuildSettingsStore* store) override;
  int32_t BaseSaveProject(I_BuildSettingsStore* store) override;
  int32_t ShowMaskOption(const char* chipText) override;
  int32_t ApplyMaskOption(int32_t apply) override;
  void BindChipConfiguration() override;
  void SendLine(int kind, const char* text) override;

  int32_t ReadLibraryVersion(uint32_t version[3]) override;
  int32_t SetChipAddresses() override;

  // The configuration files and the clock (engine/IDEBuildConfig.cpp).
  int32_t SetDefaultClock() override;
  int32_t ReadBuildConfiguration(I_BuildSettingsStore* store) override;
  int32_t SetLibraryFilePaths(I_CUStringList* paths) override;
  int32_t ReadUserConfiguration() override;
  // The build's check that the user configuration's place holds a file it
  // can read (C_BuildConfigFiles::CheckUserConfigurationKind).
  int32_t CheckUserConfiguration();
  int32_t ApplyLibraryDefaults() override;
  int32_t UpgradeCueWeaveSettings() override;
  int32_t HandLibraryFileToCueWeave(const char* libraryFile) override;
  int32_t SetSynthesisMode(int32_t cueWeave) override;
  int32_t PublishProjectInfo(int32_t pending) override { return m_build.PublishProjectInfo(pending); }
  int32_t PostRefreshNotice() override { return m_build.NotifyResourceFolders(); }
  int32_t ApplySynthesisLibraryEntry() override;

  // Templates and folders (engine/IDEBuildTemplates.cpp).
  int32_t RemoveUnsupportedFiles() override;
  int32_t CopyNewProjectTemplates() override;
  int32_t CopyCueWeaveTemplates() override;
  int32_t SetupProjectFolders() override;
  int32_t CollectSubProjectFiles(I_CUStringList* files) override;
  int32_t OpenChipServices(const char* chipText) override;
  int32_t LoadLockedPackageService() override;
  int32_t PackLockArchive(I_CUStringList* files, const char* archivePath) override;
  int32_t RegenerateCueWeaveKernel() override;
  // The editor keyword document (engine/IDEBuildKeywords.cpp).
  int32_t WriteKeywordDocument() override;

  // The resource steps (engine/IDEBuildResources.cpp).
  int32_t RemakeResourceLocateProcessor() override;
  int32_t SetupDefinitionFiles() override;
  int32_t HandChipSettings() override;
  // Open step 21: a chip on the K630 body puts its external program
  // before the resources (engine/IDEBuildOptionSteps.cpp).
  int32_t ApplyChipBodyFlag() override;

 private:
  ProjectTemplateContext MakeTemplateContext();

  // What the configuration rules read of the build object now.
  BuildConfigContext MakeConfigContext();
  I_CueWeaveInfoMgr2* GetCueWeaveSettings();

  I_LifecycleBuildObject& m_build;
  C_CUString m_projectName;
};

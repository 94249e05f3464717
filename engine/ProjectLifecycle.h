// The project lifecycle of the build object: opening, saving, reopening and
// locking a project, with the routines that only they use (the pre-code
// mask-option adjustment, the version-stamp decision, the lock's library
// copy).
//
// C_ProjectLifecycle holds the order of each operation and its own
// decisions; it reads and sets the build object's members, and reaches the
// build base and the steps of other subsystems, through
// I_ProjectLifecycleSteps, which the build object implements. OpenProject
// fails only for the build base's open, a missing "Library Files" group and
// a missing synthesis-library configuration.
#pragma once
#include "common/CUString.h"
#include "interfaces/host/HostObjects.h"

#include <cstdint>

class C_IDEBuildOptionsK640;
class C_MaskOption;
class I_CUStringList;
class I_VaResMgr;

class I_ProjectLifecycleSteps {
 public:
  // ---- The build object's objects (borrowed; any may be null) -----------
  virtual I_BuildProject* GetProject() = 0;
  virtual I_BuildFolder* GetFolder(int32_t kind) = 0;
  virtual C_IDEBuildOptionsK640* GetCurrentOptions() = 0;
  virtual C_MaskOption& GetMaskOption() = 0;
  virtual I_VaResMgr* GetResourceManager() = 0;
  virtual I_BuildState* GetBuildState() = 0;
  // The synthesis-library configuration of the project data (hub object 7);
  // null when there is none.
  virtual void* GetSynthLibConfig() = 0;
  virtual const char* GetProjectFolder() = 0;  // with its trailing separator
  virtual const char* GetProjectName() = 0;    // without extension
  virtual const char* GetLibraryPath() = 0;    // this library's file
  virtual int32_t HasExternalRom() = 0;

  // ---- The build object's members that the lifecycle sets ---------------
  virtual void SetProjectMode(int32_t mode) = 0;
  virtual int32_t GetProjectMode() = 0;
  virtual void SetLocked(int32_t locked) = 0;
  virtual int32_t IsLocked() = 0;
  virtual void SetChipNameCopy(const char* chipName) = 0;
  virtual void SetActiveSubProject(int32_t index) = 0;
  virtual C_CUString& ActiveDefinitionFile() = 0;
  // The used-ROM figures (read and saved) and what the resources take.
  virtual void SetUsedRom(int32_t internalUsed, int32_t externalUsed) = 0;
  virtual void GetUsedRom(int32_t* internalUsed, int32_t* externalUsed) = 0;
  virtual void SetResourceTotals(int32_t internalTotal, int32_t externalTotal) = 0;
  virtual void SetRestRom(int32_t internalRest, int32_t externalRest) = 0;

  // ---- The build base ------------------------------------------------------
  virtual int32_t BaseOpenProject(I_BuildSettingsStore* store) = 0;
  virtual int32_t BaseSaveProject(I_BuildSettingsStore* store) = 0;
  virtual int32_t ShowMaskOption(const char* chipText) = 0;
  virtual int32_t ApplyMaskOption(int32_t apply) = 0;
  virtual void BindChipConfiguration() = 0;
  virtual void SendLine(int kind, const char* text) = 0;

  // ---- Steps of other subsystems, one place each ---------------------------
  virtual int32_t SetDefaultClock() = 0;
  // Removes files of unsupported extensions from the source folders; 1 when
  // any was removed.
  virtual int32_t RemoveUnsupportedFiles() = 0;
  virtual int32_t ReadBuildConfiguration(I_BuildSettingsStore* store) = 0;
  virtual int32_t SetLibraryFilePaths(I_CUStringList* paths) = 0;
  virtual int32_t SetChipAddresses() = 0;
  virtual int32_t CopyCueWeaveTemplates() = 0;
  virtual int32_t RemakeResourceLocateProcessor() = 0;
  virtual int32_t ApplySynthesisLibraryEntry() = 0;
  virtual int32_t LoadLockedPackageService() = 0;
  // The stamp of this library's configuration; 0 when it cannot be read.
  virtual int32_t ReadLibraryVersion(uint32_t version[3]) = 0;
  virtual int32_t UpgradeCueWeaveSettings() = 0;
  virtual int32_t RegenerateCueWeaveKernel() = 0;
  virtual int32_t SetupProjectFolders() = 0;
  virtual int32_t WriteKeywordDocument() = 0;
  virtual int32_t ReadUserConfiguration() = 0;
  virtual int32_t SetupDefinitionFiles() = 0;
  virtual int32_t HandChipSettings() = 0;
  virtual int32_t PostRefreshNotice() = 0;
  virtual int32_t ApplyChipBodyFlag() = 0;
  // NewProject's steps of other subsystems.
  // The library file goes to the CueWeave settings (its name), with the
  // value 32 that a new project starts from.
  virtual int32_t HandLibraryFileToCueWeave(const char* libraryFile) = 0;
  virtual int32_t ApplyLibraryDefaults() = 0;
  virtual int32_t PublishProjectInfo(int32_t pending) = 0;
  // Opens the synthesis service (and in a CueWeave project the CueWeave
  // builder) for the chip text.
  virtual int32_t OpenChipServices(const char* chipText) = 0;
  virtual int32_t CopyNewProjectTemplates() = 0;
  virtual int32_t SetSynthesisMode(int32_t cueWeave) = 0;
  // The files of the selected sub-project (appended to the list).
  virtual int32_t CollectSubProjectFiles(I_CUStringList* files) = 0;
  // Packs the files into the archive; 1 when the archive was written.
  virtual int32_t PackLockArchive(I_CUStringList* files, const char* archivePath) = 0;

 protected:
  ~I_ProjectLifecycleSteps() = default;
};

class C_ProjectLifecycle {
 public:
  explicit C_ProjectLifecycle(I_ProjectLifecycleSteps& steps) : m_steps(steps) {}

  // Prepares a project that the host has just created; always 1.
  int32_t NewProject();
  // Loads the project's build settings; 1, or 0 (with an error line) when
  // the build base's open fails, the chip has no "Library Files" group or
  // the project data has no synthesis-library configuration.
  int32_t OpenProject(I_BuildSettingsStore* store);
  // Writes the build settings; the build base's result.
  int32_t SaveProject(I_BuildSettingsStore* store);
  // Disables the external sub-project folder and opens again; always 1.
  int32_t ReopenProject(I_BuildSettingsStore* store);
  // Locks the project: 1, or 0 (with an error line) when the archive could
  // not be written, in which case the lock is undone.
  int32_t LockProject();

  // The pre-code mask-option adjustment of OpenProject; its result.
  int32_t AdjustPreCodeMaskOption(const char* chipName, I_BuildSettingsStore* store);
  // True when the project's stamp asks for the CueWeave settings upgrade
  // (a project before 2.20 of an R720 chip); versions in stamp digits.
  static bool NeedsCueWeaveUpgrade(const uint32_t project[3]);
  // Copies the library file into the folder unless it is already that
  // file; the path the options should name, or empty after a failure.
  C_CUString CopyLibraryInto(const char* libraryFile, const char* folder);

 private:
  void UpdateVersionDependents(I_BuildSettingsStore* store, const char* chipName);
  void SelectExternalSubFolder();
  void SumResourceSizes();
  void SetFoldersLocked(int32_t locked);
  void UndoLock(I_CUStringList* files);

  I_ProjectLifecycleSteps& m_steps;
};

// The chip name with "-" and the variant appended when the two differ
// without regard to case.
C_CUString FormChipText(const char* chipName, const char* variant);

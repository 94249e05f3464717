// The build object's side of the build pipeline and of the project
// lifecycle: the members that the two read and set, and the steps whose
// work is built. Every other step keeps its "not available" place of
// C_BuildPipelineSteps or C_ProjectLifecycleSteps until its work lands.
//
// Both adapters borrow the build object and live for one operation.
#pragma once
#include "build/BuildPipeline.h"
#include "build/OutputNames.h"
#include "build/ProjectLifecycle.h"
#include "common/CUString.h"

class C_IDEBuildK640;

// The host's output folders (host slot 4) for C_OutputNames.
class C_BuildObjectOutputFolders final : public I_OutputFolderHost {
 public:
  explicit C_BuildObjectOutputFolders(C_IDEBuildK640& build) : m_build(build) {}
  int32_t GetOutputFolder(char* buffer, const char* subFolderName) override;

 private:
  C_IDEBuildK640& m_build;
};

// The output names of the build object's project and folders.
C_OutputNames MakeOutputNames(C_IDEBuildK640& build, C_BuildObjectOutputFolders& folders);

// The memory-check library that the build loads by name.
constexpr const char kMemoryCheckLibrary[] = "Memguard.dll";

class C_BuildObjectPipelineSteps final : public C_BuildPipelineSteps {
 public:
  // memoryCheckLibrary: the library of the memory access check, loaded by
  // name for each check.
  explicit C_BuildObjectPipelineSteps(C_IDEBuildK640& build,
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
  int32_t RunMemoryCheck(const char* output) override;

 private:
  // 16.2 and 16.3: one source folder, when it takes part in the build.
  int32_t AssembleSourceFolder(int32_t kind, int32_t rebuildAll, uint32_t bits);

  C_IDEBuildK640& m_build;
  C_CUString m_memoryCheckLibrary;
  C_CUString m_intermediateFolder;
  C_CUString m_internalOutput;
  C_CUString m_fixedCodeCopy;
};

class C_BuildObjectLifecycleSteps final : public C_ProjectLifecycleSteps {
 public:
  explicit C_BuildObjectLifecycleSteps(C_IDEBuildK640& build);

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

 private:
  C_IDEBuildK640& m_build;
  C_CUString m_projectName;
};

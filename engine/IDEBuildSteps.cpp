// The build object's side of the narrow interfaces through which the
// pipeline's and the lifecycle's adapters (engine/BuildObjectSteps.cpp) reach
// it: I_PipelineBuildObject and I_LifecycleBuildObject. The one-line
// accessors stay in the class.
#include "engine/IDEBuildK640.h"
#include "interfaces/outside/VaResMgr.h"

// ---- The pipeline's side ------------------------------------------------------

void C_IDEBuildK640::ResetBuildCounters() {
  ForgetResolvedFiles();
  // A cancel request or a reached limit from the previous build must not stop this one, so both
  // are cleared before the running flag goes up.
  m_cancel = 0;
  m_limitReached = 0;
  m_buildRunning = 1;
  // The resource manager has counted its own lines already.
  const VaChipSettings* settings =
      m_resourceManager ? m_resourceManager->GetChipSettings() : nullptr;
  // The counts are assigned, not added, so nothing carries over from an earlier build. With 2
  // warnings in the settings, the build's first own warning makes 3; without settings, both counts
  // start at 0.
  m_warningCount = settings ? settings->warningCount : 0;
  m_errorCount = settings ? settings->errorCount : 0;
}

int32_t C_IDEBuildK640::EnvironmentReportsOutputs() const {
  return m_env ? m_env->HasToolInfo() : 0;
}

void C_IDEBuildK640::GetInternalOutputFolder(C_CUString& folder) {
  // A named local, so that it outlives the name maker that uses it in the next statement.
  C_BuildObjectOutputFolders hostFolders(m_host);
  MakeOutputNames(*this, hostFolders).GetInternalOutputFolder(folder);
}

int32_t C_IDEBuildK640::GetFolderOutputName(I_BuildFolder* folder, C_CUString& output,
                                            const char* baseName) {
  return GetOutputName(folder, output, baseName);
}

void C_IDEBuildK640::ListSystemIncludeFolders(C_CUStringList& list) const {
  GetSystemIncludeFolders(list);
}

void C_IDEBuildK640::ListProjectIncludeFolders(C_CUStringList& list) const {
  GetProjectIncludeFolders(list);
}

void C_IDEBuildK640::SendOutputLine(int kind, const char* text) const { SendLine(kind, text); }

void C_IDEBuildK640::StartBuildStatistics() {
  m_buildStatistics = TableCountRecord{};
  // The value passed is the address of the member record, not a flag. The record is cleared first,
  // and this object must exist for as long as the hub uses that address.
  if (m_projectData) m_projectData->SetFlag(reinterpret_cast<intptr_t>(&m_buildStatistics));
}

// ---- The lifecycle's side -----------------------------------------------------

void* C_IDEBuildK640::GetSynthLibConfig() const {
  // Stays null without a hub. Callers cast the untyped result to I_SynthLibConfigInfoMgr, so they
  // must test it before use.
  void* object = nullptr;
  if (m_projectData) m_projectData->QueryInterface(kHubSynthLibConfig, &object);
  return object;
}

void C_IDEBuildK640::SetChipNameCopy(const char* chipName) {
  // Null becomes an empty name, which the chip-family comparisons in PrepareBuildData can read and
  // simply do not match.
  m_chipNameCopy = chipName ? chipName : "";
}

void C_IDEBuildK640::SetUsedRom(int32_t internalUsed, int32_t externalUsed) {
  // Index 0 is internal and index 1 external, here as in the totals and the rest.
  m_usedRom[0] = internalUsed;
  m_usedRom[1] = externalUsed;
}

// Both pointers are written without a test, so neither may be null.
void C_IDEBuildK640::GetUsedRom(int32_t* internalUsed, int32_t* externalUsed) const {
  *internalUsed = m_usedRom[0];
  *externalUsed = m_usedRom[1];
}

void C_IDEBuildK640::SetResourceTotals(int32_t internalTotal, int32_t externalTotal) {
  m_resourceTotals[0] = internalTotal;
  m_resourceTotals[1] = externalTotal;
}

void C_IDEBuildK640::SetRestRom(int32_t internalRest, int32_t externalRest) {
  m_restRom[0] = internalRest;
  m_restRom[1] = externalRest;
}

int32_t C_IDEBuildK640::BaseOpenProject(I_BuildSettingsStore* store) {
  // The qualified call runs the base version even where this class overrides the method, so an
  // override's own steps are not entered again.
  return C_BuildBase::OpenProject(store);
}

int32_t C_IDEBuildK640::BaseSaveProject(I_BuildSettingsStore* store) {
  return C_BuildBase::SaveProject(store);
}

int32_t C_IDEBuildK640::BaseShowMaskOption(const char* chipText) {
  return C_BuildBase::ShowMaskOption(chipText);
}

int32_t C_IDEBuildK640::BaseApplyMaskOption(int32_t apply) {
  // Bypasses this class's ApplyMaskOption, and with it the rebuild flags and the storing of the
  // system clock done there.
  return C_BuildBase::ApplyMaskOption(apply);
}

// The host's chip configuration (slot 58) answers through the chip
// information that the build has loaded.
void C_IDEBuildK640::BindChipConfiguration() { m_chipCfg.SetChipService(GetChipInfoService()); }

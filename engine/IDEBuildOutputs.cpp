// The outputs at the end of a build (pipeline steps 25 and 26): the ICE
// I/O map of a CueWeave project, the host's rebuild marks cleared, the
// map file handed to the environment, the chip's check-list document
// copied beside the internal output and the NRPN table.
#include "engine/BuildObjectSteps.h"
#include "engine/BuildPipeline.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "common/OutputLine.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "project/PFPinMappingR720.h"

#include <strings.h>

void C_IDEBuildK640::WriteIceIoMap() {
  C_CUString path;
  GetInternalOutputFolder(path);
  path += kIceIoMapFileName;
  C_PFPinMappingR720 pinMapping(path.GetText());
  const char* chip = m_project && m_project->GetChipName() ? m_project->GetChipName() : "";
  if (!pinMapping.Load(chip, m_projectData) || !pinMapping.CreateGenerator()) {
    SendLineF(OUTPUT_INFO, "Can't generate ICE mapping file %s", path.GetText());
  }
}

void C_IDEBuildK640::GetCheckListDocPath(C_CUString& path) {
  path = C_CUFilePath(m_libraryPath.GetText()).GetFolder();
  const char* chip = ProjectChipName();
  for (const char* family : {"R720D", "R720C", "R720L"}) {
    if (chip && strncasecmp(chip, family, 5) == 0) {
      path += C_CUString("CheckList_") + family + ".Doc";
      return;
    }
  }
}

// ---- The pipeline's side ----------------------------------------------------------

int32_t C_BuildObjectPipelineSteps::FinishBuildState() {
  if (m_build.GetProjectMode() == 2) m_build.WriteIceIoMap();
  if (I_BuildState* state = m_build.GetHostBuildState()) {
    state->SetRebuildNeeded(0);
    state->SetBuildNeeded(0);
  }
  // The resource manager hears that the build is over.
  if (I_VaResMgr* manager = m_build.GetResourceList()) manager->OnBuildDone(0);
  return kStepDone;
}

int32_t C_BuildObjectPipelineSteps::WriteOutputFiles() {
  const std::string mapFile = platform::PathRenameExtension(GetInternalOutput(), ".map");
  C_IDEBuildOptionsK640* options = m_build.GetCurrentOptions();
  I_BuildEnv* environment = m_build.GetBuildEnvironment();
  if (options && options->m_upMapFile && environment && platform::FileExists(mapFile)) {
    environment->AddFile(mapFile.c_str(), -1, -1);
  }
  C_CUString checkList;
  m_build.GetCheckListDocPath(checkList);
  if (platform::FileExists(checkList.GetText())) {
    const std::string copy = C_CUFilePath(GetInternalOutput()).GetFolder() +
                             C_CUFilePath(checkList.GetText()).GetFileName();
    C_BuildPipeline::ReplaceFile(*this, checkList.GetText(), copy);
  }
  if (m_build.IsNrpnTableWanted()) m_build.WriteNrpnTable();
  return kStepDone;
}

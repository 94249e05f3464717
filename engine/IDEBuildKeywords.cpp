// The editor keyword document of a CueWeave project (the names in
// engine/KeywordDocument.h): the keyword path handed to the folders, the
// counts read from the project, the document written beside the project
// and the host told that it changed.
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/KeywordDocument.h"
#include "engine/LibFileGroups.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "project/PFPinMapping.h"

namespace {

// wParam of the notice that the keyword document was rewritten.
constexpr platform::WPARAM kKeywordDocumentNotice = 15;

}  // namespace

KeywordCounts C_IDEBuildK640::GetKeywordCounts() {
  const char* chip = ProjectChipName();
  int64_t freeRam = 0;
  {
    // The mapping is made on the ICE pin-map file of the internal output
    // folder, as at the end of a build.
    C_CUString pinMapFile;
    GetInternalOutputFolder(pinMapFile);
    pinMapFile += kIceIoMapFileName;
    C_PFPinMapping pinMapping(pinMapFile.GetText());
    if (pinMapping.Load(chip, m_projectData)) freeRam = pinMapping.GetFreeRamSize(-1, 1);
  }
  void* object = nullptr;
  I_CueWeaveInfoMgr* settings = nullptr;
  if (m_projectData && m_projectData->QueryInterface(kHubCueWeaveInfo, &object) && object) {
    settings = static_cast<I_CueWeaveInfoMgr2*>(object);
  }
  I_ChipItem* item = LookUpChipItem(chip);
  I_ChipSynthLibInfo* library = nullptr;
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    const char* name = settings ? settings->GetSynthesisLibrary() : nullptr;
    if (name && *name) library = info->FindSynthLibrary(name);
  }
  const KeywordCounts counts =
      ReadKeywordCounts(settings, freeRam, library,
                        [this](int kind, const std::string& text) { SendLine(kind, text.c_str()); });
  if (item) item->Release();
  return counts;
}

void C_IDEBuildK640::WriteKeywordXml() {
  if (m_projectMode != 2) return;
  const C_LibFileGroups groups(m_libraryPath.GetText(), ProjectChipName());
  C_CUString cueWeaveName, programName;
  groups.FindKeywordIni("R720_CWProgramInternal", cueWeaveName);
  groups.FindKeywordIni("R720_uCProgramInternal", programName);
  if (cueWeaveName.empty() || programName.empty()) return;
  const C_CUString keywordPath = C_CUFilePath(m_projectPath.GetText()).GetFolder() + cueWeaveName;
  if (m_env) {
    for (int32_t i = 0; i < m_env->GetFolderCount(); ++i) {
      if (I_BuildFolder* folder = m_env->GetFolder(i)) folder->SetKeywordPath(keywordPath.GetText());
    }
  }
  const KeywordCounts counts = GetKeywordCounts();
  const std::string xmlPath = platform::PathRenameExtension(keywordPath.GetText(), ".xml");
  const std::string document =
      MakeKeywordDocument(MakeKeywordLists(counts, m_externalRom != 0, ProjectChipName()));
  if (!platform::WriteWholeFile(xmlPath, document)) {
    SendLineF(OUTPUT_WARNING, "The editor keyword document %s could not be written%s.", xmlPath.c_str(),
              platform::WriteFailureSuffix(xmlPath).c_str());
  }
  // The editor reloads its keywords whether or not the file changed.
  if (m_hwndOwner) platform::SendMessage(m_hwndOwner, WM_OUTPUT_LINE, kKeywordDocumentNotice, 0);
}

int32_t C_BuildObjectLifecycleSteps::WriteKeywordDocument() {
  m_build.WriteKeywordXml();
  return 1;
}

// The generated sources of a build that follow the system clock: the
// play-by-index files with the main source's include line (steps 8 and 9)
// and the reserved-address-range source (step 13).
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/PlayByIndexFiles.h"
#include "engine/ReservedAddrRanges.h"
#include "common/CUStringList.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/ChipInfo.h"
#include "interfaces/outside/VaResMgr.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

namespace {

// The longest text of a file problem's box.
constexpr size_t kFileExceptionTextMax = 780;

std::string WithObjectExtension(const std::string& source) {
  return C_CUFilePath(source.c_str()).GetPathWithoutExt().GetText() + std::string(".oc");
}

}  // namespace

void C_IDEBuildK640::ShowFileException(const std::string& message) {
  platform::MessageBox(nullptr, message.substr(0, kFileExceptionTextMax).c_str(), "Error",
                       platform::MB_OK | platform::MB_ICONERROR);
}

// ---- Step 8: the play-by-index files ---------------------------------------------

int32_t C_IDEBuildK640::WritePlayByIndexTables() {
  if (m_locked) return 1;  // a locked project is never regenerated
  void* object = nullptr;
  if (!m_projectData || !m_projectData->QueryInterface(kHubSynthLibConfig, &object) || !object) return 0;
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(object);
  m_playByIndexValues[0] = config->GetMidiFormat();  // slot 41: the play-by-index switch
  m_playByIndexValues[1] = 0;
  m_playByIndexFiles[0].clear();
  m_playByIndexFiles[1].clear();
  const bool tablesOn = m_playByIndexValues[0] == 1;
  PlayByIndexEntries entries;
  if (tablesOn && m_resourceManager) entries = CollectPlayByIndexEntries(*m_resourceManager);
  const char* folder = m_project ? m_project->GetIntermediateFolder() : nullptr;
  const C_PlayByIndexFiles files(folder ? folder : "", m_projectMode, &C_IDEBuildK640::ShowFileException);
  PlayByIndexOutputs outputs;
  const bool written = files.Write(entries, tablesOn, config->GetEnableSIM() == 1, &outputs);
  m_playByIndexCount = static_cast<int32_t>(entries.internal.size() + entries.external.size());
  m_playByIndexValues[1] = outputs.externalTableSize;
  // The objects that the tables become; the link takes those that exist.
  if (!outputs.internalTablePath.empty()) m_playByIndexFiles[0] = WithObjectExtension(outputs.internalTablePath);
  if (!outputs.externalTablePath.empty()) m_playByIndexFiles[1] = WithObjectExtension(outputs.externalTablePath);
  return written ? 1 : 0;
}

int32_t C_IDEBuildK640::AssemblePlayByIndexTables() {
  for (const C_CUString& object : m_playByIndexFiles) {
    if (object.empty()) continue;
    DeleteWritable(object.GetText());
    const C_CUString source = C_CUFilePath(object.GetText()).GetPathWithoutExt() + ".asm";
    if (!platform::FileExists(source.GetText())) continue;
    AsmParamBlock block = {};
    if (!AssembleFile(m_folders[kFolderInternalSource], &block, source, object, 1)) return 0;
  }
  return 1;
}

// ---- Step 9: the include line of main.asm -----------------------------------------

int32_t C_IDEBuildK640::InsertMainIncludes() {
  if (m_projectMode != 0) return 1;
  I_BuildFolder* folder = m_folders[kFolderInternalSource];
  if (!folder) return 0;
  C_CUStringList files;
  folder->GetFiles(&files);
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    const char* path = files.GetAt(i);
    if (!path || C_CUFilePath(path).GetFileName().CompareNoCase("main.asm") != 0) continue;
    if (!platform::FileExists(path)) return 0;
    return InsertPlayByIndexInclude(path, &C_IDEBuildK640::ShowFileException);
  }
  return 0;
}

// ---- Step 13: the reserved address ranges ---------------------------------------

int32_t C_IDEBuildK640::WriteReservedAddrRanges() {
  m_reservedRangeObject.clear();
  // The chip's list; a chip without one, or with an empty one, has no
  // source at all.
  I_ChipItem* item = LookUpChipItem(ProjectChipName());
  I_ChipAddrRangeList* list = item ? item->GetReservedRanges() : nullptr;
  std::vector<ReservedAddrRange> ranges;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    if (I_ChipAddrRange* range = list->GetAt(i)) ranges.push_back({range->GetStart(), range->GetEnd()});
  }
  if (item) item->Release();
  const char* folder = m_project ? m_project->GetIntermediateFolder() : nullptr;
  if (!folder || !*folder) return 1;
  const C_CUString intermediate = WithSeparator(folder).c_str();
  const C_CUString source = intermediate + kReservedAddrRangeSource;
  const C_CUString object = intermediate + kReservedAddrRangeObject;
  // The files of an earlier build go whatever this chip has: after a change
  // to a chip without reserved ranges they belong to the other chip.
  DeleteWritable(source.GetText());
  DeleteWritable(object.GetText());
  if (ranges.empty()) return 1;
  if (!WriteReservedAddrRangeFile(source.GetText(), ranges)) {
    SendLineF(OUTPUT_ERROR, "The file %s cannot be written%s.", source.GetText(),
              platform::WriteFailureSuffix(source.GetText()).c_str());
    return 0;
  }
  if (!platform::FileExists(source.GetText())) return 1;
  AsmParamBlock block = {};
  if (!AssembleFile(m_folders[kFolderInternalSource], &block, source, object, 1)) return 0;
  m_reservedRangeObject = object;
  return 1;
}

// ---- The pipeline's places ----------------------------------------------------------

int32_t C_BuildObjectPipelineSteps::GeneratePlayByIndexTables() {
  return m_build.WritePlayByIndexTables() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::AssemblePlayByIndexSources() {
  return m_build.AssemblePlayByIndexTables() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::GenerateMainInclude() {
  return m_build.InsertMainIncludes() ? kStepDone : kStepFailed;
}

int32_t C_BuildObjectPipelineSteps::WriteReservedRanges() {
  return m_build.WriteReservedAddrRanges() ? kStepDone : kStepFailed;
}

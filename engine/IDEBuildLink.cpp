// Linking: the objects of the build through the chip's linker library
// ("RunLink" for a program, "RunLib" for a library), the build report
// written after it, and the names that the build hands on around it.
//
// The linker library is outside and loaded for one call. Everything the
// block carries is checked before that call, because the library reads
// fixed fields and separator-joined texts: a chip name that does not fit,
// a file list whose count disagrees with its texts, or a search folder that
// holds a list separator would make it link other files than the build
// meant. Such a link is refused with an error line.
#include "engine/IDEBuildK640.h"

#include "engine/BuildStrings.h"
#include "engine/LibFileGroups.h"
#include "engine/OutputNames.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/tools/LinkParamBlock.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "project/BuildReport.h"

#include <cstring>

namespace {

// The linker library's entries: one block; the answer is not read (every
// failure sends its own line).
using LinkEntryFn = int32_t (*)(LinkParamBlock* block);

// Every report section (the build's value).
constexpr uint32_t kAllReportSections = 65535;

void AddIfExists(C_CUStringList& list, const C_CUString& path) {
  if (!path.empty() && FileExists(path.GetText())) list.Add(path.GetText());
}


// Entries of a multi-string (0 for null).
uint32_t CountMultiString(const char* text) {
  uint32_t count = 0;
  for (const char* p = text; p && *p; p += std::strlen(p) + 1) ++count;
  return count;
}

void FreeLinkTexts(LinkParamBlock& block) {
  delete[] block.objectFiles;
  delete[] block.outputNames;
  delete[] block.libraryFolders;
  block.objectFiles = nullptr;
  block.outputNames = nullptr;
  block.libraryFolders = nullptr;
}

}  // namespace

// ---- The link step -----------------------------------------------------------

int32_t C_IDEBuildK640::LinkProject(int32_t rebuild, const C_CUString& linkedFile,
                                    int32_t* relinked, int32_t force, I_CUStringList* fileList,
                                    LinkParamBlock* block) {
  C_CUStringList linkList;
  BuildLinkList(linkList);
  // Each folder adds its objects to the link list, so all three are asked.
  const int32_t forced = rebuild || force ? 1 : 0;
  int32_t changed = 0;
  for (int32_t kind : {kFolderInternalSource, kFolderExternalSource, kFolderInternalResource}) {
    if (CheckDependencies(forced, m_folders[kind], &linkList, linkedFile.GetText(), fileList)) {
      changed = 1;
    }
  }
  LinkParamBlock local{};
  LinkParamBlock& used = block ? *block : local;
  int32_t result = 1;
  if (changed) {
    const int32_t ran = RunLinker(&linkList, linkedFile, &used, fileList, 0);
    // A link that counted an error, or the warning that reached the limit,
    // has failed even when the library answered.
    result = ran && !m_cancel && m_errorCount == 0 && m_warningCount < MaxWarnings() ? 1 : 0;
    SendEmptyLine();
    if (!result) SendLine(OUTPUT_ERROR, "Linking failed !!");
  } else {
    // Nothing changed: the block is still filled, nothing is linked.
    RunLinker(&linkList, linkedFile, &used, fileList, 1);
  }
  if (relinked) *relinked = changed;
  FreeLinkTexts(used);
  return result;
}

int32_t C_IDEBuildK640::RunLinker(I_CUStringList* linkList, const C_CUString& linkedFile,
                                  LinkParamBlock* block, I_CUStringList* fileList,
                                  int32_t fillOnly) {
  if (!block) return 0;
  I_BuildFolder* folder = m_folders[kFolderInternalSource];
  I_BuildToolResolver* tools = folder ? folder->GetToolResolver() : nullptr;
  I_BuildToolResolver* linker = folder ? folder->GetLinkerResolver() : nullptr;
  if (!tools || !linker) {
    if (!fillOnly) SendLine(OUTPUT_ERROR, "The internal source folder names no linker library.");
    return 0;
  }
  C_CUStringList folders;
  AddProjectLibraryFolders(folders);
  if (linkedFile.empty()) {
    ShowMessageBoxByIdFree(m_hwndOwner, IDS_BUILD_ERROR_CAPTION, IDS_BUILD_NO_LINKED_NAME,
                           platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  FillLinkParams(block, &folders, fileList, linkList, linkedFile, folder->GetObjectExtension());
  if (fillOnly) return 1;
  if (!CheckLinkBlock(*block, &folders)) return 0;
  return CallLinker(*block, linker, tools, folder->GetName());
}

int32_t C_IDEBuildK640::CheckLinkBlock(const LinkParamBlock& block, I_CUStringList* extraFolders) {
  if (!CheckLength("Chip name", ProjectChipName(), kLinkChipNameMax)) return 0;
  // An empty name ends a multi-string early: the linker would see fewer
  // files than the count says.
  if (CountMultiString(block.objectFiles) != block.objectFileCount) {
    SendLineF(OUTPUT_ERROR, "The link list holds an empty name: %u names for %u files.",
              CountMultiString(block.objectFiles), block.objectFileCount);
    return 0;
  }
  // The search folders travel as one text split at ',' and ';'.
  C_CUStringList folders;
  GatherLinkFolders(extraFolders, folders);
  const char* output = block.outputNames ? block.outputNames : "";
  folders.Add(C_CUFilePath(output).GetFolder().GetText());
  for (int32_t i = 0; i < folders.GetCount(); ++i) {
    const char* item = folders.GetAt(i);
    if (item && std::strpbrk(item, ",;")) {
      SendLineF(OUTPUT_ERROR, "The folder [%s] holds ',' or ';' and cannot be searched by the linker.",
                item);
      return 0;
    }
  }
  return 1;
}

int32_t C_IDEBuildK640::CallLinker(const LinkParamBlock& block, I_BuildToolResolver* linker,
                                   I_BuildToolResolver* tools, const char* folderName) {
  const char* chip = ProjectChipName();
  const char* path = linker->GetLibraryPath(chip);
  if (!path || !*path) {
    SendLineF(OUTPUT_ERROR, "No linker library for chip [%s].", chip);
    return 0;
  }
  const C_CUString libraryPath = path;
  platform::HMODULE library = platform::LoadLibrary(libraryPath.GetText());
  if (!library) {
    SendLineF(OUTPUT_ERROR, "Cannot load the linker library %s: %s", libraryPath.GetText(),
              platform::GetLoadError().c_str());
    return 0;
  }
  const bool program = ProjectModeCode() == 1;
  const char* entryName = program ? "RunLink" : "RunLib";
  auto entry = platform::GetProc<LinkEntryFn>(library, entryName);
  if (!entry) {
    platform::FreeLibrary(library);
    SendLineF(OUTPUT_ERROR, "The linker library %s has no %s entry.", libraryPath.GetText(),
              entryName);
    return 0;
  }
  OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_LINKING, folderName ? folderName : "");
  // The library gets a copy that carries the project type as well.
  LinkParamBlock call = block;
  call.projectType = GetProjectTypeValue();
  const int32_t errorsBefore = m_errorCount;
  entry(&call);
  platform::FreeLibrary(library);
  if (!program) return 1;
  // A link that reported an error made no image: what lies under an
  // output's name is an earlier build's, and gets no head and tail.
  if (m_errorCount > errorsBefore) return 0;
  // Every output of a program gets its head and tail.
  C_CUStringList outputs;
  MultiStringToStringList(block.outputNames, &outputs);
  int32_t result = 1;
  for (int32_t i = 0; i < outputs.GetCount(); ++i) {
    if (!RunAddHeadTail(tools, outputs.GetAt(i))) result = 0;
  }
  return result;
}

void C_IDEBuildK640::FillLinkParams(LinkParamBlock* block, I_CUStringList* extraFolders,
                                    I_CUStringList* objectFiles, I_CUStringList* leadingObjects,
                                    const C_CUString& outputFile,
                                    const C_CUString& defaultObjectExt) {
  if (!block) return;
  C_BuildBase::FillLinkParams(block, extraFolders, objectFiles, leadingObjects, outputFile,
                              defaultObjectExt);
  if (ProjectModeCode() == 1) {
    block->mapOrListFlag = m_currentOptions ? static_cast<uint32_t>(m_currentOptions->m_upMapFile) : 0;
    block->activeSubProject = m_project ? static_cast<uint32_t>(m_project->GetActiveSubProject()) : 0;
  } else {
    block->mapOrListFlag = m_currentOptions ? static_cast<uint32_t>(m_currentOptions->m_upListFile) : 0;
    if (m_currentOptions) block->libraryVersion = static_cast<uint32_t>(m_currentOptions->m_libraryVersion);
  }
  LinkOptionsRecord* options = m_currentOptions ? m_currentOptions->GetLinkOptionsRecord() : nullptr;
  if (options) options->projectData = m_projectData;
  block->options = options;

  // The output's own folder is searched first. The base's texts are
  // replaced, so they are freed first. (The object list stays as the base
  // made it: split and joined again it is the same text.)
  C_CUStringList folders;
  SplitToStringList(block->libraryFolders, &folders);
  folders.InsertAt(0, C_CUFilePath(outputFile.GetText()).GetFolder().GetText());
  delete[] block->libraryFolders;
  block->libraryFolders = JoinNonEmptyItems(&folders);

  // The linked output, then the external image's name beside it.
  C_CUStringList outputs;
  outputs.Add(outputFile.GetText());
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString external;
  MakeOutputNames(*this, hostFolders).GetExternalObjectName(outputFile.GetText(), external);
  outputs.Add(external.GetText());
  delete[] block->outputNames;
  block->outputNames = NewMultiString(&outputs);
}

uint32_t C_IDEBuildK640::GetProjectTypeValue() const {
  return m_project && m_project->GetProjectType() == 2 ? kLinkProjectCueWeave : 0;
}

// ---- What the link takes -------------------------------------------------------

void C_IDEBuildK640::BuildLinkList(C_CUStringList& list) {
  C_LibFileGroups groups(m_libraryPath.GetText(), ProjectChipName());
  I_BuildFolder* internal = m_folders[kFolderInternalSource];
  const C_IDEBuildOptionsK640* options = m_currentOptions;
  // Fixed code that every program of the chip carries.
  groups.GetFixedCodeFiles(&list);
  // The objects that the build assembled from library sources lie where
  // the internal folder's assembling put them. The kernel of a CueWeave
  // project and the CT source of a licensed library are assembled by every
  // build that takes them: their objects join the link whether or not they
  // are there, so that a step that made none fails the link rather than
  // leaving the program without them (or with an earlier build's).
  C_CUString source;
  if (m_projectMode == 2 &&
      groups.GetCwfKernelFile(options ? options->m_buildWithCWFKernelDisclosure : 0, source)) {
    list.Add(OutputOf(internal, source.GetText()).GetText());
  }
  // Only the object this build assembled for the chip's reserved ranges:
  // one left by a build for another chip is not the program's.
  AddIfExists(list, m_reservedRangeObject);
  for (const C_CUString& table : m_playByIndexFiles) {
    if (!table.empty()) AddIfExists(list, C_CUFilePath(table.GetText()).GetPathWithoutExt() + ".oc");
  }
  if (options && C_OutputNames::UsesSynthesisLibrary(options->m_useSynthLib,
                                                     options->m_synthLibFile.GetText())) {
    // The empty library stands for its object beside it.
    const C_CUFilePath library(options->m_synthLibFile.GetText());
    list.Add(library.GetFileName().CompareNoCase("Null_Lib.lic") == 0
                 ? (library.GetPathWithoutExt() + ".oc").GetText()
                 : library.GetText());
    if (UsesCtSource() && groups.GetCtFile(source)) {
      list.Add(OutputOf(internal, source.GetText()).GetText());
    }
  }
  C_CUString libraryFolder;
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(GetSynthLibConfig());
  if (groups.GetLibraryFolder(libraryFolder) && config && config->GetTouchKeyCount() > 0) {
    list.Add((libraryFolder + "TouchpadsLib.oc").GetText());
  }
  // The instrument table's object, where its generation put it.
  C_CUString idtObject;
  if (m_externalSubProject && GetIdtObjectPath(idtObject)) AddIfExists(list, idtObject);
}

// ---- Around the link -------------------------------------------------------------

int32_t C_IDEBuildK640::WriteBuildReport(const char* reportPath) {
  C_PrjStatInfoReport report;
  return report.WriteReport(m_hwndOwner, GetChipText().GetText(), m_projectPath.GetText(),
                            reportPath, m_projectData, kAllReportSections);
}

void C_IDEBuildK640::HandModuleNames() {
  if (!m_projectData) return;
  I_BuildFolder* internal = m_folders[kFolderInternalSource];
  // A definition met in this build goes to the project data; one that was
  // not met keeps its earlier place, which the internal folder is told.
  auto hand = [&](const AsmDefinitionPlace& place, I_SrcEventIndexInfo* kept, bool userCmd) {
    if (place.file[0] == '\0') {
      const char* file = kept ? kept->GetSrcFile() : nullptr;
      if (internal && file) internal->SetModuleEntry(file);
    } else {
      StoreDefinitionPlace(place, userCmd);
    }
  };
  hand(m_buildStatistics.userCmd, m_projectData->GetUserCmdIndexInfo(), true);
  hand(m_buildStatistics.instrument, m_projectData->GetInstrumentSrcIndexInfo(), false);
}

void C_IDEBuildK640::TakeOutputTexts() {
  char linked[kBuildPathBufferSize] = {};
  char object[kBuildObjectNameSize] = {};
  // The object name is made from the linked name: a linked name that did
  // not fit has been reported once and gives no object name.
  if (CheckFileName(linked)) GetObjectFileName(object);
  m_outputTextA = linked;
  m_outputTextB = object;
}

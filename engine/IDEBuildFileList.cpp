// The build object's project file list: the project's folders, outputs and
// libraries handed to CollectProjectFiles, and the lifecycle's place that
// collects the files of the selected sub-project for a lock.
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileGroups.h"
#include "engine/OutputNames.h"
#include "engine/ProjectFileList.h"
#include "common/CUUtil.h"
#include "platform/File.h"

#include <vector>

namespace {

void AppendTexts(const C_CUStringList& list, std::vector<std::string>& files) {
  for (int32_t i = 0; i < list.GetCount(); ++i) files.emplace_back(list.GetAt(i));
}

// A multi-string answer through the size-then-fill protocol.
void ReadMultiStringInto(const std::function<int32_t(char*, int32_t)>& ask,
                         std::vector<std::string>& files) {
  // The first call passes no buffer and only learns the size; zero or a negative answer adds
  // nothing to the list.
  const int32_t size = ask(nullptr, 0);
  if (size <= 0) return;
  // The two extra zero bytes are not offered to the second call, so the text ends in a double null
  // even if the callee leaves its terminators out. For a size of 10 the buffer holds 12 bytes and
  // the callee is told 10.
  std::vector<char> buffer(static_cast<size_t>(size) + 2, '\0');
  ask(buffer.data(), size);
  C_CUStringList list;
  MultiStringToStringList(buffer.data(), buffer.size(), &list);
  AppendTexts(list, files);
}

}  // namespace

// Each callback captures this object and reads its members only when called, so the source must
// not outlive the build object. The callbacks append to the vector they are given and leave it
// unchanged when their folder, environment or options are absent.
void C_IDEBuildK640::CollectProjectFiles(C_CUStringList& list) {
  ProjectFileSource source;
  source.projectMode = m_projectMode;
  source.folderFiles = [this](int32_t kind, std::vector<std::string>& files) {
    C_CUStringList list;
    if (I_BuildFolder* folder = GetFolderOfKind(kind)) folder->GetFiles(&list);
    AppendTexts(list, files);
  };
  source.objectOf = [this](const char* file) {
    I_BuildFolder* folder = GetFolderOfKind(kFolderInternalSource);
    // Zeroed first, so without a source folder the answer is an empty string.
    char buffer[kBuildPathBufferSize] = {};
    if (folder) ForwardFolderMessage(folder, file, folder->GetObjectExtension(), buffer);
    return C_CUString(buffer);
  };
  source.includesOf = [this](const char* file, std::vector<std::string>& files) {
    if (!m_env) return;
    ReadMultiStringInto(
        [&](char* buffer, int32_t size) { return m_env->GetIncludedFiles(file, buffer, size); },
        files);
  };
  source.cueWeaveFiles = [this](std::vector<std::string>& files) {
    const C_LibFileGroups groups(m_libraryPath.GetText(), m_chipNameCopy.GetText());
    C_CUString templ, destination;
    // The template path is an output these calls require but the list has no use for; only the
    // destination in the project is added.
    if (groups.GetCwfSourceFile(m_projectPath.GetText(), templ, destination)) files.emplace_back(destination);
    if (groups.GetCwfTableFile(m_projectPath.GetText(), templ, destination)) files.emplace_back(destination);
    if (groups.GetCwfParamFile(m_projectPath.GetText(), templ, destination)) files.emplace_back(destination);
  };
  source.resourceFiles = [this](std::vector<std::string>& files) {
    C_CUStringList names;
    ListAllResources(&names);
    ClearListedMarks();
    C_CUString folder;
    GetInternalOutputFolder(folder);
    for (int32_t i = 0; i < names.GetCount(); ++i) {
      // Only the file name is kept, so resources of the same name from different folders give the
      // same entry. No separator is added between folder and name here.
      files.emplace_back(folder + C_CUFilePath(names.GetAt(i)).GetFileName());
    }
  };
  source.equationObjects = [this](std::vector<std::string>& files) {
    C_CUStringList list;
    CollectEquationObjects(&list);
    AppendTexts(list, files);
  };
  source.clockObject = [this](std::vector<std::string>& files) {
    // The same test guards GenerateSysClkSource, so a project without the synthesis library lists
    // no clock object.
    if (!m_currentOptions || !C_OutputNames::UsesSynthesisLibrary(
                                 m_currentOptions->m_useSynthLib,
                                 m_currentOptions->m_synthLibFile.GetText())) {
      return;
    }
    C_BuildObjectOutputFolders hostFolders(m_host);
    C_CUString name;
    // Kind 0 names the object, as in GenerateSysClkSource, where 1 names the source.
    MakeOutputNames(*this, hostFolders).GetSysClkName(name, 0);
    files.emplace_back(name);
  };
  source.synthesisLibrary = [this]() {
    return m_currentOptions ? m_currentOptions->m_synthLibFile : C_CUString();
  };
  source.linkLibraries = [this](std::vector<std::string>& files) {
    if (!m_currentOptions) return;
    // The library search: the project folder, then the project's library
    // folders.
    C_CUStringList folders;
    folders.Add(m_projectFolder.GetText());
    if (m_project) m_project->AddLibraryFolders(&folders);
    const C_CUStringList& names = m_currentOptions->m_upLibraryNames;
    for (int32_t i = 0; i < names.GetCount(); ++i) {
      // Folder order decides: the first folder that holds the name wins and the search stops
      // there. A name found in no folder is left out without a message.
      for (int32_t f = 0; f < folders.GetCount(); ++f) {
        C_CUString folder(folders.GetAt(f));
        // "/lib" becomes "/lib/", while "/lib/" stays as it is. An empty folder gets no slash,
        // which would turn a relative name into one at the root.
        if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += "/";
        const C_CUString path = folder + names.GetAt(i);
        if (platform::FileExists(path)) {
          files.emplace_back(path);
          break;
        }
      }
    }
  };
  source.fixedCodeCopy = [this]() {
    C_CUString output;
    const char* base = m_currentOptions ? m_currentOptions->m_upLinkedFileName.GetText() : nullptr;
    // Without an output name there is no frozen copy to name.
    if (!GetOutputName(GetFolderOfKind(kFolderInternalSource), output, base) || output.empty()) {
      return C_CUString();
    }
    return C_CUString(C_CUFilePath(output.GetText()).GetPathWithoutExt() + ".Fix");
  };
  ::CollectProjectFiles(source, list);
}

// Returns 0 only for a null list; a project with no files still counts as success.
int32_t C_BuildObjectLifecycleSteps::CollectSubProjectFiles(I_CUStringList* files) {
  if (!files) return 0;
  C_CUStringList collected;
  m_build.CollectProjectFiles(collected);
  files->AddList(&collected);
  return 1;
}

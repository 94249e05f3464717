// What the host tells the build object about files: one added, changed or
// saved, the active sub-project switched; and the output names that carry
// the active definition file's name.
#include "engine/IDEBuildK640.h"

#include "engine/OutputNames.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr int32_t kOutputMode = 5;  // the host's mode for a build's own outputs

int32_t CountWithExtension(I_BuildFolder* folder, const char* extension) {
  C_CUStringList files;
  folder->GetFiles(&files);
  int32_t count = 0;
  for (int32_t i = 0; i < files.GetCount(); ++i) {
    if (C_CUFilePath(files.GetAt(i)).GetExt().CompareNoCase(extension) == 0) ++count;
  }
  return count;
}

}  // namespace

// ---- Output names ---------------------------------------------------------------

int32_t C_IDEBuildK640::GetOutputName(I_BuildFolder* folder, C_CUString& out,
                                      const char* sourcePath) {
  const int32_t result = C_BuildBase::GetOutputName(folder, out, sourcePath);
  if (!result || !sourcePath || folder != m_folders[kFolderInternalSource] ||
      !m_resourceManager || m_activeDefinitionFile.empty() ||
      !FolderHoldsFile(folder, sourcePath)) {
    return result;
  }
  // The definition file's name joins the output's file name (not a dot of
  // its folder), within the host's path buffers.
  C_CUString joined;
  if (!C_OutputNames::JoinDefinitionName(out.GetText(), m_activeDefinitionFile.GetText(), nullptr,
                                         kBuildObjectNameSize, joined)) {
    SendLineF(OUTPUT_ERROR,
              "The output name %s with the name of %s is longer than %d characters.",
              out.GetText(), m_activeDefinitionFile.GetText(), kBuildObjectNameSize - 1);
    out.Empty();
    return 0;
  }
  out = joined;
  return 1;
}

// ---- File events ----------------------------------------------------------------

void C_IDEBuildK640::AddFile(const char* path, int32_t folderKind, int32_t hostValueA,
                             int32_t hostValueB) {
  C_BuildBase::AddFile(path, folderKind, hostValueA, hostValueB);
  I_BuildFolder* folder = GetFolderOfKind(folderKind);
  if (!folder || !path) return;
  const bool isCueWeave = C_CUFilePath(path).GetExt().CompareNoCase(".cwf") == 0;
  if (m_projectMode == 2 && folder == m_folders[kFolderInternalSource] && isCueWeave &&
      CountWithExtension(folder, ".cwf") == 2) {
    // A CueWeave project takes one CueWeave file: the second goes again.
    folder->RemoveFile(path, hostValueA);
    ShowMessageBoxF(m_hwndOwner, "Builder", "%s not support 2nd *.cwf file in Cue-Weave.",
                    platform::MB_ICONERROR, path);
    return;
  }
  if (folder == m_folders[kFolderInternalResource]) ActivateDefinitionFile(path);
}

void C_IDEBuildK640::OnFileChanged(const char* path, int32_t folderKind, int32_t subProjectIndex,
                                   int32_t) {
  I_BuildFolder* folder = GetFolderOfKind(folderKind);
  if (!folder) return;
  if (folder == m_folders[kFolderInternalResource]) {
    C_CUStringList files;
    folder->GetFiles(&files);
    if (!m_activeDefinitionFile.empty() &&
        IsStringInList(m_activeDefinitionFile.GetText(), &files)) {
      return;
    }
    ActivateDefinitionFile(files.GetCount() > 0 ? files.GetAt(0) : nullptr);
    return;
  }
  if (folder == m_folders[kFolderInternalSource] && m_projectData && path) {
    m_projectData->RemoveSrcFile(path);
  }
  if (subProjectIndex != m_activeSubProject || !path) return;
  if (folder == m_folders[kFolderExternalSource]) {
    if (m_projectData) m_projectData->RemoveSrcFile(path);
  } else if (folder == m_folders[kFolderExternalDefinition]) {
    if (m_projectData) m_projectData->RemoveSrcFile(path);
    RemoveGeneratedFiles(folder, path);
    ResourceCompanion().TakeChangedFile(path);
  }
}

int32_t C_IDEBuildK640::OnFileSaved(const char* path, int32_t flag) {
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  // Only a definition file of the folder can become the active one; any
  // other saved file leaves it as it is.
  if (!folder || !path || flag != 0 || folder->GetFileCount() == 0 ||
      !FolderHoldsFile(folder, path)) {
    return 1;
  }
  if (m_activeDefinitionFile.empty()) {
    ActivateDefinitionFile(path);
  } else if (m_activeDefinitionFile.CompareNoCase(path) != 0) {
    if (m_projectData) m_projectData->ClearReplaceNames();
    ActivateDefinitionFile(path);
  }
  return 1;
}

void C_IDEBuildK640::RemoveGeneratedFiles(I_BuildFolder* folder, const char* path) {
  if (!m_host || !folder || !path) return;
  C_CUStringList extensions;
  ReadFolderExtensions(folder, extensions);
  if (extensions.GetCount() == 0) return;
  std::unique_ptr<char[]> multi(NewMultiString(&extensions));
  m_host->RemoveOutputs(path, multi.get(), kOutputMode, GetFolderDisplayName(folder));
}

void C_IDEBuildK640::SwitchSubProject(int32_t, int32_t, int32_t newIndex) {
  if (newIndex == m_activeSubProject && m_activeSubProject != -1) return;
  const int32_t oldIndex = m_activeSubProject;
  if (m_projectData) m_projectData->ClearReplaceNames();
  auto filesOf = [oldIndex](I_BuildFolder* folder) {
    C_CUStringList files;
    if (folder && oldIndex != -1) {
      if (I_CUStringList* list = folder->GetSubFolderFiles(oldIndex)) files.AddList(list);
    }
    return files;
  };
  if (I_BuildFolder* external = m_folders[kFolderExternalSource]) {
    C_CUStringList files = filesOf(external);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      if (m_projectData) m_projectData->RemoveSrcFile(files.GetAt(i));
      RemoveGeneratedFiles(external, files.GetAt(i));
    }
    external->SelectSubFolder(newIndex);
  }
  if (I_BuildFolder* companion = m_folders[kFolderExternalCompanion]) {
    companion->SelectSubFolder(newIndex);
  }
  if (I_BuildFolder* definitions = m_folders[kFolderExternalDefinition]) {
    C_CUStringList files = filesOf(definitions);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      if (m_host) {
        m_host->RegisterOutput(files.GetAt(i), definitions->GetObjectExtension(), kOutputMode,
                               GetFolderDisplayName(definitions));
      }
      if (m_projectData) m_projectData->RemoveSrcFile(files.GetAt(i));
    }
    definitions->SelectSubFolder(newIndex);
  }
  m_activeSubProject = newIndex;
  if (m_buildState) m_buildState->SetRebuildNeeded(1);
}

// ---- The temporary settings file ---------------------------------------------

void C_IDEBuildK640::RemoveTempSettings() {
  if (!m_tempSettingsPath.empty()) platform::DeleteFile(m_tempSettingsPath.GetText());
  m_tempSettingsPath.Empty();
}

int32_t C_IDEBuildK640::WriteTempSettings(const char** path) {
  if (path) *path = nullptr;
  RemoveTempSettings();
  // A file of its own in the shared temporary folder: two builds never
  // write the same one, and nothing that waits at a fixed name is followed.
  std::string name = platform::GetTempPath() + "prjsettingXXXXXX.bin";
  const int handle = mkstemps(name.data(), 4);
  if (handle < 0) {
    SendLineF(OUTPUT_ERROR, "Cannot make a temporary settings file in %s.",
              platform::GetTempPath().c_str());
    return 0;
  }
  close(handle);
  // The chip's options library writes the settings the host hands on.
  if (!WriteOptionsToFile(name.c_str())) {
    SendFileLine(OUTPUT_ERROR, name.c_str(), "Cannot write the temporary settings file.");
    platform::DeleteFile(name);
    return 0;
  }
  m_tempSettingsPath = name.c_str();
  if (path) *path = m_tempSettingsPath.GetText();
  return 1;
}

/*
 * Builds folder and file names as text from the answers of borrowed host objects, which are asked
 * again on each call, so a changed selection shows in the next name. The external folder's active
 * sub-folder steers the external side: its name selects the output folder and goes into the file
 * names, and its index selects the definition file. The internal side needs only the main output
 * folder, the project path and the internal folder's extensions. The methods that build names
 * ignore a failed folder lookup, and the name then starts without a folder.
 */
#include "engine/OutputNames.h"

C_OutputNames::C_OutputNames(I_OutputFolderHost* host, I_BuildProject* project,
                             const char* projectPath, I_BuildFolder* internalFolder,
                             I_BuildFolder* externalFolder,
                             I_BuildFolder* externalDefinitionFolder)
    : m_host(host),
      m_project(project),
      m_projectPath(projectPath),
      m_internalFolder(internalFolder),
      m_externalFolder(externalFolder),
      m_externalDefinitionFolder(externalDefinitionFolder) {}

int C_OutputNames::AskOutputFolder(const char* subFolderName, C_CUString& folder) const {
  // Emptied before anything can fail, because callers that ignore the result append to this text.
  folder.Empty();
  if (!m_host) return 0;
  char buffer[I_OutputFolderHost::kOutputFolderBufferSize] = {};
  const int32_t answer = m_host->GetOutputFolder(buffer, subFolderName);
  // The host writes at most the buffer; the terminator is ours to be sure of.
  buffer[sizeof(buffer) - 1] = '\0';
  // The buffer starts zeroed, so a host that reports success but writes nothing counts as a
  // failure too.
  if (!answer || !buffer[0]) return 0;
  folder = buffer;
  return 1;
}

int C_OutputNames::GetInternalOutputFolder(C_CUString& folder) const {
  return AskOutputFolder(nullptr, folder);
}

int C_OutputNames::GetExternalOutputFolder(C_CUString& folder) const {
  C_CUString name;
  // The name is never empty here, so the host is not asked with the null name that means the main
  // folder.
  GetExternalFolderName(name);
  return AskOutputFolder(name.c_str(), folder);
}

int C_OutputNames::GetActiveSubFolderIndex(I_BuildFolder* folder, int32_t& index) {
  index = -1;
  if (!folder) return 0;
  const int32_t count = folder->GetSubFolderCount();
  const int32_t active = folder->GetSelectedSubFolder();
  // With 3 sub-folders the selections 0 to 2 pass; -1 or 3 leaves the index at -1.
  if (count <= 0 || active < 0 || active >= count) return 0;
  index = active;
  return 1;
}

void C_OutputNames::GetActiveSubProjectFiles(I_BuildFolder* folder, I_CUStringList* list) {
  int32_t index = -1;
  if (!list || !GetActiveSubFolderIndex(folder, index)) return;
  I_CUStringList* files = folder->GetSubFolderFiles(index);
  if (files) list->AddList(files);
}

C_CUString C_OutputNames::ActiveExternalSubFolder() const {
  int32_t index = -1;
  if (!GetActiveSubFolderIndex(m_externalFolder, index)) return C_CUString();
  return C_CUString(m_externalFolder->GetSubFolderName(index));
}

void C_OutputNames::GetExternalFolderName(C_CUString& name) const {
  name = ActiveExternalSubFolder();
  // An active sub-folder whose own name is empty also ends up here.
  if (name.empty()) name = kExternalName;
}

int C_OutputNames::GetExternalDefinitionFile(C_CUString& file) const {
  int32_t index = -1;
  if (!GetActiveSubFolderIndex(m_externalFolder, index) || !m_externalDefinitionFolder) return 0;
  // The index was checked against the external folder only, and this folder may hold fewer
  // sub-folders.
  if (index >= m_externalDefinitionFolder->GetSubFolderCount()) return 0;
  I_CUStringList* files = m_externalDefinitionFolder->GetSubFolderFiles(index);
  if (!files || files->GetCount() != 1) return 0;
  file = files->GetAt(0);
  return 1;
}

void C_OutputNames::GetExternalObjectName(const char* sourcePath, C_CUString& name) const {
  const C_CUFilePath source(sourcePath);
  const C_CUString subFolder = ActiveExternalSubFolder();
  // For a source boot.src, sub-folder Bank gives boot_Bank.src, and no sub-folder gives
  // bootExternal.src.
  const C_CUString suffix = subFolder.empty() ? C_CUString(kExternalName) : "_" + subFolder;
  C_CUString folder;
  GetExternalOutputFolder(folder);
  name = folder + source.GetName() + suffix + source.GetExt();
}

int C_OutputNames::JoinDefinitionName(const char* path, const char* definitionFile,
                                      const char* extension, size_t capacity,
                                      C_CUString& result) {
  // Only the file-name part is looked at: a "." in a folder name is no
  // extension.
  const C_CUFilePath file(path);
  const C_CUString definitionName = C_CUFilePath(definitionFile).GetName();
  // out/main.obj with defs/Core.inc becomes out/main_Core.obj. For out/core.obj nothing is joined,
  // yet a given extension still replaces .obj.
  const bool join =
      !definitionName.empty() && file.GetName().CompareNoCase(definitionName.c_str()) != 0;
  C_CUString joined;
  if (!join && !extension) {
    joined = C_CUString(path);
  } else {
    joined = file.GetPathWithoutExt();
    if (join) joined += "_" + definitionName;
    joined += extension ? C_CUString(extension) : file.GetExt();
  }
  // out/main_Core.obj has 17 characters, so it needs a capacity of at least 18.
  if (joined.size() + 1 > capacity) return 0;
  result = joined;
  return 1;
}

C_CUString C_OutputNames::GetProjectBaseName() const {
  return C_CUFilePath(m_projectPath.c_str()).GetName();
}

void C_OutputNames::GetInternalEquationBase(C_CUString& base) const {
  C_CUString folder;
  GetInternalOutputFolder(folder);
  base = folder + GetProjectBaseName() + "_equ";
}

void C_OutputNames::GetExternalEquationBase(C_CUString& base) const {
  C_CUString folder;
  C_CUString name;
  GetExternalOutputFolder(folder);
  GetExternalFolderName(name);
  // Unlike in the object name, the underscore also stands before the fallback name:
  // demo_External_equ.
  base = folder + GetProjectBaseName() + "_" + name + "_equ";
}

void C_OutputNames::GetIntermediateName(const char* name, int withApp, C_CUString& out) const {
  out = C_CUString(m_project ? m_project->GetIntermediateFolder() : nullptr) + name;
  if (withApp) {
    // The source extension is the first that the folder accepts.
    C_CUStringList extensions;
    if (m_internalFolder) m_internalFolder->GetSourceExtensions(&extensions);
    // When the folder lists no extension, the name is just SysClk.app.
    if (extensions.GetCount() > 0) out += extensions.GetAt(0);
    out += ".app";
  } else if (m_internalFolder) {
    out += C_CUString(m_internalFolder->GetObjectExtension());
  }
}

void C_OutputNames::GetSysClkName(C_CUString& name, int withApp) const {
  GetIntermediateName("SysClk", withApp, name);
}

void C_OutputNames::GetPlayIndexName(C_CUString& name, int withApp) const {
  GetIntermediateName("NV_PlayIndex", withApp, name);
}

int C_OutputNames::UsesSynthesisLibrary(int32_t useSynthlibFile, const char* synthlibFile) {
  // The pointer is tested before its first character is read, so a null file name answers 0.
  return useSynthlibFile && synthlibFile && *synthlibFile ? 1 : 0;
}

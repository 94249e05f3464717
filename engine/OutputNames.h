// The output folders of a build and the file names derived from them.
//
// Many steps need the same few names: where the outputs of the internal ROM
// and of the external ROM go, the name that stands for the external folder,
// the object name of an external source, the base names of the generated
// equation sources and the names of the generated system-clock and
// play-index sources. All of them are plain text work over answers of the
// host's folder objects, the host and the project object; nothing here
// touches a file.
//
// Every object is borrowed (any may be null, which answers as "none").
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/host/HostObjects.h"

#include <cstddef>
#include <cstdint>

// The host's output folders: for a sub-folder name the output folder of
// that sub-folder, for a null name the main (internal) output folder. The
// answer is written into a buffer of kOutputFolderBufferSize bytes and ends
// with a separator, so that a file's base name can be appended directly;
// non-zero on success. The build object implements it over the host's
// folder operation.
class I_OutputFolderHost {
 public:
  static constexpr size_t kOutputFolderBufferSize = 256;
  virtual int32_t GetOutputFolder(char* buffer, const char* subFolderName) = 0;

 protected:
  ~I_OutputFolderHost() = default;
};

class C_OutputNames {
 public:
  // The name that stands for the external folder when it has no active
  // sub-folder.
  static constexpr const char* kExternalName = "External";
  // The family's assembler library writes its translation of a source
  // beside it, under the source path with this appended.
  static constexpr const char* kTranslationSuffix = ".APP";

  // host: the output folders; project: the intermediate folder;
  // projectPath: the project file (its name is the project base name);
  // internalFolder, externalFolder, externalDefinitionFolder: the host's
  // folders of kinds 0, 4 and 5.
  C_OutputNames(I_OutputFolderHost* host, I_BuildProject* project, const char* projectPath,
                I_BuildFolder* internalFolder, I_BuildFolder* externalFolder,
                I_BuildFolder* externalDefinitionFolder);

  // The host's main output folder. 1, or 0 and empty text when the host
  // gives none.
  int GetInternalOutputFolder(C_CUString& folder) const;
  // The host's output folder for the external folder name. 1, or 0 and
  // empty text.
  int GetExternalOutputFolder(C_CUString& folder) const;

  // 1 and the active index when the folder has sub-folders and one of them
  // is selected; otherwise 0 and -1 (a folder with sub-folders but no
  // selection counts as having none).
  static int GetActiveSubFolderIndex(I_BuildFolder* folder, int32_t& index);
  // Appends the files of the folder's active sub-project, in order; nothing
  // without one.
  static void GetActiveSubProjectFiles(I_BuildFolder* folder, I_CUStringList* list);

  // "External" when the external folder has no active sub-folder, else the
  // active sub-folder's name.
  void GetExternalFolderName(C_CUString& name) const;
  // 1 and the file when the external definition folder's sub-project at the
  // external folder's active index holds exactly one file; else 0.
  int GetExternalDefinitionFile(C_CUString& file) const;
  // External output folder + the source's base name + "_" + the active
  // sub-folder's name (or "External" with no underscore) + the source's
  // extension.
  void GetExternalObjectName(const char* sourcePath, C_CUString& name) const;
  // Internal output folder + project base name + "_equ"; external output
  // folder + project base name + "_" + external folder name + "_equ".
  void GetInternalEquationBase(C_CUString& base) const;
  void GetExternalEquationBase(C_CUString& base) const;
  // Intermediate folder + "SysClk" (or "NV_PlayIndex"), then with withApp
  // the internal folder's source extension + ".app", else its object
  // extension.
  void GetSysClkName(C_CUString& name, int withApp) const;
  void GetPlayIndexName(C_CUString& name, int withApp) const;
  // The path with a definition file's name joined to its file name: the
  // path without extension, "_", the definition file's name (without folder
  // and extension), then `extension`, or the path's own extension when it
  // is null (none when the file name has none). A path whose name already
  // equals the definition file's name (case ignored), or an empty
  // definition name, stays as it is. 1 with `result` set; 0, `result`
  // untouched, when the name would not fit in `capacity` bytes with its NUL.
  static int JoinDefinitionName(const char* path, const char* definitionFile,
                                const char* extension, size_t capacity, C_CUString& result);
  // The project base name: the project path without folder and extension.
  C_CUString GetProjectBaseName() const;

  // 1 when the options use a synthesis library: the flag (UseSynthlibFile)
  // is set and the file (SynthlibFile) is not empty.
  static int UsesSynthesisLibrary(int32_t useSynthlibFile, const char* synthlibFile);

 private:
  int AskOutputFolder(const char* subFolderName, C_CUString& folder) const;
  // The external folder's active sub-folder name; empty when it has none.
  C_CUString ActiveExternalSubFolder() const;
  void GetIntermediateName(const char* name, int withApp, C_CUString& out) const;

  I_OutputFolderHost* m_host;
  I_BuildProject* m_project;
  C_CUString m_projectPath;
  I_BuildFolder* m_internalFolder;
  I_BuildFolder* m_externalFolder;
  I_BuildFolder* m_externalDefinitionFolder;
};

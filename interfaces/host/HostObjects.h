// The host's objects as the build object uses them: the environment (the
// factory's argument), the host with its project, build state and paths
// objects, the folders, the tool resolvers, the option-item lists and the
// settings store. The host implements them (VaCmd over a project file on
// disk, tests with fakes); the build object only borrows them and never
// releases one.
//
// Each interface lists its operations in slot order with the slot number
// beside it. Slots that the build does not call yet are kept as Reserved
// operations with a neutral answer, so that every later slot keeps its
// number; a host need not implement them.
//
// Multi-strings: texts each ended by a NUL, with one more NUL at the end.
// An operation that writes one takes the buffer and its size in bytes and
// answers the size it needs, terminators included (0 for an empty list).
// A null buffer asks only for the size; a buffer that is too small gets
// nothing written beyond two NUL bytes when it has room for them. Callers
// allocate at least 2 bytes.
//
// Texts that an operation answers (const char*) stay the host's and are
// valid until the next call of the same operation.
#pragma once
#include "common/CUIniFile.h"
#include "platform/Window.h"

#include <cstdint>

class I_CUStringList;
class I_ModuleStatInfoMgr;  // interfaces/hub/ModuleStatInfoMgr.h: the project-information hub

// The settings store handed to OpenProject and SaveProject, and the project
// file object handed to Attach and NewProject (its slot 0 answers the
// project file's path), are ini files of the common library.
using I_BuildSettingsStore = I_CUIniFile;
using I_BuildProjectFile = I_CUIniFile;

// Folder kinds (I_BuildEnv::GetFolder).
constexpr int32_t kFolderInternalSource = 0;    // the "[Internal Asm Folder]"
constexpr int32_t kFolderInternalResource = 1;  // holds the active definition file
constexpr int32_t kFolderExternalSubProject = 2;
constexpr int32_t kFolderTemplate = 3;
constexpr int32_t kFolderExternalSource = 4;    // one sub-folder per external sub-project
constexpr int32_t kFolderExternalDefinition = 5;
constexpr int32_t kFolderExternalCompanion = 6;
constexpr int32_t kFolderKindCount = 7;

// Maps a chip name to the path of a tool library: the folders' tools, the
// environment's tool information and the mask-option provider.
class I_BuildToolResolver {
 public:
  virtual int32_t Reserved0() { return 0; }                     // 0
  // 1: the library's path for the chip, or null when there is none.
  virtual const char* GetLibraryPath(const char* chipName) = 0;
  // 2: non-zero when the tool supports the chip.
  virtual int32_t IsChipSupported(const char* chipName) = 0;

 protected:
  ~I_BuildToolResolver() = default;
};

// One item of the host's code-item list (the option pages' target items).
class I_BuildCodeItem {
 public:
  virtual int32_t IsSelected() = 0;  // 0

 protected:
  ~I_BuildCodeItem() = default;
};

class I_BuildCodeItemList {
 public:
  virtual void ResetToHead() = 0;                                   // 0
  virtual I_BuildCodeItem* GetNext() = 0;                           // 1: null at the end
  virtual void AddItem(const char* text, int32_t selected) = 0;     // 2
  virtual int32_t GetCount() = 0;                                   // 3

 protected:
  ~I_BuildCodeItemList() = default;
};

// A folder of the project (one object per kind; see the kinds above).
class I_BuildFolder {
 public:
  virtual int32_t Reserved0() { return 0; }                                  // 0
  virtual I_BuildToolResolver* GetToolResolver() = 0;                        // 1: may be null
  // 2: the resolver of the chip's linker library; null when the folder
  // links nothing.
  virtual I_BuildToolResolver* GetLinkerResolver() { return nullptr; }
  // 3: the folder's name, which is also its settings section name.
  virtual const char* GetName() = 0;
  // 4: the extension of the folder's main file, with its dot ("" when none).
  virtual const char* GetDefaultExtension() { return ""; }
  // 5: the extension of the folder tool's outputs (the "kind text", ".oc").
  virtual const char* GetObjectExtension() = 0;
  virtual int32_t Reserved6() { return 0; }                                  // 6
  virtual int32_t Reserved7() { return 0; }                                  // 7
  // 8 and 10: the kind text of a linked program (mode codes 1 and 5) and of
  // a library (mode codes 2 and 3) into the buffer; the size it needs.
  virtual int32_t GetProgramKindText(char* buffer, int32_t bufferSize) = 0;
  virtual int32_t Reserved9() { return 0; }                                  // 9
  virtual int32_t GetLibraryKindText(char* buffer, int32_t bufferSize) = 0;  // 10
  virtual int32_t Reserved11() { return 0; }                                 // 11
  virtual int32_t IsToBeBuilt() = 0;                                         // 12
  virtual int32_t Reserved13() { return 0; }                                 // 13
  virtual int32_t Reserved14() { return 0; }                                 // 14
  virtual int32_t Reserved15() { return 0; }                                 // 15
  // 16: extensions of the files generated from a source; 17: extensions of
  // the folder's linked outputs (multi-strings).
  virtual int32_t GetGeneratedExtensions(char* buffer, int32_t bufferSize) = 0;
  virtual int32_t GetOutputExtensions(char* buffer, int32_t bufferSize) = 0;
  virtual void GetFiles(I_CUStringList* list) = 0;                           // 18: appends
  virtual int32_t GetFilesText(char* buffer, int32_t bufferSize) = 0;        // 19: multi-string
  virtual int32_t Reserved20() { return 0; }                                 // 20
  virtual int32_t Reserved21() { return 0; }                                 // 21
  virtual int32_t IsEnabledForChip(const char* chipName) = 0;                // 22
  virtual int32_t HasLinkedOutput(const char* chipName) = 0;                 // 23
  virtual int32_t Reserved24() { return 0; }                                 // 24
  virtual int32_t Reserved25() { return 0; }                                 // 25
  virtual int32_t Reserved26() { return 0; }                                 // 26
  virtual int32_t HasCurrentEntry() = 0;                                     // 27
  virtual int32_t AddFile(const char* path, int32_t position) = 0;           // 28: -1 appends
  // 29: removes the file from the folder (index -1) or from its sub-folder
  // index; 1 when it was there.
  virtual int32_t RemoveFile(const char*, int32_t) { return 0; }
  virtual const char* GetCurrentEntry(int32_t index, int32_t flag) = 0;      // 30
  virtual int32_t ContainsFile(const char*) { return 0; }                    // 31: 1 when held
  virtual int32_t GetFileCount() { return 0; }                               // 32
  virtual I_CUStringList* GetCommonFiles() = 0;                              // 33: may be null
  virtual void SetModuleEntry(const char* entry) = 0;                        // 34
  virtual void Enable(int32_t enable) = 0;                                   // 35
  virtual int32_t HasSubProjects() = 0;                                      // 36
  virtual int32_t IsEnabled() { return 1; }                                  // 37: 0 when not in use
  virtual int32_t ExcludesCommonFiles() = 0;                                 // 38
  virtual int32_t Reserved39() { return 0; }                                 // 39
  virtual int32_t Reserved40() { return 0; }                                 // 40
  virtual void GetSourceExtensions(I_CUStringList* list) = 0;                // 41: appends
  virtual int32_t GetSelectedSubFolder() = 0;                                // 42: -1 when none
  virtual void SelectSubFolder(int32_t index) = 0;                           // 43
  // 44: adds a sub-folder of that name (0 for a name it has already);
  // 45: removes sub-folder index with its files (0 when there is none).
  virtual int32_t AddSubFolder(const char*) { return 0; }
  virtual int32_t RemoveSubFolder(int32_t) { return 0; }
  virtual const char* GetSubFolderName(int32_t index) = 0;                   // 46: may be null
  virtual int32_t GetSubFolderCount() = 0;                                   // 47
  virtual int32_t Reserved48() { return 0; }                                 // 48
  virtual int32_t Reserved49() { return 0; }                                 // 49
  virtual int32_t Reserved50() { return 0; }                                 // 50
  virtual I_CUStringList* GetSubFolderFiles(int32_t index) = 0;              // 51: may be null
  virtual int32_t Reserved52() { return 0; }                                 // 52
  virtual int32_t Reserved53() { return 0; }                                 // 53
  // 54: appends the extensions of kind 1 or 2 (forced re-assembly).
  virtual void GetExtensionsOfKind(int32_t kind, I_CUStringList* list) = 0;
  virtual void SetLocked(int32_t locked) = 0;                                // 55
  virtual int32_t Reserved56() { return 0; }                                 // 56
  virtual int32_t Reserved57() { return 0; }                                 // 57
  virtual void SetKeywordPath(const char* path) = 0;                         // 58

 protected:
  ~I_BuildFolder() = default;
};

// The environment: the argument of CreateBuildInstance.
class I_BuildEnv {
 public:
  virtual I_BuildFolder* FirstFolder() = 0;                                  // 0: null when none
  virtual I_BuildFolder* NextFolder() = 0;                                   // 1: null at the end
  virtual I_BuildFolder* GetFolder(int32_t kind) = 0;                        // 2: may be null
  virtual int32_t GetFolderCount() = 0;                                      // 3
  virtual I_CUStringList* GetOutputFiles() = 0;                              // 4: may be null
  virtual int32_t Reserved5() { return 0; }                                  // 5
  // 6: non-zero when slot 7 applies (the project has a linked output).
  virtual int32_t HasToolInfo() = 0;
  virtual I_BuildToolResolver* GetToolResolver() = 0;                        // 7: may be null
  // 8: the mask-option provider (slot 1: the chip's mask-option library),
  // or null when the host has none.
  virtual I_BuildToolResolver* GetMaskOptionProvider() = 0;
  // 9: extensions of the linked output (multi-string).
  virtual int32_t GetOutputExtensions(char* buffer, int32_t bufferSize) = 0;
  virtual int32_t Reserved10() { return 0; }                                 // 10
  // 11: non-zero when the output is older than the source or its inputs.
  virtual int32_t IsOutputOutOfDate(const char* source, const char* output) = 0;
  // 12: the two result lists of an assembly. Both point into the assembler
  // library and may be null: the host copies them before it returns.
  virtual void TakeAsmResults(const char* source, const char* includeList,
                              const char* usedFiles) = 0;
  // 13, 14: the include files and the data files of a source (multi-strings).
  virtual int32_t GetIncludedFiles(const char* source, char* buffer, int32_t bufferSize) = 0;
  virtual int32_t GetDataDependencies(const char* source, char* buffer, int32_t bufferSize) = 0;
  virtual int32_t Reserved15() { return 0; }                                 // 15
  virtual int32_t Reserved16() { return 0; }                                 // 16
  virtual int32_t Reserved17() { return 0; }                                 // 17
  virtual int32_t IsListed(const char* name, int32_t flag) = 0;              // 18
  // 19, 20: withdraw and add a file of the project's file list.
  virtual int32_t WithdrawFile(const char* name, int32_t valueA, int32_t valueB) = 0;
  virtual int32_t AddFile(const char* name, int32_t valueA, int32_t valueB) = 0;

 protected:
  ~I_BuildEnv() = default;
};

class I_BuildProject {
 public:
  virtual int32_t Reserved0() { return 0; }                                  // 0
  virtual int32_t IsMaskOptionInEffect() = 0;                                // 1
  virtual void SetMaskOptionSet(int32_t isSet) = 0;                          // 2
  virtual int32_t Reserved3() { return 0; }                                  // 3
  // 4: the extension of the folder's main file, with its dot ("" when none).
  virtual const char* GetDefaultExtension() { return ""; }
  virtual int32_t Reserved5() { return 0; }                                  // 5
  virtual int32_t Reserved6() { return 0; }                                  // 6
  virtual int32_t Reserved7() { return 0; }                                  // 7
  virtual int32_t Reserved8() { return 0; }                                  // 8
  virtual const char* GetChipName() = 0;                                     // 9
  virtual const char* GetOutputName() = 0;                                   // 10: null = empty
  virtual const char* GetIntermediateFolder() = 0;                           // 11
  // 12: 1 a linked program; 2, 3, 4 kinds without a mask option.
  virtual int32_t GetModeCode() = 0;
  // 13: the active sub-project, also the value at the end of the
  // assembler block.
  virtual int32_t GetActiveSubProject() = 0;
  virtual int32_t GetMaxErrors() = 0;                                        // 14
  virtual int32_t GetMaxWarnings() = 0;                                      // 15
  virtual int32_t Reserved16() { return 0; }                                 // 16
  virtual int32_t Reserved17() { return 0; }                                 // 17
  virtual int32_t Reserved18() { return 0; }                                 // 18
  virtual int32_t Reserved19() { return 0; }                                 // 19
  virtual void SelectSubProject(int32_t index) = 0;                          // 20
  virtual int32_t Reserved21() { return 0; }                                 // 21
  virtual int32_t Reserved22() { return 0; }                                 // 22
  // 23, 25: append the project's include folders; 24: its library folders.
  virtual void AddIncludeFolders(I_CUStringList* list) = 0;
  virtual void AddLibraryFolders(I_CUStringList* list) = 0;
  virtual void AddMoreIncludeFolders(I_CUStringList* list) = 0;
  virtual int32_t Reserved26() { return 0; }                                 // 26
  virtual int32_t Reserved27() { return 0; }                                 // 27
  virtual int32_t Reserved28() { return 0; }                                 // 28
  // 29: removes the file from the folder (index -1) or from its sub-folder
  // index; 1 when it was there.
  virtual int32_t RemoveFile(const char*, int32_t) { return 0; }
  virtual int32_t Reserved30() { return 0; }                                 // 30
  virtual int32_t Reserved31() { return 0; }                                 // 31
  virtual int32_t GetProjectType() = 0;                                      // 32: 2 CueWeave
  // 33: the locked state (asked with 1 and 0); also whether the mask-option
  // dialog is shown read-only.
  virtual int32_t GetLockedState(int32_t which, int32_t flag) = 0;
  virtual void SetArchivePath(const char* path) = 0;                         // 34
  virtual int32_t Reserved35() { return 0; }                                 // 35
  virtual int32_t Reserved36() { return 0; }                                 // 36
  virtual int32_t GetMemoryCheckValues(int32_t which, void* out, int32_t flag) = 0;  // 37
  virtual int32_t Reserved38() { return 0; }                                 // 38
  virtual int32_t GetMemoryCheckSwitch(int32_t which) = 0;                   // 39
  virtual void SetLibraryPresent(int32_t which, int32_t present) = 0;        // 40
  virtual int32_t Reserved41() { return 0; }                                 // 41
  virtual const char* GetChipVariant() = 0;                                  // 42

 protected:
  ~I_BuildProject() = default;
};

class I_BuildState {
 public:
  virtual void SetBuildNeeded(int32_t needed) = 0;                           // 0
  virtual void SetRebuildNeeded(int32_t needed) = 0;                         // 1
  virtual void SetRelinkNeeded(int32_t needed) = 0;                          // 2
  virtual int32_t Reserved3() { return 0; }                                  // 3
  // 4: the extension of the folder's main file, with its dot ("" when none).
  virtual const char* GetDefaultExtension() { return ""; }
  virtual void OnBuildDone(int32_t value) = 0;                               // 5
  virtual int32_t Reserved6() { return 0; }                                  // 6
  virtual int32_t Reserved7() { return 0; }                                  // 7
  virtual int32_t Reserved8() { return 0; }                                  // 8
  virtual int32_t Reserved9() { return 0; }                                  // 9
  virtual int32_t Reserved10() { return 0; }                                 // 10
  virtual int32_t Reserved11() { return 0; }                                 // 11
  virtual int32_t Reserved12() { return 0; }                                 // 12
  virtual int32_t HasChangedFiles() = 0;                                     // 13
  virtual int32_t Reserved14() { return 0; }                                 // 14
  virtual int32_t Reserved15() { return 0; }                                 // 15
  virtual int32_t Reserved16() { return 0; }                                 // 16
  virtual int32_t HasChangedSettings() = 0;                                  // 17
  virtual int32_t Reserved18() { return 0; }                                 // 18
  virtual int32_t Reserved19() { return 0; }                                 // 19
  virtual int32_t Reserved20() { return 0; }                                 // 20
  virtual int32_t Reserved21() { return 0; }                                 // 21
  virtual int32_t Reserved22() { return 0; }                                 // 22
  // 23, 24: non-zero when changes of kind 1 or 2 force their files.
  virtual int32_t ForcesKind1() = 0;
  virtual int32_t ForcesKind2() = 0;

 protected:
  ~I_BuildState() = default;
};

class I_BuildPaths {
 public:
  // 0: the system include folders; 1: the library folders (multi-strings).
  virtual int32_t GetIncludeFolders(char* buffer, int32_t bufferSize) = 0;
  virtual int32_t GetLibraryFolders(char* buffer, int32_t bufferSize) = 0;
  // 2: the host's flags for the assembler block (kAsmFlagNoSourceLines...).
  virtual uint32_t GetAsmFlags() = 0;

 protected:
  ~I_BuildPaths() = default;
};

// The host itself: Attach's argument.
class I_BuildHost {
 public:
  virtual platform::HWND GetOwnerWindow() = 0;                               // 0: may be null
  virtual I_BuildProject* GetProject() = 0;                                  // 1
  virtual I_BuildPaths* GetPaths() = 0;                                      // 2
  virtual I_BuildState* GetBuildState() = 0;                                 // 3
  // 4: an output folder into the buffer (256 bytes), ending where a file
  // name can be appended: with flag 0 the main output folder, which is what
  // the build asks (it appends a sub-folder's name itself); with any other
  // flag the output folder of the active sub-project.
  virtual int32_t GetSubProjectFolder(char* buffer, int32_t flag) = 0;
  // 5: the output path of a source for a folder into the buffer (at least
  // 260 bytes; the build passes 520).
  virtual int32_t GetOutputPath(const char* source, const char* extension, char* buffer,
                                const char* folderDisplayName) = 0;
  virtual int32_t Reserved6() { return 0; }                                  // 6
  // 7: removes the files named by each base name with each extension;
  // 8: the same for one base name. -1 on failure.
  virtual int32_t RemoveOutputsOfList(I_CUStringList* baseNames, const char* extensions,
                                      int32_t mode, const char* folderDisplayName) = 0;
  virtual int32_t RemoveOutputs(const char* baseName, const char* extensions, int32_t mode,
                                const char* folderDisplayName) = 0;
  virtual int32_t Reserved9() { return 0; }                                  // 9
  virtual int32_t Reserved10() { return 0; }                                 // 10
  virtual int32_t Reserved11() { return 0; }                                 // 11
  // 12: registers the outputs of a file (path, object extension, mode,
  // folder display name or null).
  virtual int32_t RegisterOutput(const char* path, const char* extension, int32_t mode,
                                 const char* folderDisplayName) = 0;
  virtual I_ModuleStatInfoMgr* GetProjectData() = 0;                         // 13
  // 14: the release folder text of the active definition file
  // ("Code_Release" or "Code_Release\\<name>").
  virtual void SetReleaseFolder(const char*) {}

 protected:
  ~I_BuildHost() = default;
};

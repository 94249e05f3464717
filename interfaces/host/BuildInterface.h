// The host interface of the build object: one chain of 92 operations that
// the host (the IDE or the command-line host VaCmd) reaches through the
// pointer that CreateBuildInstance hands out, and the build options as the
// host and the build object see them.
//
// I_Build, I_Build2 and I_Build3 have no tables of their own: each extends
// the one before, so together they form a single table whose slot numbers
// are the host's calling convention. The order below never changes, stubs
// included. There is no destructor slot: the host releases the object
// through Release (slot 0), which runs DeletingDestructor (slot 74).
//
// Ownership: the host lends its objects (HostObjects.h) and keeps them; the
// build object never releases them. Everything the build object hands out
// (texts, the options object, service objects) stays the build object's.
// No operation throws; every result is an integer or a pointer.
//
// Buffers: an operation that writes a multi-string or a text "by size"
// takes the buffer and its size in bytes and answers the size it needs
// (terminators included). A null buffer asks for the size only; a buffer
// that is too small receives nothing beyond an empty text, so callers
// allocate at least 2 bytes (an empty multi-string is two NUL bytes).
#pragma once
#include "interfaces/host/HostObjects.h"
#include "platform/Window.h"

#include <cstdint>

class C_CUString;
class I_ChipCfgMgr;
class I_CUStringList;
class I_VaResMgr;  // the resource-manager service of the Stockroom library
struct AsmParamBlock;     // interfaces/tools/AsmParamBlock.h
struct LinkParamBlock;    // interfaces/tools/LinkParamBlock.h
struct PackOptionRecord;  // interfaces/tools/PackParamBlock.h: the packing options of Build
struct ToolParamBlock;    // interfaces/tools/ToolParamBlock.h
struct tagOutputLine;     // common/OutputLine.h

// Size of the path buffers of CheckFileName (slot 16) and
// ForwardFolderMessage (slot 36).
constexpr int32_t kBuildPathBufferSize = 520;
// Size of the buffer of GetObjectFileName (slot 17).
constexpr int32_t kBuildObjectNameSize = 260;

// The build options (the current and the edited options of the build
// object). Slots in order; the object is released through slot 4.
class I_BuildOptions {
 public:
  // 0: the project name into the melody, UP and SP linked file names
  // (null counts as empty); 1.
  virtual int32_t SetFileNames(const char* projectName) = 0;
  // 1: reads the options' sections of the project file; 1, or 0 on failure.
  virtual int32_t Load(I_BuildSettingsStore* store) = 0;
  // 2: writes them back; 1, or 0 at the first refused write.
  virtual int32_t Save(I_BuildSettingsStore* store) = 0;
  // 3: destroys the object; frees its memory when bit 0 of flags is set.
  // Returns the object's address.
  virtual I_BuildOptions* DeletingDestructor(uint32_t flags) = 0;
  // 4: DeletingDestructor(1).
  virtual void Release() = 0;

 protected:
  ~I_BuildOptions() = default;
};

// Slots 0 to 37.
class I_Build {
 public:
  virtual void Release() = 0;                                                     // 0
  virtual void Attach(I_BuildHost* host, I_BuildProjectFile* projectFile) = 0;    // 1
  virtual int32_t NewProject(I_BuildProjectFile* projectFile) = 0;                // 2
  virtual int32_t OpenProject(I_BuildSettingsStore* store) = 0;                   // 3
  virtual int32_t SaveProject(I_BuildSettingsStore* store) = 0;                   // 4
  // 5: assembles one file of the folder named (the folder's slot 3 name).
  virtual int32_t CompileFile(const char* folderName, const char* sourcePath) = 0;
  virtual int32_t CheckUpToDate() = 0;                                            // 6
  virtual int32_t ReservedA() = 0;                                                // 7: 0
  // 8: the whole build. packOptions is the place of the caller's pointer
  // to its packing options (a pointer to the pointer), handed to the
  // packing step as it is; the place and the pointer in it may each be
  // null (the packing step then takes a zeroed record).
  virtual int32_t Build(int32_t rebuildAll, PackOptionRecord** packOptions) = 0;
  virtual void Stop() = 0;                                                        // 9
  // 10: the name list as a multi-string (see "Buffers" above).
  virtual int32_t GetNameListText(char* buffer, int32_t bufferSize) = 0;
  virtual int32_t GetChipFamilyCode() = 0;                                        // 11
  // 12: fills pages (in tab order) and the tab names joined with ",".
  virtual int32_t CreateOptionPages(platform::HWND parent, platform::HWND* pages,
                                    char* tabNames, int32_t tabNamesSize) = 0;
  virtual int32_t ReservedB() = 0;                                                // 13: 1
  virtual void ApplyOptions(I_BuildProject* project) = 0;                         // 14
  virtual int32_t OnFileSaved(const char* path, int32_t flag) = 0;                // 15
  // 16: the linked output's path into a buffer of kBuildPathBufferSize.
  virtual int32_t CheckFileName(char* buffer) = 0;
  // 17: the external object name into a buffer of kBuildObjectNameSize.
  virtual char* GetObjectFileName(char* buffer) = 0;
  virtual uint32_t GetStateValue() = 0;                                           // 18
  virtual int32_t GetTargetKind(int32_t ignored) = 0;                             // 19
  virtual void FillCodeItems(I_BuildCodeItemList* items, uint32_t mask) = 0;      // 20
  virtual uint32_t GetCodeItemMask(I_BuildCodeItemList* items) = 0;               // 21
  virtual int32_t NeedSetMask(const char* chipName) = 0;                          // 22
  virtual int32_t NeedSetMaskForProject() = 0;                                    // 23
  virtual int32_t ShowMaskOption(const char* chipName) = 0;                       // 24
  virtual int32_t ApplyMaskOption(int32_t apply) = 0;                             // 25
  virtual int32_t ReservedC() = 0;                                                // 26: 1
  // 27 and 28: a file added to or changed in the folder of that kind.
  virtual void AddFile(const char* path, int32_t folderKind, int32_t hostValueA,
                       int32_t hostValueB) = 0;
  virtual void OnFileChanged(const char* path, int32_t folderKind, int32_t subProjectIndex,
                             int32_t unused) = 0;
  virtual int32_t Clean(int32_t mode) = 0;                                        // 29
  // 30: counts one output line that reached the host window.
  virtual int32_t CountMessage(const tagOutputLine* line) = 0;
  // 31: slot 76's list joined with "," (see "Buffers" above).
  virtual int32_t GetTargetTypesText(char* buffer, int32_t bufferSize,
                                     I_BuildProjectFile* projectFile) = 0;
  virtual int32_t CheckProjectFiles(I_BuildSettingsStore* projectIni) = 0;        // 32
  virtual int32_t SetActiveSubProject(const char* name, int32_t unused, int32_t index) = 0;  // 33
  virtual int32_t SelectFolderType(const char* name, int32_t kind) = 0;           // 34
  virtual void SwitchSubProject(int32_t value, int32_t unused, int32_t newIndex) = 0;  // 35
  // 36: the host writes the source's output path into out
  // (kBuildPathBufferSize bytes); 1.
  virtual int32_t ForwardFolderMessage(I_BuildFolder* folder, const char* sourcePath,
                                       const char* kindText, char* out) = 0;
  virtual int32_t FindFile(const char* folderName, const char* subFolderName,
                           int32_t selector, I_CUStringList* result) = 0;         // 37

 protected:
  ~I_Build() = default;
};

// Slots 38 to 72.
class I_Build2 : public I_Build {
 public:
  virtual int32_t CollectResources() = 0;                                         // 38
  // 39: ids 1 and 2 give this object and 1; others null and 0.
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;
  virtual int32_t HasExternalRom() = 0;                                           // 40
  virtual int32_t LockProject() = 0;                                              // 41
  virtual int32_t UnlockProject() = 0;                                            // 42
  virtual int32_t IsKindFive(int32_t value) = 0;                                  // 43
  virtual int32_t ReservedD() = 0;                                                // 44: 1
  virtual int32_t ReopenProject(I_BuildSettingsStore* store) = 0;                 // 45
  virtual int32_t GetProjectTypeCode() = 0;                                       // 46
  // 47: the library module names joined with "," (see "Buffers" above).
  virtual int32_t GetLibraryModules(int32_t valueA, int32_t valueB, char* buffer,
                                    int32_t bufferSize) = 0;
  virtual int32_t PublishProjectInfo(int32_t pending) = 0;                        // 48
  virtual int32_t RefreshProjectInfo() = 0;                                       // 49
  virtual int32_t DetachProjectInfo() = 0;                                        // 50
  virtual int32_t ChangeChip(const char* oldChip, const char* newChip) = 0;       // 51
  virtual int32_t IsExternalFile(const char* fileName, const char* folderName) = 0;  // 52
  virtual I_BuildFolder* GetInternalFolder() = 0;                                 // 53: kind 1
  virtual const char* GetNresName() = 0;                                          // 54
  virtual void OnFileSavedNotify(const char* path) = 0;                           // 55
  virtual I_VaResMgr* GetResourceList() = 0;                                      // 56: may be null
  // 57: *path = the temporary settings file's path (the build object's text).
  virtual int32_t WriteTempSettings(const char** path) = 0;
  virtual void GetChipCfgMgr(I_ChipCfgMgr** out) = 0;                             // 58
  virtual int32_t QueryK720HChip(int32_t valueA, int32_t valueB, int32_t valueC,
                                 int32_t valueD) = 0;                             // 59
  // 60: a tool output line; buffer holds 1024 bytes.
  virtual int32_t OnToolMessage(int32_t code, char* buffer, const char* line) = 0;
  virtual uint32_t GetResultValue() = 0;                                          // 61
  virtual void CloseServices() = 0;                                               // 62
  virtual void ForwardToServices(int32_t value) = 0;                              // 63
  virtual void ReservedE() = 0;                                                   // 64
  virtual uint32_t TakeChangeFlag(int32_t clear) = 0;                             // 65
  virtual void SetModeValue(uint32_t value) = 0;                                  // 66
  virtual void RefreshProgramInfo() = 0;                                          // 67
  virtual void EstimateResourceUsage(I_CUStringList* names) = 0;                  // 68
  virtual void ReservedF() = 0;                                                   // 69
  virtual void RefreshProgramInfoNow(int32_t staleMark) = 0;                      // 70
  virtual uint32_t TakeNotifyFlag(int32_t clear) = 0;                             // 71
  virtual int32_t OpenServicePage(const char* pageName) = 0;                      // 72

 protected:
  ~I_Build2() = default;
};

// Slots 73 to 91: mostly the build's own steps, reached through the table
// so that the derived build can extend them.
class I_Build3 : public I_Build2 {
 public:
  virtual int32_t TakeRebuildFlag(int32_t clear) = 0;                             // 73
  // 74: destroys the object; frees it when bit 0 of flags is set.
  virtual I_Build3* DeletingDestructor(uint32_t flags) = 0;
  // 75: removes the generated files of the folder; 1, or -1 when the host
  // failed a deletion.
  virtual int32_t CleanFolderOutputs(int32_t mode, I_BuildFolder* folder) = 0;
  virtual void GetTargetTypes(I_CUStringList* list, I_BuildProjectFile* projectFile) = 0;  // 76
  virtual I_BuildOptions* GetOptions() = 0;                                       // 77: may be null
  // 78: fills result (emptied first) and returns it.
  virtual C_CUString& GetInternalOutputName(C_CUString& result, I_BuildFolder* folder) = 0;
  virtual I_BuildToolResolver* GetMaskOptionProvider() = 0;                       // 79
  virtual int32_t OnAssembleDone(AsmParamBlock* block) = 0;                       // 80
  virtual int32_t AssembleFile(I_BuildFolder* folder, AsmParamBlock* block,
                               const C_CUString& source, const C_CUString& output,
                               int32_t announce) = 0;                             // 81
  virtual void FillAsmParams(AsmParamBlock* block, const C_CUString& source,
                             const C_CUString& output, int32_t errorBudget,
                             int32_t warningBudget) = 0;                          // 82
  virtual void FillLinkParams(LinkParamBlock* block, I_CUStringList* extraFolders,
                              I_CUStringList* objectFiles, I_CUStringList* leadingObjects,
                              const C_CUString& outputFile,
                              const C_CUString& defaultObjectExt) = 0;            // 83
  // 84: 0 when the folder is not built for the chip; 1 when out received
  // files to assemble; 2 when there are none.
  virtual int32_t IsFolderUpToDate(int32_t all, I_BuildFolder* folder, I_CUStringList* out) = 0;
  virtual int32_t CheckDependencies(int32_t force, I_BuildFolder* folder, I_CUStringList* out,
                                    const char* targetPath,
                                    I_CUStringList* libraries) = 0;               // 85
  virtual int32_t ReservedG() = 0;                                                // 86
  virtual int32_t GetOutputName(I_BuildFolder* folder, C_CUString& out,
                                const char* sourcePath) = 0;                      // 87
  virtual void CollectFolderFiles(I_BuildFolder* folder, I_CUStringList* list) = 0;  // 88
  virtual const char* GetFolderDisplayName(I_BuildFolder* folder) = 0;            // 89
  virtual int32_t ReservedH(char* textA, char* textB, char* textC, char* textD) = 0;  // 90: 0
  // 91: fills the tool block; 1, or 0 (with an error line) when a path is
  // longer than the block allows.
  virtual int32_t FillToolParams(ToolParamBlock* block, const char* pathA, const char* pathB,
                                 int32_t unusedA, uint32_t valueA, uint32_t valueB,
                                 int32_t unusedB) = 0;

 protected:
  ~I_Build3() = default;
};

// The library's only export: makes one build object for the host's
// environment. Always answers 1; *out receives the object, or null when
// the environment or out is null or the allocation failed, so the host
// tests *out, not the result.
using CreateBuildInstanceFn = int32_t (*)(I_BuildEnv* environment, I_Build** out);
constexpr const char* kCreateBuildInstanceName = "CreateBuildInstance";

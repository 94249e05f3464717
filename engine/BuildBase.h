// The build base: the common bodies of the host interface that every build
// object of the family shares. It binds the build to the host's objects,
// assembles one source file through the family's assembler library (filling
// the RunAsm parameter block), counts the warning and error lines that the
// host hands back against the project's budgets, and passes a stop request
// on to the tool that runs.
//
// C_BuildBase owns the one 92-slot table (I_Build3 < I_Build2 < I_Build).
// Slots whose body belongs to the derived build object stay pure here.
//
// Texts longer than a block's field are refused, never cut: the file that
// needed them fails with an error line naming the text and the limit, so a
// library never works on another path than the one asked for.
#pragma once
#include "engine/ChipCfgMgr.h"
#include "engine/ChipSpecInclude.h"
#include "engine/MaskOption.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/host/BuildInterface.h"
#include "interfaces/tools/ToolParamBlock.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class C_BuildBase : public I_Build3 {
 public:
  // Keeps the environment (borrowed); clears every counter and flag.
  explicit C_BuildBase(I_BuildEnv* environment);
  C_BuildBase(const C_BuildBase&) = delete;
  C_BuildBase& operator=(const C_BuildBase&) = delete;

  // ---- Slots with a body of the base ---------------------------------
  void Release() override;                                                      // 0
  void Attach(I_BuildHost* host, I_BuildProjectFile* projectFile) override;      // 1
  int32_t OpenProject(I_BuildSettingsStore* store) override;                    // 3
  int32_t SaveProject(I_BuildSettingsStore* store) override;                    // 4
  int32_t CompileFile(const char* folderName, const char* sourcePath) override;  // 5
  int32_t ReservedA() override { return 0; }                                    // 7
  void Stop() override;                                                         // 9
  int32_t GetNameListText(char* buffer, int32_t bufferSize) override;           // 10
  int32_t ReservedB() override { return 1; }                                    // 13
  char* GetObjectFileName(char* buffer) override;                               // 17
  uint32_t GetStateValue() override { return m_stateFlags; }                    // 18
  int32_t GetTargetKind(int32_t ignored) override;                              // 19
  void FillCodeItems(I_BuildCodeItemList* items, uint32_t mask) override;       // 20
  uint32_t GetCodeItemMask(I_BuildCodeItemList* items) override;                // 21
  int32_t NeedSetMask(const char* chipName) override;                           // 22
  int32_t NeedSetMaskForProject() override;                                     // 23
  int32_t ShowMaskOption(const char* chipName) override;                        // 24
  int32_t ApplyMaskOption(int32_t apply) override;                              // 25
  int32_t ReservedC() override { return 1; }                                    // 26
  void AddFile(const char* path, int32_t folderKind, int32_t hostValueA,
               int32_t hostValueB) override;                                    // 27
  void OnFileChanged(const char* path, int32_t folderKind, int32_t subProjectIndex,
                     int32_t unused) override;                                  // 28
  // 29: every folder's generated files (slot 75), then the linked output's
  // files; 1, or -1 when a deletion failed (every one is still asked for).
  int32_t Clean(int32_t mode) override;
  int32_t CountMessage(const tagOutputLine* line) override;                     // 30
  int32_t GetTargetTypesText(char* buffer, int32_t bufferSize,
                             I_BuildProjectFile* projectFile) override;         // 31
  int32_t ForwardFolderMessage(I_BuildFolder* folder, const char* sourcePath,
                               const char* kindText, char* out) override;       // 36
  int32_t CollectResources() override;                                          // 38
  int32_t QueryInterface(int32_t id, void** out) override;                      // 39
  void GetChipCfgMgr(I_ChipCfgMgr** out) override;                              // 58
  int32_t QueryK720HChip(int32_t valueA, int32_t valueB, int32_t valueC,
                         int32_t valueD) override;                              // 59
  int32_t OnToolMessage(int32_t code, char* buffer, const char* line) override;  // 60
  uint32_t GetResultValue() override { return m_resultValue; }                  // 61
  void CloseServices() override {}                                              // 62
  void ForwardToServices(int32_t) override {}                                   // 63
  void ReservedE() override {}                                                  // 64
  uint32_t TakeChangeFlag(int32_t clear) override;                              // 65
  void SetModeValue(uint32_t value) override { m_modeValue = value; }           // 66
  void ReservedF() override {}                                                  // 69
  uint32_t TakeNotifyFlag(int32_t clear) override;                              // 71
  I_Build3* DeletingDestructor(uint32_t flags) override;                        // 74
  // 75: the generated files of the folder's sources and of the items they
  // name, then the folder's linked outputs; 1, or -1 when a deletion failed.
  // A folder's own source is never among them.
  int32_t CleanFolderOutputs(int32_t mode, I_BuildFolder* folder) override;
  void GetTargetTypes(I_CUStringList* list, I_BuildProjectFile* projectFile) override;  // 76
  I_BuildToolResolver* GetMaskOptionProvider() override;                        // 79
  int32_t OnAssembleDone(AsmParamBlock*) override { return 1; }                 // 80
  int32_t AssembleFile(I_BuildFolder* folder, AsmParamBlock* block, const C_CUString& source,
                       const C_CUString& output, int32_t announce) override;    // 81
  void FillAsmParams(AsmParamBlock* block, const C_CUString& source, const C_CUString& output,
                     int32_t errorBudget, int32_t warningBudget) override;      // 82
  // 84: 0 when the folder is not built for the chip; 1 when `out` received
  // the sources to assemble (out of date, or all with `all` set); 2 when
  // there are none.
  int32_t IsFolderUpToDate(int32_t all, I_BuildFolder* folder, I_CUStringList* out) override;
  // 85: the objects of the folder's sources join `out` (each once); 1 when
  // there is one and `force` is set, or one of them or of the named
  // libraries (looked up in the project's library folders) is newer than
  // the target or the target is missing; else 0.
  int32_t CheckDependencies(int32_t force, I_BuildFolder* folder, I_CUStringList* out,
                            const char* targetPath, I_CUStringList* libraries) override;
  // 83: the common part of the link block (window, chip, object files and
  // their count, the output name, the search folders, the budgets). The
  // three texts are new[] texts that the block's owner frees.
  void FillLinkParams(LinkParamBlock* block, I_CUStringList* extraFolders,
                      I_CUStringList* objectFiles, I_CUStringList* leadingObjects,
                      const C_CUString& outputFile, const C_CUString& defaultObjectExt) override;
  int32_t ReservedG() override { return 2; }                                    // 86
  int32_t GetOutputName(I_BuildFolder* folder, C_CUString& out,
                        const char* sourcePath) override;                       // 87
  void CollectFolderFiles(I_BuildFolder* folder, I_CUStringList* list) override;  // 88
  const char* GetFolderDisplayName(I_BuildFolder* folder) override;             // 89
  int32_t ReservedH(char*, char*, char*, char*) override { return 0; }          // 90
  int32_t FillToolParams(ToolParamBlock* block, const char* pathA, const char* pathB,
                         int32_t unusedA, uint32_t valueA, uint32_t valueB,
                         int32_t unusedB) override;                             // 91

  // ---- Operations of the base used by the derived build --------------

  // Assembles every file of the list for the folder; after each good file
  // (outside a resource-information run) adds `bits` to the state flags.
  // 1 at the end (or for an empty list), 0 when the chip is not supported
  // or the limit or cancel flag stops the list.
  int32_t AssembleFileList(I_BuildFolder* folder, I_CUStringList* files, uint32_t bits);
  // The sources of `files` whose extension is in `extensions`, that exist,
  // and that are out of date (every one with `all` set), into `out`: with
  // addKind 0 as the path without extension, 1 as the path, else as the
  // output path. Missing sources are reported with the message kind
  // `missingKind`; with checkOutputTime an output stamped in the future is
  // deleted first. 1 when `out` has entries, else 0.
  int32_t CollectStaleFiles(int32_t all, I_BuildFolder* folder, I_CUStringList* files,
                            I_CUStringList* extensions, I_CUStringList* out, int32_t addKind,
                            int32_t missingKind, int32_t checkOutputTime);
  // 0 with message 10008 (of `kind`) when the file does not exist; else 1,
  // after asking whether a file stamped in the future may be touched (or
  // touching it silently once "Yes To All" was answered). `current`, when
  // given, tells whether the file was there with a time not ahead of the
  // clock, so that nothing was asked or touched.
  int32_t CheckSourceFileTime(const char* path, int kind, bool* current = nullptr);
  // True when the file's last-write time lies more than 5 seconds ahead of
  // the clock; false when it cannot be read.
  static bool IsFileTimeInFuture(const char* path);
  // Sets the file's last-write time to now; failures are ignored.
  static void TouchFileTime(const char* path);
  // Appends to `out` (each once) the names of the resources that the
  // source's statistics list, then those of each of its include files.
  void CollectItemNames(const char* source, I_CUStringList* out);
  // True when the two paths name one file on disk (same device and inode);
  // false when either does not exist.
  static bool IsSameFile(const char* pathA, const char* pathB);

  // The folders of a link, each appended to the list: the tool library
  // folders of the paths object (its slot 1), the project's library folders
  // (its slot 24); and a folder's output extensions (its slot 17).
  void AddToolLibraryFolders(C_CUStringList& list) const;
  void AddProjectLibraryFolders(C_CUStringList& list) const;
  static void GetFolderOutputExtensions(I_BuildFolder* folder, C_CUStringList& list);
  // The search folders of a link in their order: the project folder, the
  // extra folders, the tool library folders.
  void GatherLinkFolders(I_CUStringList* extraFolders, C_CUStringList& list) const;

  // Writes the chip definition include of the project's chip into the
  // project folder (C_ChipSpecInclude) and appends its "key=value" lines to
  // `out` (may be null). 1, or 0 with an error line; the old include stays.
  int32_t WriteChipSpecInclude(I_CUStringList* out);
  // The chip configuration's defines: the chip definition include's
  // "key=value" lines appended to the define list, the include itself
  // left to the system-source step. 1, or 0 with an error line when the
  // configuration cannot be read.
  int32_t AddChipConfigDefines(I_CUStringList* defines);

  // Runs the tool library's "AddHeadTail" on the target; 1 when it
  // answered non-zero.
  int32_t RunAddHeadTail(I_BuildToolResolver* resolver, const char* target);

  // Longest texts of the blocks (characters, without the NUL).
  static constexpr size_t kAsmChipMax = 18;        // RunAsm block
  static constexpr size_t kAsmPathMax = 254;
  static constexpr size_t kHeadTailChipMax = 19;   // AddHeadTail block
  static constexpr size_t kHeadTailPathMax = 255;
  static constexpr size_t kToolPathTextMax = 259;  // tool block

  // The one check before each RunAsm fill: 1 when the chip name, the
  // project path, the source and the output fit the block; otherwise an
  // error line for the first text that does not, and 0.
  int32_t CheckAsmTexts(const char* source, const char* output);

  // Read access for the derived build and for tests.
  platform::HWND GetOwnerWindow() const { return m_hwndOwner; }
  I_BuildEnv* GetEnvironment() const { return m_env; }
  I_BuildProject* GetProject() const { return m_project; }
  const char* GetProjectPath() const { return m_projectPath.GetText(); }
  int32_t GetErrorCount() const { return m_errorCount; }
  int32_t GetWarningCount() const { return m_warningCount; }
  int32_t IsCancelled() const { return m_cancel != 0; }
  int32_t IsLimitReached() const { return m_limitReached != 0; }
  platform::HMODULE GetRunningLibrary() const { return m_runningLibrary; }
  C_MaskOption& GetMaskOption() { return m_maskOption; }
  C_CUStringList& GetNameList() { return m_nameList; }

 protected:
  // Destroys the members; the derived destructor runs first. Reached only
  // through DeletingDestructor.
  virtual ~C_BuildBase();

  // Attach, step by step, so that the derived Attach can vary one step.
  void TakeHostObjects(I_BuildHost* host, I_BuildProjectFile* projectFile);
  // Gives the mask option its provider and initialises it for the chip text.
  void BindMaskOption(const char* chipText);
  // Takes the current options (slot 77) and hands them the project name.
  void BindOptions();

  // The project's values; neutral answers before Attach.
  const char* ProjectChipName() const;
  int32_t MaxErrors() const;
  int32_t MaxWarnings() const;
  int32_t ProjectModeCode() const;

  // Output lines to the owner window.
  void SendLine(int kind, const char* text) const;
  void SendLineF(int kind, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  // A line about a file: the path goes in the line's file field, so that a
  // long path never cuts off the text.
  void SendFileLine(int kind, const char* file, const char* text) const;
  void SendEmptyLine() const;

  // Multi-strings through the size-then-fill protocol, into a list.
  void GetSystemIncludeFolders(C_CUStringList& list) const;
  void GetProjectIncludeFolders(C_CUStringList& list) const;
  static void ReadFolderExtensions(I_BuildFolder* folder, C_CUStringList& list);

  // The three places where a build object adds its own work to the common
  // assembling of one file (AssembleFile): before the library runs (the
  // base forgets the statistics kept for the output path), handing the
  // library's two result lists to the environment before it is released,
  // and after OnAssembleDone answered `done`.
  virtual void BeforeAsmRun(AsmParamBlock* block, const C_CUString& output);
  virtual void HandAsmResults(AsmParamBlock* block);
  virtual void AfterAsmRun(AsmParamBlock*, int32_t /*done*/) {}
  // Called by CompileFile once the file has run, before its closing lines:
  // a build object's own count line for the file goes here, so that the
  // compile's summary stays the last line.
  virtual void BeforeCompileSummary(const char* /*sourcePath*/) {}

  // The non-empty texts of the list joined with ',' into a new[] text that
  // the caller frees; null when none is left. An empty item is left out
  // because a reader of the text stops at the first empty field.
  static char* JoinNonEmptyItems(I_CUStringList* list);
  // The list as a new[] multi-string that the caller frees; null when the
  // list is empty.
  static char* NewMultiString(I_CUStringList* list);
  // Checks the times of a source's include files (or of its data files,
  // leaving out the silences that the build generates itself). A data file
  // (a sound the source plays, which the build never writes) found there
  // and not ahead of the clock is not checked again in the same build:
  // every check of the build walks every source, and many sources play
  // the same sounds. A missing file is reported with missingKind.
  void CheckDependencyTimes(const char* source, bool dataDependencies, int missingKind);
  // The error line of a library whose entry answered 0 without a line.
  void ReportSilentFailure(const char* fileName) const;

  // Releases the running library and forgets it when the release worked.
  void FreeRunningLibrary();
  // The folder of the environment whose name (slot 3) equals the name.
  I_BuildFolder* FindFolderByName(const char* name) const;
  // The error line of a source for which the host gave no output path.
  void ReportNoOutputPath(const char* source) const;
  // 1 when none of the paths names the project file or a source of the
  // project (a file of any folder, sub-folders included), paths compared as
  // the file system finds them and without regard to case; otherwise an
  // error line naming the path and that file, and 0.
  int32_t CheckOutputsSpareProjectFiles(const C_CUStringList& outputs) const;
  // A project file's path as the file system finds it, resolved on the
  // first question of a build and then answered from memory: the check
  // above runs for every assembled source over every file of the project.
  // The memory is forgotten when a build or a compile starts.
  const std::string& ResolvedProjectFile(const char* path) const;
  // Whether the folder's files (as CollectFolderFiles gives them) list the
  // path, without regard to case. While a C_FolderFilesKept lives, each
  // folder's files are read and indexed once: the assembly of a folder asks
  // it for every source, of a folder of thousands.
  bool FolderListsFile(I_BuildFolder* folder, const char* path);
  class C_FolderFilesKept {
   public:
    explicit C_FolderFilesKept(C_BuildBase& build) : m_build(build) { ++m_build.m_folderFilesKept; }
    ~C_FolderFilesKept() {
      if (--m_build.m_folderFilesKept == 0) m_build.m_folderFileIndexes.clear();
    }
    C_FolderFilesKept(const C_FolderFilesKept&) = delete;
    C_FolderFilesKept& operator=(const C_FolderFilesKept&) = delete;

   private:
    C_BuildBase& m_build;
  };
  void ForgetResolvedFiles() {
    m_resolvedFiles.clear();
    m_resolvedFolders.clear();
    m_currentDataFiles.clear();
    m_currentDataLists.clear();
    m_currentDataSources.clear();
  }
  // Hands a translation's include and used-file lists to the host; the
  // source's used files are looked at again at their next check.
  void HandDependencyLists(const char* source, const char* includes, const char* used);
  // The path as the file system finds it (as ResolvedProjectFile resolves
  // it), its folder resolved once a build: a file there as named that is no
  // symbolic link lies in its folder's resolved path under its own name.
  // False, with nothing resolved, for any other path (a link, a name in
  // another case, a "." or ".." step, a missing file, a bare name).
  bool ResolvedInFolder(const char* path, std::string* resolved) const;
  // The message kind of the sources that a clean finds missing.
  static constexpr int kCleanMessageKind = 6;
  // Has the host remove the outputs of each base with each extension
  // (through its list operation with asList, else for the one base), except
  // an output that is one of `sources` on disk: a base with such an output
  // gets a call of its own without that extension. 1, or -1 when the host
  // failed a deletion.
  int32_t RemoveOutputsSparingSources(I_BuildFolder* folder, I_CUStringList* bases,
                                      C_CUStringList& extensions, int32_t mode,
                                      I_CUStringList* sources, bool asList);
  // Checks one text against a limit; an error line and 0 when too long.
  int32_t CheckLength(const char* what, const char* text, size_t limit) const;

  // Host objects (borrowed; null until Attach, the environment from the
  // start).
  platform::HWND m_hwndOwner = nullptr;
  I_BuildHost* m_host = nullptr;
  I_BuildPaths* m_paths = nullptr;
  I_BuildProject* m_project = nullptr;
  I_BuildState* m_buildState = nullptr;
  I_BuildEnv* m_env = nullptr;
  I_ModuleStatInfoMgr* m_projectData = nullptr;
  C_CUString m_projectPath;

  uint32_t m_stateFlags = 0;      // the target bits of the assembled folders
  uint32_t m_cancel = 0;          // set by Stop
  uint32_t m_limitReached = 0;    // set when a budget is used up
  uint32_t m_futureTimeQuestion = 1;
  uint32_t m_buildRunning = 1;
  int32_t m_warningCount = 0;
  int32_t m_errorCount = 0;
  platform::HMODULE m_runningLibrary = nullptr;  // the tool that Stop reaches
  C_CUStringList m_nameList;
  I_BuildOptions* m_options = nullptr;           // the current options (borrowed view)
  C_MaskOption m_maskOption;
  C_ChipCfgMgr m_chipCfg;
  C_ChipSpecInclude m_chipSpec;
  uint32_t m_resultValue = 0;
  uint32_t m_changeFlag = 0;
  uint32_t m_modeValue = 0;
  uint32_t m_notifyFlag = 0;
  uint32_t m_resourceInfoOnly = 0;  // set only while CollectResources runs
  // The buffer that CheckDependencyTimes reads a source's lists into, kept
  // so that a check of thousands of sources does not allocate one each time.
  std::vector<char> m_dependencyText;
  // Project files' texts -> their resolved paths (ResolvedProjectFile).
  struct S_TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  mutable std::unordered_map<std::string, std::string, S_TextHash, std::equal_to<>> m_resolvedFiles;
  // Folders' texts -> their real paths, "" when one cannot be resolved
  // (ResolvedInFolder); forgotten with the files'.
  mutable std::unordered_map<std::string, std::string, S_TextHash, std::equal_to<>> m_resolvedFolders;
  // The data files that CheckDependencyTimes found current in this build;
  // forgotten with the resolved files.
  std::unordered_set<std::string, S_TextHash, std::equal_to<>> m_currentDataFiles;
  // The used-file lists (their whole text) whose files that check found all
  // current, so that the sources handing one list have it walked once: the
  // same as a walk that finds each file among the current ones.
  std::unordered_set<std::string, S_TextHash, std::equal_to<>> m_currentDataLists;
  // The sources whose used files that check found all current: a build
  // checks each source's list several times (whether it is up to date,
  // which sources to assemble, whether to link), and a source plays a
  // whole equation of sounds. Forgotten with the resolved files, and for a
  // source whenever its lists are handed to the host anew.
  std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual> m_currentDataSources;
  // The folders' indexed files while a C_FolderFilesKept lives.
  int m_folderFilesKept = 0;
  std::unordered_map<I_BuildFolder*, std::unique_ptr<C_CUStringListIndex>> m_folderFileIndexes;

  // The two path buffers of the tool block (kept by the build object, so
  // that the block's pointers stay valid until the next fill).
  char m_toolPathA[kToolPathBufferSize] = {};
  char m_toolPathB[kToolPathBufferSize] = {};
};

// The environment of a VaCmd project: the argument of CreateBuildInstance.
// It holds the seven folders, the project's output-file list, the tool
// information (the pack library) and the results that the assembler library
// handed back for each source. The internal source folder names the chip's
// linker library too.
#pragma once
#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "host/VaDependencyRecord.h"
#include "host/VaFolder.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/host/HostObjects.h"

#include <map>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Maps a chip to the mask-option library beside VaCmd, "MaskOption.dll"
// (the platform loads "MaskOption.so"), for the chips that the library's
// "MaskOption.cfg" lists (by the chip name before a "-").
class C_VaMaskOptionProvider final : public I_BuildToolResolver {
 public:
  explicit C_VaMaskOptionProvider(const std::string& toolFolder);
  const char* GetLibraryPath(const char* chipName) override;  // 1
  int32_t IsChipSupported(const char* chipName) override { return IsListed(chipName) ? 1 : 0; }
  bool IsListed(const char* chipName) const;

 private:
  std::string m_config;
  std::string m_library;
};

class C_VaEnvironment final : public I_BuildEnv {
 public:
  // Paths by their text, looked up by a view of a text without a copy.
  // (Not noexcept, so that the table keeps each entry's hash, as
  // platform::NoCaseHash explains.)
  struct S_PathTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  using PathMap = std::unordered_map<std::string, VaSharedPath, S_PathTextHash, std::equal_to<>>;
  // A name of a listed folder; `alike` when the folder held it in more
  // than one case (`name` is then the first of them in byte order).
  struct S_ListedName {
    std::string name;
    bool alike = false;
  };
  // A folder of dependency paths: the name the disk gives it, how many of
  // its names were looked up, and once that passed a few, its listing, by
  // name without regard to case.
  struct S_KnownFolder {
    std::string resolved;
    int lookUps = 0;
    std::unordered_map<std::string, S_ListedName, platform::NoCaseHash, platform::NoCaseEqual> names;
  };
  using FolderMap = std::unordered_map<std::string, S_KnownFolder>;

  // Reads the folders of the project file; the tools are looked up in
  // VaCmd's own folder (toolFolder, ending in a separator).
  C_VaEnvironment(C_CUIniFile& projectFile, const std::string& projectFolder,
                  const std::string& toolFolder);

  C_VaFolder* FolderOfKind(int32_t kind) const;
  // The dependency record of an earlier process: 1 when it was read or
  // there is none yet; 0 when it is malformed (it is then ignored, so that
  // every source counts as out of date).
  int32_t LoadDependencyRecord(const std::string& path, S_VaBuildMarks& marks);
  // Writes the record with the marks (a temporary file, then renamed) when
  // an assembly or the marks changed it since it was read; 1 on success or
  // when unchanged.
  int32_t SaveDependencyRecord(const std::string& path, const S_VaBuildMarks& marks,
                               bool marksChanged);
  // The project file (an input of every build: it holds the settings and
  // the file lists) and the intermediate folder, whose files the record
  // keeps as the last build left them; the record itself, which lies
  // there, is not one of them.
  void SetProjectFiles(const std::string& projectPath, const std::string& intermediateFolder,
                       const std::string& recordPath);
  // The files a build reads: the project file, every file of the folders
  // (and their sub-projects) and the sources, includes and used files of
  // the record, each once (without regard to case), in that order.
  std::vector<std::string> CollectInputFiles() const;
  // Lists with the platform, for the build about to run, every input whose
  // identity differs from the one the record kept for it: each is taken
  // for changed now, whatever its time says. An input the record kept
  // nothing for is judged by its time.
  void MarkChangedInputs();
  // After a good build (or a check that found nothing to do): the record
  // keeps the identity of every input as it is now. Ends the marks of
  // MarkChangedInputs. `afterBuild`: the whole-build inputs are looked for
  // again (a check that found nothing to do keeps those of the record,
  // which MarkChangedInputs found unchanged).
  void KeepInputIdentities(bool afterBuild = true);
  // The first input that MarkChangedInputs found changed or gone that no
  // check of a source covers: a whole-build input that differs from what
  // the record kept (or is gone), or a recorded input other than an
  // include or a used file that is gone. The next build must build
  // everything, as a fresh copy would. Empty when there is none.
  const std::string& WholeBuildChange() const { return m_wholeBuildChange; }
  // The files every build reads besides the project's own sources and
  // their dependencies: the firmware library's user configuration, chip
  // configuration and RAM plan in the project folder (and the pre-code
  // converter's test code beside the packed image), and every file and folder of
  // the tool folder (configuration files, library files, templates, the
  // tools; a folder's identity changes when a file is added to it, such as
  // a system include). Each is looked for on the disk (the tool folder is
  // walked).
  std::vector<std::string> CollectWholeBuildInputs() const;
  // Ends the marks of MarkChangedInputs and keeps the record's identities:
  // a build that failed made not every product of what changed.
  void ForgetChangedInputs();
  // True when the record kept identities for the file and they differ from
  // the file's now (or it is gone).
  bool InputChanged(const std::string& path) const;
  // After VaCmd itself wrote the project file: the record keeps its new
  // identity, where it kept one, so that the write is not taken for a
  // change by another hand.
  void KeepProjectFileIdentity();
  // True when a record was read that was kept for another project path:
  // the project was moved or copied since, and its outputs may name the
  // old place. (A record of an earlier form does not say; it is taken for
  // this place's.)
  bool KeptForAnotherProject() const;
  // Finds the outputs that are there but not as the last build left them
  // (damaged, edited or put back by someone else than the build) and
  // returns the first of them; empty when there is none.
  std::string FindChangedOutputs();
  // After a command that may have written outputs: the record keeps the
  // identity of every file of the intermediate folder as it is now, and
  // after a good build (or when no record was read) the project's path. After a failed one an output
  // that FindChangedOutputs found keeps its old identity, so that it
  // still counts as changed: that build may not have made it again.
  void KeepOutputIdentities(bool good);
  // Whether the record keeps the identities of any outputs.
  bool KnowsOutputs() const { return !m_kept.outputs.empty(); }
  // The folders that a translation looks for an include in, in order
  // (after the including source's own folder): the project's folder, its
  // include folders, its search folders and the tools' include folders.
  void SetIncludeSearchFolders(std::vector<std::string> folders) {
    m_includeSearchFolders = std::move(folders);
  }
  // While a hub is set, slot 11 also counts a source as out of date when
  // the record says that the hub held statistics for it (or one of its
  // includes) and this hub holds none: that hub is a fresh process's,
  // which never saw the source translated. VaCmd sets it around Build
  // only, so that the up-to-date check still answers for the files alone.
  // It also starts and ends the build's memory of the dependency paths
  // already met (below).
  void SetHubCheck(I_ModuleStatInfoMgr* hub) {
    m_hubCheck = hub;
    m_knownPaths.clear();
    m_knownFolders.clear();
    m_knownLists.clear();
  }
  // Notes for each recorded source which of its files (the source, its
  // includes) the hub holds statistics for. `exact` (after a good build,
  // which translated every source whose statistics were missing): the
  // notes become what the hub holds; otherwise the hub's files are added
  // and no note is dropped.
  void NoteHubStatistics(I_ModuleStatInfoMgr& hub, bool exact);
  // The include files that the record names for any source, each once
  // (without regard to case), in the record's order.
  std::vector<std::string> GetRecordedIncludes() const;
  // The folder that holds the file, or null; with `listed`, the folder's
  // own text of the file.
  C_VaFolder* FindFolderOfFile(const std::string& path, std::string* listed = nullptr) const;

  I_BuildFolder* FirstFolder() override;                                     // 0
  I_BuildFolder* NextFolder() override;                                      // 1
  I_BuildFolder* GetFolder(int32_t kind) override { return FolderOfKind(kind); }  // 2
  int32_t GetFolderCount() override { return kFolderKindCount; }             // 3
  I_CUStringList* GetOutputFiles() override { return &m_outputFiles; }       // 4
  int32_t HasToolInfo() override { return 1; }                               // 6
  I_BuildToolResolver* GetToolResolver() override { return &m_packResolver; }  // 7
  // 8: the mask-option provider when "MaskOption.cfg" beside VaCmd lists
  // the project's chip; null otherwise (the build then keeps no mask
  // option for the project).
  I_BuildToolResolver* GetMaskOptionProvider() override {
    return m_maskProvider.IsListed(m_chipName.c_str()) ? &m_maskProvider : nullptr;
  }
  int32_t GetOutputExtensions(char* buffer, int32_t bufferSize) override;    // 9
  int32_t IsOutputOutOfDate(const char* source, const char* output) override;  // 11
  void TakeAsmResults(const char* source, const char* includeList,
                      const char* usedFiles) override;                       // 12
  int32_t GetIncludedFiles(const char* source, char* buffer, int32_t bufferSize) override;  // 13
  int32_t GetDataDependencies(const char* source, char* buffer,
                              int32_t bufferSize) override;                  // 14
  int32_t IsListed(const char* name, int32_t flag) override;                 // 18
  int32_t WithdrawFile(const char* name, int32_t valueA, int32_t valueB) override;  // 19
  int32_t AddFile(const char* name, int32_t valueA, int32_t valueB) override;       // 20

 private:
  int32_t IndexOfOutput(const char* name) const;
  // Whether the path is one of CollectWholeBuildInputs's kind, with the
  // project's configuration files as ProjectConfigurationFiles gives them.
  bool IsWholeBuildInput(const std::string& path, const std::vector<std::string>& configuration) const;
  // The configuration files of the project that every build reads, there
  // or not.
  std::vector<std::string> ProjectConfigurationFiles() const;
  // Notes in the source's entry where each of its includes was looked for
  // in vain before it was found.
  void NoteProbedFiles(S_VaSourceDependencies& results) const;

  C_VaToolResolver m_assemblerResolver;
  C_VaToolResolver m_linkerResolver;
  C_VaToolResolver m_packResolver;
  C_VaMaskOptionProvider m_maskProvider;
  std::string m_toolFolder;  // ends in a separator
  bool m_usesPrecode = false;  // the chip's image goes through the pre-code converter
  std::string m_wholeBuildChange;
  std::string m_chipName;
  std::unique_ptr<C_VaFolder> m_folders[kFolderKindCount];
  int32_t m_walk = 0;
  C_CUStringList m_outputFiles;
  VaDependencyMap m_asmResults;                     // by source path, without regard to case
  S_VaKeptFiles m_kept;
  bool m_recordRead = false;  // a record was there and was read
  std::string m_projectPath;
  std::string m_intermediateFolder;
  std::string m_recordPath;
  // The outputs that FindChangedOutputs found, with their recorded
  // identities.
  VaInputIdentities m_changedOutputs;
  std::vector<std::string> m_includeSearchFolders;
  bool m_recordChanged = false;
  I_ModuleStatInfoMgr* m_hubCheck = nullptr;
  // The dependency paths of this build that named a file, with the name
  // the disk gives it: the sources of a build share their sounds and
  // includes, and each such path is resolved once instead of once for
  // every source that names it.
  PathMap m_knownPaths;
  // Their folders, likewise: the folder text as given, with the name the
  // disk gives it (and its listing, once many of its names were met).
  FolderMap m_knownFolders;
  // Whole lists of this build whose every path named a file, as the
  // library handed them, with their paths: the sources that play one
  // equation hand the same list of its sounds.
  std::unordered_map<std::string, std::vector<VaSharedPath>> m_knownLists;
};

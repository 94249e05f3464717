// The project object of VaCmd: the values that the build asks of the
// project (chip, variant, mode, limits, locked state, folders) read from the
// project file, section "Project". Folder texts end in a separator; paths
// are absolute and at most kVaMaxPath characters.
#pragma once
#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "interfaces/host/HostObjects.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Longest path that a host object hands to the build (a buffer of 260).
constexpr size_t kVaMaxPath = 259;
// Default message limits when neither the project nor the command line
// gives one.
constexpr int32_t kVaDefaultLimit = 100;

// The project file's folder with a trailing separator; "./" for a bare name.
std::string VaFolderOf(const std::string& path);
// The path with every '\' turned into '/', made absolute against the folder
// (which ends in a separator) unless it already is.
std::string VaResolvePath(const std::string& folder, const std::string& path);
// The text with a trailing '/' added when it has none (empty stays empty).
std::string VaWithSeparator(const std::string& folder);
// The path as the file system finds it: absolute (against the current
// folder), each component in the case found on disk, "." and ".." steps and
// symbolic links resolved. A file that does not exist yet keeps its name
// after its resolved folder.
std::string VaCanonicalPath(const std::string& path);
// The real paths of folders (the text of a folder -> its real path, "" when
// it has none), kept by a caller that resolves many files of a few folders
// while those folders stay as they are: one index of the listed files, the
// outputs of one build.
using VaFolderPaths = std::unordered_map<std::string, std::string>;
// VaCanonicalPath, the path's folder resolved once in `folders`: a file
// there as named that is no symbolic link lies in its folder's real path
// under its own name; any other path is resolved in full.
std::string VaCanonicalPath(const std::string& path, VaFolderPaths& folders);
// True when the two paths name one file: their canonical paths are equal
// without regard to case.
bool VaSamePath(const std::string& a, const std::string& b);
// True when the canonical path (VaCanonicalPath) is the canonical folder or
// lies under it: whole components compare, so "/p/a" is not under "/p/ab",
// and ".." or a link that leads out of the folder has been resolved away.
bool VaIsUnderFolder(const std::string& canonicalPath, const std::string& canonicalFolder);

class C_VaProject final : public I_BuildProject {
 public:
  // Reads the values of section "Project" of the loaded project file.
  // Command-line limits (0: not given) replace the file's. False with the
  // reason when a value is unusable: no chip name, a limit below 1.
  bool Load(C_CUIniFile& projectFile, int32_t maxErrors, int32_t maxWarnings, std::string& error);

  const std::string& GetProjectFolder() const { return m_projectFolder; }
  const std::string& GetProjectPath() const { return m_projectPath; }

  int32_t IsMaskOptionInEffect() override { return m_maskOptionSet; }       // 1
  void SetMaskOptionSet(int32_t isSet) override { m_maskOptionSet = isSet; }  // 2
  const char* GetChipName() override { return m_chipName.c_str(); }          // 9
  const char* GetOutputName() override;                                      // 10
  const char* GetIntermediateFolder() override { return m_intermediateFolder.c_str(); }  // 11
  int32_t GetModeCode() override { return m_modeCode; }                      // 12
  int32_t GetActiveSubProject() override { return m_activeSubProject; }      // 13
  int32_t GetMaxErrors() override { return m_maxErrors; }                    // 14
  int32_t GetMaxWarnings() override { return m_maxWarnings; }                // 15
  void SelectSubProject(int32_t index) override { m_activeSubProject = index; }  // 20
  void AddIncludeFolders(I_CUStringList* list) override;                     // 23
  void AddLibraryFolders(I_CUStringList* list) override;                     // 24
  void AddMoreIncludeFolders(I_CUStringList* list) override;                 // 25
  int32_t GetProjectType() override { return m_projectType; }                // 32
  int32_t GetLockedState(int32_t, int32_t) override { return m_locked; }     // 33
  void SetArchivePath(const char* path) override { m_archivePath = path ? path : ""; }  // 34
  int32_t GetMemoryCheckValues(int32_t, void*, int32_t) override { return 0; }  // 37
  int32_t GetMemoryCheckSwitch(int32_t) override { return m_memoryCheck; }   // 39
  void SetLibraryPresent(int32_t which, int32_t present) override;           // 40
  const char* GetChipVariant() override { return m_chipVariant.c_str(); }    // 42

  const std::string& GetArchivePath() const { return m_archivePath; }
  // The linked output's name as the option pages applied it (slot 10).
  void SetOutputName(const std::string& name) { m_outputName = name; }
  int32_t IsMemoryCheckLibraryPresent() const { return m_memoryCheckLibrary; }

 private:
  std::vector<std::string> ReadFolderList(C_CUIniFile& file, const char* prefix) const;
  static void AppendTo(const std::vector<std::string>& folders, I_CUStringList* list);

  std::string m_projectPath;
  std::string m_projectFolder;
  std::string m_chipName;
  std::string m_chipVariant;
  std::string m_outputName;
  std::string m_intermediateFolder;
  int32_t m_modeCode = 1;
  int32_t m_activeSubProject = 0;
  int32_t m_maxErrors = kVaDefaultLimit;
  int32_t m_maxWarnings = kVaDefaultLimit;
  int32_t m_projectType = 0;
  int32_t m_locked = 0;
  int32_t m_memoryCheck = 0;
  int32_t m_memoryCheckLibrary = 0;
  int32_t m_maskOptionSet = 0;
  std::string m_archivePath;
  std::vector<std::string> m_includeFolders;
  std::vector<std::string> m_libraryFolders;
  std::vector<std::string> m_searchFolders;
};

// The folders of a VaCmd project and their tool resolvers.
//
// A folder is one section of the project file, named after the folder:
// keys "File1", "File2", ... list its files (the first field of each value
// is the path, relative to the project file's folder or absolute),
// "UserSubFolder1", ... name its sub-folders, "ActiveSubFolder" selects
// one, and each sub-folder's files stand in the section "<folder> - <sub>"
// under the same "File" keys. Files added by the build are written back
// when the project is saved.
#pragma once
#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "interfaces/host/HostObjects.h"
#include "platform/Path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// What the translator appends to a source's path for its output.
constexpr const char kVaTranslationSuffix[] = ".APP";

// The section names of the seven folder kinds, by kind.
extern const char* const kVaFolderNames[kFolderKindCount];

// Resolves a chip's tool library of one kind (E_ChipTool) to its path in
// VaCmd's folder, through the chip-information service.
class C_VaToolResolver final : public I_BuildToolResolver {
 public:
  C_VaToolResolver(uint32_t tool, std::string folder) : m_tool(tool), m_folder(std::move(folder)) {}

  // 1: the library's path, or null when the chip names none (or the
  // chip-information service is missing).
  const char* GetLibraryPath(const char* chipName) override;
  int32_t IsChipSupported(const char* chipName) override;  // 2

 private:
  uint32_t m_tool;
  std::string m_folder;  // VaCmd's own folder, with a separator
  std::string m_path;    // the last answer of slot 1
};

class C_VaFolder final : public I_BuildFolder {
 public:
  // Reads the folder's section; files are resolved against the project's
  // folder. The resolvers may be null (a folder with nothing to assemble,
  // a folder that links nothing).
  C_VaFolder(int32_t kind, C_CUIniFile& projectFile, const std::string& projectFolder,
             I_BuildToolResolver* resolver, I_BuildToolResolver* linkerResolver = nullptr);

  int32_t GetKind() const { return m_kind; }
  // True when the build changed the folder's file list since it was read.
  bool IsChanged() const { return m_changed; }
  // True when the folder's own files (not its sub-folders') differ from
  // those the project file listed when it was read.
  bool FileListChanged() const;
  // Writes the file list back into the folder's section; false when the
  // ini file refuses a write.
  bool WriteFileList(C_CUIniFile& projectFile);
  // The folder's own text of the file, or null when the folder does not
  // hold it (paths compared as VaSamePath does: "..", case and links do
  // not matter).
  // The files are resolved once into an index (canonical path -> its
  // place in the lists), made again when a list has changed: a look-up
  // resolves only the path asked for, and not even that when the folder
  // lists nothing or the path is one of the listed texts exactly.
  const char* ListedPathOf(const std::string& path) const;
  // The same for a path already made canonical (VaCanonicalPath), for a
  // caller that asks several folders about one path.
  const char* ListedPathOfCanonical(const std::string& canonical) const;
  bool HoldsFile(const std::string& path) const { return ListedPathOf(path) != nullptr; }

  I_BuildToolResolver* GetToolResolver() override { return m_resolver; }             // 1
  I_BuildToolResolver* GetLinkerResolver() override { return m_linkerResolver; }     // 2
  const char* GetName() override { return m_name.c_str(); }                          // 3
  const char* GetDefaultExtension() override;                                        // 4
  const char* GetObjectExtension() override;                                         // 5
  int32_t GetProgramKindText(char* buffer, int32_t bufferSize) override;             // 8
  int32_t GetLibraryKindText(char* buffer, int32_t bufferSize) override;             // 10
  int32_t IsToBeBuilt() override;                                                    // 12
  int32_t GetGeneratedExtensions(char* buffer, int32_t bufferSize) override;         // 16
  int32_t GetOutputExtensions(char* buffer, int32_t bufferSize) override;            // 17
  void GetFiles(I_CUStringList* list) override;                                      // 18
  int32_t GetFilesText(char* buffer, int32_t bufferSize) override;                   // 19
  int32_t IsEnabledForChip(const char*) override { return m_enabled; }               // 22
  int32_t HasLinkedOutput(const char*) override;                                     // 23
  int32_t HasCurrentEntry() override { return m_files.GetCount() > 0 ? 1 : 0; }       // 27
  int32_t AddFile(const char* path, int32_t position) override;                      // 28
  int32_t RemoveFile(const char* path, int32_t index) override;                      // 29
  // 30: the file at the index; -1 the current entry (the first file).
  const char* GetCurrentEntry(int32_t index, int32_t flag) override;
  int32_t ContainsFile(const char* path) override;                                   // 31
  int32_t GetFileCount() override { return m_files.GetCount(); }                     // 32
  I_CUStringList* GetCommonFiles() override { return nullptr; }                      // 33
  void SetModuleEntry(const char* entry) override { m_moduleEntry = entry ? entry : ""; }  // 34
  void Enable(int32_t enable) override { m_enabled = enable ? 1 : 0; }               // 35
  int32_t HasSubProjects() override { return m_subFolders.empty() ? 0 : 1; }         // 36
  int32_t IsEnabled() override { return m_enabled; }                                 // 37
  int32_t ExcludesCommonFiles() override { return 0; }                               // 38
  void GetSourceExtensions(I_CUStringList* list) override;                           // 41
  int32_t GetSelectedSubFolder() override { return m_selected; }                     // 42
  void SelectSubFolder(int32_t index) override;                                      // 43
  // 44: a sub-folder of a name the folder has already (without regard to
  // case) is refused.
  int32_t AddSubFolder(const char* name) override;
  int32_t RemoveSubFolder(int32_t index) override;                                   // 45
  const char* GetSubFolderName(int32_t index) override;                              // 46
  int32_t GetSubFolderCount() override { return static_cast<int32_t>(m_subFolders.size()); }  // 47
  I_CUStringList* GetSubFolderFiles(int32_t index) override;                         // 51
  // 54: kinds 1 and 2 (a reassembly or a relink mark) force every source:
  // a link takes only objects newer than its output, so a relink
  // reassembles too.
  void GetExtensionsOfKind(int32_t kind, I_CUStringList* list) override {
    if (kind == 1 || kind == 2) GetSourceExtensions(list);
  }
  void SetLocked(int32_t locked) override { m_locked = locked ? 1 : 0; }             // 55
  void SetKeywordPath(const char* path) override { m_keywordPath = path ? path : ""; }  // 58

  int32_t IsLocked() const { return m_locked; }
  // The extension of the folder's linked program (".bin" unless set): an
  // OTP part's program is the chip object image ".obj" that its pre-code
  // converter turns into the ".bin".
  void SetProgramKindText(const std::string& text) { m_programKind = text; }

 private:
  struct SubFolder {
    std::string name;
    C_CUStringList files;
  };
  static void ReadFiles(C_CUIniFile& file, const char* section, const std::string& folder,
                        C_CUStringList& files);

  int32_t m_kind;
  std::string m_name;
  std::string m_projectFolder;
  I_BuildToolResolver* m_resolver;
  I_BuildToolResolver* m_linkerResolver;
  C_CUStringList m_files;
  std::vector<std::string> m_filesAsRead;  // m_files as the project file listed them
  std::vector<std::unique_ptr<SubFolder>> m_subFolders;
  int32_t m_selected = -1;
  int32_t m_enabled = 1;
  int32_t m_locked = 0;
  bool m_changed = false;
  std::string m_moduleEntry;
  std::string m_keywordPath;
  std::string m_programKind = ".bin";

  // The index of ListedPathOf: each listed file's canonical path (any
  // case) -> its list (0 the folder's own, 1 + n sub-folder n) and its
  // place there; the first listing of a path wins, the folder's own list
  // before the sub-folders in order. It is made for the lists as they were
  // (their counts and m_listGeneration, which every change through this
  // folder moves on; a sub-folder's list handed out may change without
  // the folder knowing, which its count shows).
  struct S_Place {
    int32_t list;
    int32_t index;
  };
  void IndexListedPaths() const;
  bool ListedIndexIsCurrent() const;
  const C_CUStringList& ListAt(int32_t list) const {
    return list == 0 ? m_files : m_subFolders[static_cast<size_t>(list - 1)]->files;
  }
  uint64_t m_listGeneration = 0;
  mutable uint64_t m_indexedGeneration = ~uint64_t{0};
  mutable std::vector<int32_t> m_indexedCounts;
  mutable std::unordered_map<std::string, S_Place, platform::NoCaseHash, platform::NoCaseEqual> m_listed;
  // Each listed text exactly as listed -> the place that its canonical path
  // finds in m_listed: one text always resolves to one canonical path, so
  // a path asked in that very text needs no resolving.
  mutable std::unordered_map<std::string, S_Place> m_listedTexts;
  // The place of the path in the index, or null.
  const S_Place* FindListed(const std::string& path) const;
};

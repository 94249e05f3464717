// A small host for the build-object tests: the environment with its seven
// folders, the host with its project, build state and paths objects, and an
// output window that records every line and, like the command-line host,
// hands each line back to the build's message counter at once.
#pragma once
#include "common/CUIniFile.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/host/BuildInterface.h"
#include "interfaces/host/ProgramInfo.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/MessageBox.h"
#include "project/ModuleStatInfoMgr.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace buildtest {

// One recorded output line. The text is a copy, so it stays readable after the sender's record is
// gone.
struct Line {
  int kind;
  std::string text;  // as the command-line host prints it: "file: text" when a file is named
};

// Records each output line; hands it to the build's counter when one is set.
class OutputWindow : public platform::Window {
 public:
  // Sorts one message number into three kinds by its parameters. The program-information check has
  // to come first, because its lParam is also non-null and would otherwise be read as an output
  // line. The same notice with a zero lParam falls through and is kept as a plain notice.
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                               platform::LPARAM lParam) override {
    if (msg != WM_OUTPUT_LINE) return 0;
    if (wParam == kProgramInfoNotice && lParam != 0) {  // read during the call, as the host does
      programInfos.push_back(*reinterpret_cast<const tagProgramInfo*>(lParam));
      return 0;
    }
    if (lParam == 0) {  // a notice, not a line
      notices.push_back(static_cast<int>(wParam));
      return 0;
    }
    const auto* line = reinterpret_cast<const tagOutputLine*>(lParam);
    // A line with the file "a.asm" and the text "bad" is stored as "a.asm: bad"; without a file
    // the text stands alone.
    const std::string file = line->file[0] ? std::string(line->file) + ": " : std::string();
    lines.push_back({line->kind, file + line->text});
    // The line is already in the list when the callback runs, so a callback can look it up there.
    // The counter comes last, so whatever the callback does happens before the line is counted.
    if (onLine) onLine(*line);
    if (counter) counter->CountMessage(line);
    return 0;
  }
  // The texts of the lines of one kind (0: every line), in order.
  std::vector<std::string> Texts(int kind = 0) const {
    std::vector<std::string> out;
    for (const Line& line : lines) {
      if (kind == 0 || line.kind == kind) out.push_back(line.text);
    }
    return out;
  }
  // Compares the whole stored text, including any "file: " prefix, and ignores the kind.
  bool Has(const std::string& text) const {
    for (const Line& line : lines) {
      if (line.text == text) return true;
    }
    return false;
  }

  std::vector<Line> lines;
  std::vector<int> notices;  // wParam of each WM_OUTPUT_LINE without a line
  std::vector<tagProgramInfo> programInfos;  // each program-information record, copied
  // Not owned. The build object set here has to live as long as lines can still arrive, or the
  // pointer must be reset to null, which leaves lines recorded but uncounted.
  I_Build* counter = nullptr;
  // Runs inside the window procedure, so a test can act in the middle of a build, at the moment a
  // given line is printed.
  std::function<void(const tagOutputLine&)> onLine;
};

// Writes a list as a multi-string through the size-then-fill protocol.
inline int32_t WriteMulti(const std::vector<std::string>& texts, char* buffer, int32_t size) {
  // The texts go through a string list so that the multi-string has the layout the common library
  // itself writes.
  C_CUStringList list;
  for (const std::string& text : texts) list.Add(text.c_str());
  // A null buffer or a size of zero or less becomes capacity 0, the asking call of the protocol.
  // Without the check a negative size would turn into a huge size_t.
  const size_t capacity = buffer && size > 0 ? static_cast<size_t>(size) : 0;
  return static_cast<int32_t>(StringListToMultiString(&list, buffer, capacity));
}

// Stands for a tool library's locator: a test sets the path and the support answer, and both are
// given whatever name or chip is asked for.
class Resolver : public I_BuildToolResolver {
 public:
  // An empty path is answered as null, which stands for a library that is not there.
  const char* GetLibraryPath(const char*) override { return path.empty() ? nullptr : path.c_str(); }
  int32_t IsChipSupported(const char*) override { return supported; }

  std::string path;
  int32_t supported = 1;
};

// A project folder kept in memory. Its answers come from the public fields below, which a test
// sets beforehand or reads afterwards; no file on disk is touched.
class Folder : public I_BuildFolder {
 public:
  explicit Folder(const char* folderName) : name(folderName) {}

  I_BuildToolResolver* GetToolResolver() override { return resolver; }
  I_BuildToolResolver* GetLinkerResolver() override { return linkerResolver; }
  const char* GetName() override { return name.c_str(); }
  const char* GetObjectExtension() override { return ".oc"; }
  int32_t GetProgramKindText(char* buffer, int32_t size) override { return Text(".bin", buffer, size); }
  int32_t GetLibraryKindText(char* buffer, int32_t size) override { return Text(".lib", buffer, size); }
  int32_t IsToBeBuilt() override { return toBeBuilt; }
  int32_t GetGeneratedExtensions(char* buffer, int32_t size) override {
    return WriteMulti(generated, buffer, size);
  }
  int32_t GetOutputExtensions(char* buffer, int32_t size) override {
    return WriteMulti(outputExtensions, buffer, size);
  }
  // Appends to the caller's list and does not clear it. GetFilesText gives the same files as a
  // multi-string.
  void GetFiles(I_CUStringList* list) override {
    for (const std::string& file : files) list->Add(file.c_str());
  }
  int32_t GetFilesText(char* buffer, int32_t size) override { return WriteMulti(files, buffer, size); }
  int32_t IsEnabledForChip(const char*) override { return 1; }
  int32_t HasLinkedOutput(const char*) override { return linked; }
  int32_t HasCurrentEntry() override { return hasCurrentEntry; }
  // Adds without looking for duplicates, so a file handed over twice is listed twice and the count
  // shows it.
  int32_t AddFile(const char* path, int32_t) override {
    files.push_back(path);
    return 1;
  }
  const char* GetCurrentEntry(int32_t, int32_t) override {
    return currentEntry.empty() ? nullptr : currentEntry.c_str();
  }
  I_CUStringList* GetCommonFiles() override { return nullptr; }
  // A null entry is recorded as "<null>", which keeps it apart from an empty text and avoids
  // building a string from a null pointer.
  void SetModuleEntry(const char* entry) override { moduleEntries.push_back(entry ? entry : "<null>"); }
  void Enable(int32_t enable) override { enabled = enable; }
  int32_t HasSubProjects() override { return subFolders.empty() ? 0 : 1; }
  int32_t ExcludesCommonFiles() override { return 0; }
  void GetSourceExtensions(I_CUStringList* list) override {
    for (const std::string& ext : sourceExtensions) list->Add(ext.c_str());
  }
  // Without sub-folders the answer is -1 whatever was selected before; otherwise it is the last
  // index handed to SelectSubFolder, which is stored unchecked.
  int32_t GetSelectedSubFolder() override { return subFolders.empty() ? -1 : selected; }
  void SelectSubFolder(int32_t index) override { selected = index; }
  const char* GetSubFolderName(int32_t index) override {
    return ValidSub(index) ? subFolders[static_cast<size_t>(index)].name.c_str() : nullptr;
  }
  int32_t GetSubFolderCount() override { return static_cast<int32_t>(subFolders.size()); }
  I_CUStringList* GetSubFolderFiles(int32_t index) override {
    if (!ValidSub(index)) return nullptr;
    // The returned list lives inside the sub-folder, so the pointer is good only until sub-folders
    // are added or removed, and its contents only until the next call for the same index.
    SubFolder& sub = subFolders[static_cast<size_t>(index)];
    // The list is refilled on each call so that it follows changes to the files; without emptying
    // it first, a second call would list every file twice.
    sub.list.RemoveAll();
    for (const std::string& file : sub.files) sub.list.Add(file.c_str());
    return &sub.list;
  }
  void GetExtensionsOfKind(int32_t, I_CUStringList*) override {}
  void SetLocked(int32_t) override {}
  void SetKeywordPath(const char* path) override { keywordPath = path ? path : "<null>"; }
  const char* GetDefaultExtension() override { return defaultExtension.c_str(); }
  // A negative index means the folder's own files, any other index a sub-folder's. Only the first
  // exact match is erased, and the answer is 0 when the index or the file is unknown. A null path
  // is looked up as an empty text.
  int32_t RemoveFile(const char* path, int32_t index) override {
    std::vector<std::string>* list = &files;
    if (index >= 0) {
      if (!ValidSub(index)) return 0;
      list = &subFolders[static_cast<size_t>(index)].files;
    }
    const auto at = std::find(list->begin(), list->end(), std::string(path ? path : ""));
    if (at == list->end()) return 0;
    list->erase(at);
    return 1;
  }
  int32_t ContainsFile(const char* path) override {
    // The match is exact, including case and folder, and the comparison's truth value becomes the
    // 1 or 0 of the interface.
    return std::find(files.begin(), files.end(), std::string(path ? path : "")) != files.end();
  }
  int32_t GetFileCount() override { return static_cast<int32_t>(files.size()); }
  int32_t IsEnabled() override { return enabled; }
  int32_t AddSubFolder(const char* subName) override {
    for (const SubFolder& sub : subFolders) {
      // Names that differ only in case count as the same, so adding "MAIN" after "Main" is refused
      // with 0.
      if (strcasecmp(sub.name.c_str(), subName) == 0) return 0;
    }
    subFolders.push_back(SubFolder{subName, {}, {}});
    return 1;
  }
  int32_t RemoveSubFolder(int32_t index) override {
    if (!ValidSub(index)) return 0;
    // The sub-folders behind the erased one move down by one, so indices held by a caller shift:
    // after removing 0, the former 1 is 0.
    subFolders.erase(subFolders.begin() + index);
    return 1;
  }

  // Sub-projects (none by default): a name and its files each.
  struct SubFolder {
    std::string name;
    std::vector<std::string> files;
    // Working storage for GetSubFolderFiles, rebuilt from the files on each call; tests fill the
    // files, not this list.
    C_CUStringList list;
  };
  // The sign is checked before the cast, since a negative index would become a very large unsigned
  // number.
  bool ValidSub(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < subFolders.size();
  }

  std::string name;
  std::vector<SubFolder> subFolders;
  int32_t selected = 0;
  I_BuildToolResolver* resolver = nullptr;
  I_BuildToolResolver* linkerResolver = nullptr;
  std::vector<std::string> moduleEntries;
  std::vector<std::string> files;
  std::vector<std::string> generated;
  std::vector<std::string> outputExtensions;
  // One answer for every chip, as the chip name handed to HasLinkedOutput is ignored.
  int32_t linked = 0;
  int32_t enabled = 1;
  std::string currentEntry;  // the folder's current entry (the template folder's template)
  int32_t hasCurrentEntry = 0;  // what slot 27 answers
  int32_t toBeBuilt = 1;        // what slot 12 answers
  std::string keywordPath;     // the last path handed to slot 58
  std::string defaultExtension = ".asm";
  std::vector<std::string> sourceExtensions = {".asm", ".cws"};

 private:
  // Returns the full size with the terminator even if the buffer is absent or too small, so a
  // caller can ask first and fill later. For ".bin" in a 4-byte buffer it writes ".bi" and returns
  // 5.
  static int32_t Text(const char* text, char* buffer, int32_t size) {
    if (buffer && size > 0) {
      strncpy(buffer, text, static_cast<size_t>(size) - 1);
      // strncpy writes no terminator when it has to cut the text, so the last byte is set here.
      buffer[size - 1] = '\0';
    }
    return static_cast<int32_t>(strlen(text) + 1);
  }
};

// The three texts of one TakeAsmResults call, copied, with null stored as an empty text.
struct AsmResults {
  std::string source, includes, used;
};

// The project environment the build object asks for folders, tools and file states. It owns one
// folder per kind, and counts or records the calls that tests check.
class Environment : public I_BuildEnv {
 public:
  Environment() {
    // The order of the names fixes each folder's kind, since a folder's kind is its index:
    // "Templates" is kind 3. A new kind needs its name at the matching place here.
    const char* names[kFolderKindCount] = {"[Internal Asm Folder]", "Resources", "SubProject",
                                           "Templates", "External", "ExtDefinitions", "ExtLocate"};
    for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
      folders.push_back(std::make_unique<Folder>(names[kind]));
    }
  }
  // The tests' own access to a folder. Unlike GetFolder it is not counted as a query, and it does
  // not check the range, so the kind has to be valid.
  Folder& Kind(int32_t kind) { return *folders[static_cast<size_t>(kind)]; }

  // Restarts the walk and returns the first folder. The position is shared by all callers, so a
  // walk started inside another one would move the outer one as well.
  I_BuildFolder* FirstFolder() override {
    walk = 0;
    return NextFolder();
  }
  I_BuildFolder* NextFolder() override {
    // Returns null once the last folder has been given, and keeps doing so until FirstFolder
    // starts over.
    return walk < folders.size() ? folders[walk++].get() : nullptr;
  }
  I_BuildFolder* GetFolder(int32_t kind) override {
    // Counted before the range check, so a query for an unknown kind counts too.
    ++folderQueries;
    return (kind >= 0 && kind < kFolderKindCount) ? folders[static_cast<size_t>(kind)].get() : nullptr;
  }
  int32_t GetFolderCount() override { return kFolderKindCount; }
  I_CUStringList* GetOutputFiles() override { return giveOutputFiles ? &outputFiles : nullptr; }
  // Follows the resolver pointer, so the flag and the resolver given by GetToolResolver cannot
  // disagree.
  int32_t HasToolInfo() override { return toolResolver ? 1 : 0; }
  I_BuildToolResolver* GetToolResolver() override { return toolResolver; }
  I_BuildToolResolver* GetMaskOptionProvider() override { return maskProvider; }
  int32_t GetOutputExtensions(char* buffer, int32_t size) override {
    return WriteMulti(outputExtensions, buffer, size);
  }
  int32_t IsOutputOutOfDate(const char* source, const char*) override {
    const std::string path = source ? source : "";
    // A listed source is out of date in any case; the others get the general answer. With
    // outOfDate 0 and "/p/a.asm" listed, only that source is assembled again on this account.
    return std::find(staleSources.begin(), staleSources.end(), path) != staleSources.end() ? 1
                                                                                          : outOfDate;
  }
  void TakeAsmResults(const char* source, const char* includes, const char* used) override {
    results.push_back({source ? source : "", includes ? includes : "", used ? used : ""});
  }
  int32_t GetIncludedFiles(const char*, char* buffer, int32_t size) override {
    return WriteMulti(includedFiles, buffer, size);
  }
  int32_t GetDataDependencies(const char* source, char* buffer, int32_t size) override {
    // Counts calls, not sources: a caller that asks for the size and then fills its buffer adds
    // two.
    ++dataDependencyAsks;
    const auto own = dataDependenciesOf.find(source ? source : "");
    // A source with an entry of its own gets that list alone, even an empty one; the shared list
    // is not added to it.
    return WriteMulti(own != dataDependenciesOf.end() ? own->second : dataDependencies, buffer, size);
  }
  int32_t IsListed(const char*, int32_t) override { return 0; }
  int32_t WithdrawFile(const char*, int32_t, int32_t) override { return 1; }
  // Only the name is recorded; the file list given by GetOutputFiles does not change.
  int32_t AddFile(const char* name, int32_t, int32_t) override {
    added.push_back(name ? name : "");
    return 1;
  }

  // Held by pointer so that a folder keeps its address while the vector grows. Tests and build
  // objects may keep such pointers as long as the environment lives.
  std::vector<std::unique_ptr<Folder>> folders;
  std::vector<std::string> outputExtensions;
  std::vector<std::string> added;  // names handed to AddFile
  size_t walk = 0;
  int folderQueries = 0;
  I_BuildToolResolver* maskProvider = nullptr;
  I_BuildToolResolver* toolResolver = nullptr;  // the project's tool libraries, when it names them
  std::vector<AsmResults> results;
  int32_t outOfDate = 1;
  std::vector<std::string> staleSources;  // out of date whatever outOfDate says
  std::vector<std::string> dataDependencies;
  std::vector<std::string> includedFiles;  // every source's include files
  // A source's own used files, in place of dataDependencies.
  std::map<std::string, std::vector<std::string>> dataDependenciesOf;
  int dataDependencyAsks = 0;
  C_CUStringList outputFiles;  // the project's file list, given when asked to
  bool giveOutputFiles = false;
};

// The project settings a build reads, each from a public field that a test may change before or
// between builds. The texts are handed out as pointers into those fields, so changing a field can
// invalidate a pointer given earlier.
class Project : public I_BuildProject {
 public:
  // Stays 0 whatever SetMaskOptionSet was told; that call is only recorded in maskSet.
  int32_t IsMaskOptionInEffect() override { return 0; }
  void SetMaskOptionSet(int32_t isSet) override { maskSet = isSet; }
  const char* GetChipName() override { return chip.c_str(); }
  // An unset name is answered as null, not as an empty text.
  const char* GetOutputName() override { return outputName.empty() ? nullptr : outputName.c_str(); }
  const char* GetIntermediateFolder() override { return intermediate.c_str(); }
  int32_t GetModeCode() override { return modeCode; }
  int32_t GetActiveSubProject() override { return activeSubProject; }
  int32_t GetMaxErrors() override { return maxErrors; }
  int32_t GetMaxWarnings() override { return maxWarnings; }
  void SelectSubProject(int32_t) override {}
  void AddIncludeFolders(I_CUStringList* list) override {
    for (const std::string& folder : includeFolders) list->Add(folder.c_str());
  }
  void AddLibraryFolders(I_CUStringList* list) override {
    for (const std::string& folder : libraryFolders) list->Add(folder.c_str());
  }
  // A fixed folder, distinct from the ordinary include folders, so that a test can see where it
  // lands in the search order.
  void AddMoreIncludeFolders(I_CUStringList* list) override { list->Add("/proj/more/"); }
  int32_t GetProjectType() override { return projectType; }
  int32_t GetLockedState(int32_t, int32_t) override { return 0; }
  void SetArchivePath(const char*) override {}
  int32_t GetMemoryCheckValues(int32_t, void*, int32_t) override { return 0; }
  int32_t GetMemoryCheckSwitch(int32_t) override { return memoryCheck; }
  void SetLibraryPresent(int32_t which, int32_t present) override {
    // Each call is kept in order as the pair of library and presence, so repeated reports for one
    // library stay visible.
    libraryPresent.push_back({which, present});
  }
  const char* GetChipVariant() override { return variant.c_str(); }

  std::vector<std::string> includeFolders = {"/proj/inc/"};
  std::vector<std::string> libraryFolders;
  std::string intermediate = "/tmp/";
  // Chip and variant are separate fields that merely start out equal, so a test that changes the
  // chip has to set the variant too if it matters.
  std::string chip = "K640L330";
  std::string outputName;  // the host project keeps the linked output name
  int32_t projectType = 0;  // 2: a CueWeave project
  int32_t memoryCheck = 0;  // 1: the memory access check is asked for
  std::string variant = "K640L330";
  int32_t modeCode = 1;
  int32_t activeSubProject = 3;
  int32_t maxErrors = 100;
  int32_t maxWarnings = 100;
  // Starts at -1, which tells a call that never came from one that passed 0 or 1.
  int32_t maskSet = -1;
  std::vector<std::pair<int32_t, int32_t>> libraryPresent;
};

// The project's change marks. A test sets the two marks the build reads, and rebuild keeps the
// last value the build passed to SetRebuildNeeded; the other notices are dropped.
class State : public I_BuildState {
 public:
  void SetBuildNeeded(int32_t) override {}
  void SetRebuildNeeded(int32_t needed) override { rebuild = needed; }
  void SetRelinkNeeded(int32_t) override {}
  void OnBuildDone(int32_t) override {}
  int32_t HasChangedFiles() override { return reassembleMark; }
  int32_t HasChangedSettings() override { return relinkMark; }
  int32_t ForcesKind1() override { return 0; }
  int32_t ForcesKind2() override { return 0; }

  int32_t rebuild = 0;
  int32_t reassembleMark = 0;
  int32_t relinkMark = 0;
};

// The tool's own folders, apart from the project's. Both lists use the size-then-fill protocol.
class Paths : public I_BuildPaths {
 public:
  int32_t GetIncludeFolders(char* buffer, int32_t size) override { return WriteMulti(system, buffer, size); }
  int32_t GetLibraryFolders(char* buffer, int32_t size) override {
    return WriteMulti(library, buffer, size);
  }
  uint32_t GetAsmFlags() override { return 0x40; }

  std::vector<std::string> system = {"/sys/inc/"};
  std::vector<std::string> library;  // the tool library folders
};

// Ties the parts together. The window, project, paths, state and project data are members handed
// out by address, so the host has to outlive each build object attached to it.
class Host : public I_BuildHost {
 public:
  platform::HWND GetOwnerWindow() override { return &window; }
  I_BuildProject* GetProject() override { return &project; }
  I_BuildPaths* GetPaths() override { return &paths; }
  I_BuildState* GetBuildState() override { return &state; }
  // The main output folder when the test names one; none otherwise.
  int32_t GetSubProjectFolder(char* buffer, int32_t) override {
    // Without a buffer nothing is written and the answer is 0. With one, the text is written even
    // when no folder is set, so the caller then finds an empty string beside the 0.
    if (!buffer) return 0;
    snprintf(buffer, 256, "%s", outputFolder.c_str());  // the slot's buffer holds 256 bytes
    return outputFolder.empty() ? 0 : 1;
  }
  // The output of a source: its path with the kind text for extension.
  int32_t GetOutputPath(const char* source, const char* extension, char* buffer,
                        const char*) override {
    // The buffer is emptied along with the refusal, so that a caller that reads it anyway finds no
    // path left from an earlier call.
    if (refuseOutputPaths) {
      buffer[0] = '\0';
      return 0;
    }
    // For "/p/main.asm" and ".oc" this gives "/p/main.oc"; a null extension leaves the bare path.
    std::string out = C_CUFilePath(source).GetPathWithoutExt() + (extension ? extension : "");
    strncpy(buffer, out.c_str(), kBuildPathBufferSize - 1);
    // Ends a path that fills the whole buffer, which strncpy would leave without a terminator.
    buffer[kBuildPathBufferSize - 1] = '\0';
    return 1;
  }
  int32_t RemoveOutputsOfList(I_CUStringList* bases, const char* extensions, int32_t mode,
                              const char* folder) override {
    // One -1 makes the whole answer -1, but the loop goes on, so every base is still recorded. Any
    // other answer counts as success, and so does a null or empty list.
    int32_t answer = 1;
    for (int32_t i = 0; bases && i < bases->GetCount(); ++i) {
      if (RemoveOutputs(bases->GetAt(i), extensions, mode, folder) == -1) answer = -1;
    }
    return answer;
  }
  int32_t RemoveOutputs(const char* base, const char* extensions, int32_t mode, const char*) override {
    // Nothing is deleted; the request is noted as "base#mode", such as "/p/main#1", for the test
    // to compare.
    removed.push_back(std::string(base) + "#" + std::to_string(mode));
    std::string joined;
    // Steps through the multi-string, each text with its terminator, until the empty one that ends
    // it: ".oc" and ".lst" are joined to ".oc.lst". A null pointer gives an empty text.
    for (const char* p = extensions; p && *p; p += strlen(p) + 1) joined += p;
    removedExtensions.push_back(joined);
    return removeAnswer;
  }
  int32_t RegisterOutput(const char* path, const char* extension, int32_t, const char*) override {
    // Noted as "path#extension", with nothing after the mark when the extension is null.
    registered.push_back(std::string(path) + "#" + (extension ? extension : ""));
    return 1;
  }
  I_ModuleStatInfoMgr* GetProjectData() override { return &projectData; }

  OutputWindow window;
  Project project;
  Paths paths;
  State state;
  C_ModuleStatInfoMgr projectData;
  void SetReleaseFolder(const char* folder) override { releaseFolders.push_back(folder ? folder : ""); }
  std::vector<std::string> releaseFolders;  // each text handed to slot 14
  std::vector<std::string> removed;
  // Runs parallel to removed: the same index in both belongs to the same call.
  std::vector<std::string> removedExtensions;  // each call's extensions, joined
  bool refuseOutputPaths = false;  // the host gives no output path (too long, say)
  std::string outputFolder;  // with its trailing separator; empty: the host gives none
  std::vector<std::string> registered;
  // The answer of each removal; -1 lets a test play a failed one, which RemoveOutputsOfList passes
  // on.
  int32_t removeAnswer = 1;
};

// A resource manager that answers its sound folders, its definition
// folder and whether it changed, and records the search folders it is
// handed (command 4).
class ResMgr : public I_VaResMgr {
 public:
  // Does nothing, because the test owns the object, often on its stack, and still reads it after
  // the build has let go.
  void Release() override {}
  int32_t Open(const char*) override { return 1; }
  int32_t Write(const char*) override { return 1; }
  int32_t EndConversion() override { return 1; }
  int32_t SetChip(const char*) override { return 1; }
  int32_t GetSoundFolderCount() override { return static_cast<int32_t>(folders.size()); }
  // The index is not checked, so callers have to stay below GetSoundFolderCount.
  const char* GetSoundFolder(int32_t i) override { return folders[static_cast<size_t>(i)].c_str(); }
  I_VaResList* GetResourceList() override { return nullptr; }
  I_VaEquList* GetEquationList() override { return nullptr; }
  int32_t Import(const char*, const void*) override { return 0; }
  int32_t Refresh() override { return 1; }
  void SetInternalRomShare(int32_t) override {}
  int32_t UsesDefinitionFolder() override { return usesDefinitionFolder; }
  const char* GetDefinitionFolder() override { return definitionFolder.c_str(); }
  void SetOwnerWindow(platform::HWND) override {}
  I_VaResList* GetResInfoContainer() override { return nullptr; }
  const char* GetFileName(int32_t) override { return ""; }
  int32_t IsChanged() override { return changed; }
  void OnBuildDone(int32_t) override {}
  VaChipSettings* GetChipSettings() override { return nullptr; }
  int32_t Command(int32_t code, const void* parameter, int32_t) override {
    // Every other command is answered with 0 and leaves the recorded folders as they were.
    if (code != kVaResCmdSearchFolders) return 0;
    // The parameter arrives without a type, so the sender has to pass a pointer to the list
    // interface itself for this cast to hold.
    const auto* list = static_cast<const I_CUStringList*>(parameter);
    // Cleared first, so the record shows the latest command only; a null list leaves it empty and
    // is still answered with 1.
    searchFolders.clear();
    for (int32_t i = 0; list && i < list->GetCount(); ++i) searchFolders.push_back(list->GetAt(i));
    return 1;
  }

  std::vector<std::string> folders;
  std::string definitionFolder;
  int32_t usesDefinitionFolder = 0;
  int32_t changed = 0;
  std::vector<std::string> searchFolders;
};

// Records every message box and answers its default button.
class BoxRecorder {
 public:
  BoxRecorder() {
    // The answerer holds a pointer to this object, so the recorder has to exist before the code
    // that may show a box and stay in place while that code runs. Answering at once keeps a test
    // from waiting for a user.
    platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box.caption + ": " + box.text);
      return box.defaultId;
    });
  }
  // Takes the answerer away again; otherwise a later box would write into a destroyed recorder.
  ~BoxRecorder() { platform::SetMessageBoxAnswerer({}); }
  // A copy would not receive any boxes, as the answerer points to the first object, and its
  // destructor would switch recording off for both.
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  // Each box as "caption: text", in the order shown.
  std::vector<std::string> boxes;
};

}  // namespace buildtest

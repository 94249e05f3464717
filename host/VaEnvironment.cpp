#include "host/VaEnvironment.h"

#include "platform/Profile.h"

#include "host/VaProject.h"

#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "common/PartfactsLoader.h"
#include "interfaces/outside/ChipInfo.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <unordered_set>

namespace {

// The fields of a list that the assembler library separates with commas or
// semicolons. The text belongs to the library, so it is copied here. The
// library hands paths in upper case: each is kept as the file system names
// it, so that its time can be read.
// A path that names a file is noted in `known` with the name the disk
// gives it, and taken from there next time without a look at the disk.
// The folder part of each path is resolved once too, and kept in
// `folders`: the many sounds of one folder then cost a look-up of their
// own names only, not of every folder from the root. (A folder renamed
// meanwhile is still found: the kept text differs from it in case only.)

// A folder of which more than kListedAfter names were looked up is listed
// once: a name the listing holds in one case only is then taken from it,
// with a look at that exact name alone. Asked for a name in another case
// first, the disk would look through the whole folder for a name that is
// not there, and then again for the one that is. Any other name (one made
// since the listing, one held in several cases, one gone since) is
// resolved as before.
constexpr int kListedAfter = 16;

// The path resolved as far as it goes; whether it names a file.
bool ResolveAsGiven(const std::string& native, std::string* resolved) {
  *resolved = platform::ResolvePathCase(native);
  return platform::FileExists(*resolved);
}

std::string ResolveInKnownFolder(const std::string& path, C_VaEnvironment::FolderMap& folders,
                                 bool* isFile) {
  const std::string native = platform::ToNativePath(path);
  const size_t slash = native.rfind('/');
  std::string resolved;
  if (slash == std::string::npos) {
    *isFile = ResolveAsGiven(native, &resolved);
    return resolved;
  }
  const std::string folder = native.substr(0, slash + 1);
  auto known = folders.find(folder);
  // A folder that is not there stays as given, and the look-up of the
  // whole path below resolves it again from the root.
  if (known == folders.end()) {
    known = folders.emplace(folder, C_VaEnvironment::S_KnownFolder{}).first;
    known->second.resolved = platform::ResolvePathCase(folder);
  }
  C_VaEnvironment::S_KnownFolder& entry = known->second;
  const std::string_view name = std::string_view(native).substr(slash + 1);
  if (entry.lookUps <= kListedAfter && ++entry.lookUps > kListedAfter) {
    // Sorted without regard to case, then by bytes: the first of the names
    // that are alike is the first in byte order.
    for (std::string& listed : platform::ListDirectory(entry.resolved, "*", platform::ListKind::Both)) {
      auto [it, added] = entry.names.try_emplace(listed, C_VaEnvironment::S_ListedName{listed});
      if (!added) it->second.alike = true;
    }
  }
  const auto listed = entry.names.find(name);
  if (listed != entry.names.end() && !listed->second.alike) {
    // Taken only while the disk holds a file of exactly that name (the
    // platform's look-ups would find one in another case too).
    std::string candidate = entry.resolved + listed->second.name;
    if (platform::ResolvePathCase(candidate) == candidate && platform::FileExists(candidate)) {
      *isFile = true;
      return candidate;
    }
  }
  *isFile = ResolveAsGiven(entry.resolved + std::string(name), &resolved);
  return resolved;
}

void CopyFields(const char* text, std::vector<VaSharedPath>& list, C_VaEnvironment::PathMap& known,
                C_VaEnvironment::FolderMap& folders,
                std::unordered_map<std::string, std::vector<VaSharedPath>>* lists = nullptr) {
  list.clear();
  if (!text) return;
  // A list met before whose every path was known then gives the same
  // paths now: known paths stay known for the build.
  if (lists) {
    auto met = lists->find(text);
    if (met != lists->end()) {
      list = met->second;
      return;
    }
  }
  bool allKnown = true;
  // Each field without the blanks (spaces, tabs, line ends) around it;
  // empty fields are left out.
  constexpr std::string_view kBlanks = " \t\n";
  const std::string_view all(text);
  for (size_t start = 0;;) {
    const size_t end = all.find_first_of(",;", start);
    std::string_view field = all.substr(start, end == std::string_view::npos ? end : end - start);
    const size_t first = field.find_first_not_of(kBlanks);
    if (first != std::string_view::npos) {
      field = field.substr(first, field.find_last_not_of(kBlanks) - first + 1);
      const auto found = known.find(field);
      if (found != known.end()) {
        list.push_back(found->second);
      } else {
        std::string path(field);
        bool isFile = false;
        auto resolved =
            std::make_shared<const std::string>(ResolveInKnownFolder(path, folders, &isFile));
        if (isFile)
          known.emplace(std::move(path), resolved);
        else
          allKnown = false;
        list.push_back(std::move(resolved));
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (lists && allKnown) lists->emplace(text, list);
}

void CopyFields(const char* text, std::vector<std::string>& list, C_VaEnvironment::PathMap& known,
                C_VaEnvironment::FolderMap& folders) {
  std::vector<VaSharedPath> shared;
  CopyFields(text, shared, known, folders);
  list.clear();
  list.reserve(shared.size());
  for (const VaSharedPath& path : shared) list.push_back(*path);
}

// The indexes, among the fields that CopyFields takes, of those that hold
// a lower-case letter. The translator names the sound files of its PLAY
// statements in upper case, as the library's look-up gives them; a file it
// found itself in its search folders (an instrument file of a DEFINS) it
// names as it found it on the disk.
std::vector<size_t> FieldsNamedAsFound(const char* text) {
  std::vector<size_t> indexes;
  if (!text) return indexes;
  constexpr std::string_view kBlanks = " \t\n";
  const std::string_view all(text);
  size_t index = 0;
  for (size_t start = 0;;) {
    const size_t end = all.find_first_of(",;", start);
    const std::string_view field =
        all.substr(start, end == std::string_view::npos ? end : end - start);
    if (field.find_first_not_of(kBlanks) != std::string_view::npos) {
      if (std::any_of(field.begin(), field.end(),
                      [](char c) { return c >= 'a' && c <= 'z'; })) {
        indexes.push_back(index);
      }
      ++index;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return indexes;
}

// Whether the folder of the file, asked for its name in upper case, now
// gives another file: a look-up without regard to case takes the first of
// the spellings there in byte order, so a spelling of the name added
// beside the file (or the file renamed in case) is what a new translation
// that asks for the name in a case the disk does not hold takes.
bool AnotherSpelling(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return false;
  std::string upper = file;
  bool differs = false;
  for (size_t i = slash + 1; i < upper.size(); ++i) {
    const char c = upper[i];
    if (c >= 'a' && c <= 'z') {
      upper[i] = static_cast<char>(c - 'a' + 'A');
      differs = true;
    }
  }
  // A name in upper case is the spelling asked for itself.
  if (!differs) return false;
  return platform::ResolvePathCase(upper) != file;
}

const std::string& PathText(const std::string& path) { return path; }
const std::string& PathText(const VaSharedPath& path) { return *path; }

int32_t WriteList(C_CUStringList* list, char* buffer, int32_t size) {
  return static_cast<int32_t>(StringListToMultiString(list, buffer, buffer && size > 0 ? size : 0));
}

// The files as a multi-string, by the rules of StringListToMultiString
// (size-then-fill; a buffer that is too small gets an empty multi-string).
template <class Path>
int32_t WriteVector(const std::vector<Path>* files, char* buffer, int32_t size) {
  const size_t capacity = buffer && size > 0 ? static_cast<size_t>(size) : 0;
  auto writeEmpty = [&] {
    for (size_t i = 0; i < capacity && i < 2; ++i) buffer[i] = '\0';
  };
  if (!files || files->empty()) {
    writeEmpty();
    return 0;
  }
  size_t needed = 1;
  for (const Path& file : *files) needed += std::strlen(PathText(file).c_str()) + 1;
  if (!buffer) return static_cast<int32_t>(needed);
  if (capacity < needed) {
    writeEmpty();
    return static_cast<int32_t>(needed);
  }
  char* p = buffer;
  for (const Path& file : *files) {
    const std::string& text = PathText(file);
    const size_t n = std::strlen(text.c_str()) + 1;
    std::memcpy(p, text.c_str(), n);
    p += n;
  }
  *p = '\0';
  return static_cast<int32_t>(needed);
}

// The files of the list that exist, or null when every one does (the
// list itself then serves): a file that the record names and that is gone
// (renamed, removed, or a path that no longer fits) says only that the
// source must be translated again, and the build must not look for it.
template <class Path>
std::unique_ptr<std::vector<Path>> ExistingOnly(const std::vector<Path>& files) {
  auto gone = [](const Path& file) {
    const std::string& text = PathText(file);
    return !IsGeneratedSilence(text.c_str()) && !platform::FileExists(text);
  };
  if (std::none_of(files.begin(), files.end(), gone)) return nullptr;
  auto kept = std::make_unique<std::vector<Path>>();
  for (const Path& file : files) {
    if (!gone(file)) kept->push_back(file);
  }
  return kept;
}

// What identifies the regular file's content now (with `folders`, a
// folder's too: its times change when an entry is added, removed or
// renamed); false when there is none.
bool ReadIdentity(const std::string& path, S_VaFileIdentity* identity,
                  platform::FileIdentity* file = nullptr, bool folders = false) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info) || !(info.isRegular || (folders && info.isDirectory))) {
    return false;
  }
  identity->size = info.size;
  identity->seconds = info.lastWrite.seconds;
  identity->nanoseconds = info.lastWrite.nanoseconds;
  identity->inode = info.inode;
  identity->changedSeconds = info.statusChange.seconds;
  identity->changedNanoseconds = info.statusChange.nanoseconds;
  if (file) *file = platform::FileIdentity{info.device, info.inode};
  return true;
}

// The dependency record's entry of a source, or null.
const S_VaSourceDependencies* FindRecord(const VaDependencyMap& records, const char* source) {
  auto found = records.find(std::string_view(source ? source : ""));
  return found == records.end() ? nullptr : &found->second;
}

}  // namespace

C_VaMaskOptionProvider::C_VaMaskOptionProvider(const std::string& toolFolder)
    : m_config(toolFolder + "MaskOption.cfg"), m_library(toolFolder + "MaskOption.dll") {}

bool C_VaMaskOptionProvider::IsListed(const char* chipName) const {
  std::string name = chipName ? chipName : "";
  const size_t dash = name.find('-');
  if (dash != std::string::npos) name.resize(dash);
  return !name.empty() && FileExists(m_config.c_str()) &&
         platform::GetPrivateProfileInt(name.c_str(), "Size", 0, m_config.c_str()) > 0;
}

const char* C_VaMaskOptionProvider::GetLibraryPath(const char* chipName) {
  return IsListed(chipName) ? m_library.c_str() : nullptr;
}

C_VaEnvironment::C_VaEnvironment(C_CUIniFile& projectFile, const std::string& projectFolder,
                                 const std::string& toolFolder)
    : m_assemblerResolver(kChipToolAssembler, toolFolder),
      m_linkerResolver(kChipToolLinker, toolFolder),
      m_packResolver(kChipToolPack, toolFolder),
      m_maskProvider(toolFolder), m_toolFolder(VaWithSeparator(toolFolder)) {
  if (const char* chip = projectFile.GetString("Project", "ChipName", 0, 0)) m_chipName = chip;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    // Every folder but the template folder assembles through the chip's
    // assembler library; the build links through the internal source
    // folder's linker library.
    I_BuildToolResolver* resolver = kind == kFolderTemplate ? nullptr : &m_assemblerResolver;
    I_BuildToolResolver* linker = kind == kFolderInternalSource ? &m_linkerResolver : nullptr;
    m_folders[kind] =
        std::make_unique<C_VaFolder>(kind, projectFile, projectFolder, resolver, linker);
  }
  // A chip that the pre-code converter takes links into the chip object
  // image, which the converter turns into the ".bin".
  C_PartfactsLoader loader;
  char option[64] = {};
  if (!m_chipName.empty() && loader.LoadFrom(nullptr, toolFolder.c_str()) && loader.GetInstance() &&
      loader.GetInstance()->GetPrecodeOption(m_chipName.c_str(), option, sizeof option) > 0) {
    m_folders[kFolderInternalSource]->SetProgramKindText(".obj");
    m_usesPrecode = true;
  }
}

C_VaFolder* C_VaEnvironment::FolderOfKind(int32_t kind) const {
  return (kind >= 0 && kind < kFolderKindCount) ? m_folders[kind].get() : nullptr;
}

C_VaFolder* C_VaEnvironment::FindFolderOfFile(const std::string& path, std::string* listed) const {
  for (const auto& folder : m_folders) {
    if (const char* text = folder->ListedPathOf(path)) {
      if (listed) *listed = text;
      return folder.get();
    }
  }
  return nullptr;
}

I_BuildFolder* C_VaEnvironment::FirstFolder() {
  m_walk = 0;
  return NextFolder();
}

I_BuildFolder* C_VaEnvironment::NextFolder() {
  if (m_walk >= kFolderKindCount) return nullptr;
  return m_folders[m_walk++].get();
}

int32_t C_VaEnvironment::GetOutputExtensions(char* buffer, int32_t bufferSize) {
  C_CUStringList list;
  list.Add(".bin");
  list.Add(".map");
  return WriteList(&list, buffer, bufferSize);
}

int32_t C_VaEnvironment::IsOutputOutOfDate(const char* source, const char* output) {
  // The output's time is read once and compared with each input's, as
  // IsFileNewer compares them (an input whose time cannot be read is not
  // newer).
  CUFileTime outputTime = 0;
  if (!output || !*output || !CUGetFileTimes(output, nullptr, nullptr, &outputTime)) return 1;
  auto newer = [outputTime](const char* file) {
    CUFileTime time = 0;
    return CUGetFileTimes(file, nullptr, nullptr, &time) && time > outputTime;
  };
  auto anyNewer = [&newer](const auto& files) {
    return std::any_of(files.begin(), files.end(),
                       [&newer](const auto& file) { return newer(PathText(file).c_str()); });
  };
  if (source && newer(source)) return 1;
  // Without a record nothing says which files the output was made from.
  const S_VaSourceDependencies* record = FindRecord(m_asmResults, source);
  if (!record) return 1;
  if (anyNewer(record->includedFiles) || anyNewer(record->usedFiles)) return 1;
  // A recorded file that is gone, or a file where an include was looked
  // for in vain: the translation would read other files now.
  if (ExistingOnly(record->includedFiles) || ExistingOnly(record->usedFiles)) return 1;
  const std::vector<std::string>& probed = record->probedFiles;
  if (std::any_of(probed.begin(), probed.end(),
                  [](const std::string& file) { return platform::FileExists(file); })) {
    return 1;
  }
  // A file that a look-up found without regard to case, beside which
  // another spelling of its name appeared.
  const std::vector<std::string>& searched = record->searchedFiles;
  if (std::any_of(record->includedFiles.begin(), record->includedFiles.end(), AnotherSpelling) ||
      std::any_of(searched.begin(), searched.end(), AnotherSpelling)) {
    return 1;
  }
  if (m_hubCheck) {
    const std::vector<std::string>& fed = record->statisticsFiles;
    if (std::any_of(fed.begin(), fed.end(), [this](const std::string& file) {
          return m_hubCheck->FindSrcFileInfo(file.c_str()) == nullptr;
        })) {
      return 1;
    }
  }
  return 0;
}

void C_VaEnvironment::NoteHubStatistics(I_ModuleStatInfoMgr& hub, bool exact) {
  for (auto& entry : m_asmResults) {
    S_VaSourceDependencies& dependencies = entry.second;
    std::vector<std::string> noted = exact ? std::vector<std::string>{} : dependencies.statisticsFiles;
    // Views into texts that stay put while the loop runs (not into `noted`,
    // which grows).
    std::unordered_set<std::string_view, platform::NoCaseHash, platform::NoCaseEqual> seen;
    if (!exact) seen.insert(dependencies.statisticsFiles.begin(), dependencies.statisticsFiles.end());
    std::vector<std::string> files{dependencies.source};
    files.insert(files.end(), dependencies.includedFiles.begin(), dependencies.includedFiles.end());
    for (const std::string& file : files) {
      if (hub.FindSrcFileInfo(file.c_str()) && seen.insert(file).second) {
        noted.push_back(file);
      }
    }
    if (noted != dependencies.statisticsFiles) {
      dependencies.statisticsFiles.swap(noted);
      m_recordChanged = true;
    }
  }
}

void C_VaEnvironment::TakeAsmResults(const char* source, const char* includeList,
                                     const char* usedFiles) {
  if (!source) return;
  S_VaSourceDependencies& results = m_asmResults[source];
  results.source = source;
  m_recordChanged = true;
  CopyFields(includeList, results.includedFiles, m_knownPaths, m_knownFolders);
  CopyFields(usedFiles, results.usedFiles, m_knownPaths, m_knownFolders, &m_knownLists);
  results.searchedFiles.clear();
  // Only a translation of a source of the source folders looks files up
  // in its search folders; the definition passes name the files their
  // definitions give.
  const std::vector<size_t> asFound = FieldsNamedAsFound(usedFiles);
  const C_VaFolder* folder = asFound.empty() ? nullptr : FindFolderOfFile(source);
  if (folder && (folder->GetKind() == kFolderInternalSource ||
                 folder->GetKind() == kFolderExternalSource)) {
    for (const size_t index : asFound) {
      if (index < results.usedFiles.size()) results.searchedFiles.push_back(*results.usedFiles[index]);
    }
  }
  NoteProbedFiles(results);
}

void C_VaEnvironment::NoteProbedFiles(S_VaSourceDependencies& results) const {
  // A translation looks for an include (or the file of a DEFINS) by its
  // name in the source's own folder, then in the search folders, and takes
  // the first file found.
  // Each place before the one it was found in held none: a file made there
  // later is the one a new translation takes. (An include found in no
  // folder of this list, one named with its folder or found in a folder of
  // the definition, counts every place of the list.)
  results.probedFiles.clear();
  if (results.includedFiles.empty() && results.searchedFiles.empty()) return;
  std::vector<std::string> folders{VaFolderOf(results.source)};
  folders.insert(folders.end(), m_includeSearchFolders.begin(), m_includeSearchFolders.end());
  std::vector<std::string> canonical;
  canonical.reserve(folders.size());
  for (const std::string& folder : folders) canonical.push_back(VaCanonicalPath(folder));
  std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual> noted;
  std::vector<std::string> looked = results.includedFiles;
  looked.insert(looked.end(), results.searchedFiles.begin(), results.searchedFiles.end());
  for (const std::string& include : looked) {
    const std::string name = platform::PathFileName(include);
    const std::string found = VaFolderOf(VaCanonicalPath(include));
    for (size_t i = 0; i < folders.size(); ++i) {
      if (platform::CompareNoCase(VaWithSeparator(canonical[i]).c_str(), found.c_str()) == 0) break;
      const std::string candidate = platform::PathAppend(canonical[i], name);
      if (!platform::FileExists(candidate) && noted.insert(candidate).second) {
        results.probedFiles.push_back(candidate);
      }
    }
  }
}

int32_t C_VaEnvironment::GetIncludedFiles(const char* source, char* buffer, int32_t bufferSize) {
  const S_VaSourceDependencies* record = FindRecord(m_asmResults, source);
  if (!record) return WriteVector<std::string>(nullptr, buffer, bufferSize);
  const auto existing = ExistingOnly(record->includedFiles);
  return WriteVector(existing ? existing.get() : &record->includedFiles, buffer, bufferSize);
}

std::vector<std::string> C_VaEnvironment::GetRecordedIncludes() const {
  std::vector<std::string> includes;
  std::unordered_set<std::string_view, platform::NoCaseHash, platform::NoCaseEqual> seen;
  for (const VaDependencyEntry* entry : VaDependenciesInOrder(m_asmResults)) {
    for (const std::string& include : entry->second.includedFiles) {
      if (seen.insert(include).second) includes.push_back(include);
    }
  }
  return includes;
}

int32_t C_VaEnvironment::GetDataDependencies(const char* source, char* buffer,
                                             int32_t bufferSize) {
  const S_VaSourceDependencies* record = FindRecord(m_asmResults, source);
  if (!record) return WriteVector<VaSharedPath>(nullptr, buffer, bufferSize);
  const auto existing = ExistingOnly(record->usedFiles);
  return WriteVector(existing ? existing.get() : &record->usedFiles, buffer, bufferSize);
}

std::vector<std::string> C_VaEnvironment::CollectInputFiles() const {
  std::vector<std::string> files;
  std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual> seen;
  auto add = [&](const std::string& file) {
    if (!file.empty() && seen.insert(file).second) files.push_back(file);
  };
  auto addList = [&](I_CUStringList* list) {
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      if (const char* file = list->GetAt(i)) add(file);
    }
  };
  add(m_projectPath);
  for (const auto& folder : m_folders) {
    C_CUStringList listed;
    folder->GetFiles(&listed);
    addList(&listed);
    for (int32_t sub = 0; sub < folder->GetSubFolderCount(); ++sub) {
      addList(folder->GetSubFolderFiles(sub));
    }
  }
  for (const VaDependencyEntry* entry : VaDependenciesInOrder(m_asmResults)) {
    const S_VaSourceDependencies& dependencies = entry->second;
    add(dependencies.source.empty() ? entry->first : dependencies.source);
    for (const std::string& file : dependencies.includedFiles) add(file);
    for (const VaSharedPath& file : dependencies.usedFiles) add(*file);
  }
  return files;
}

void C_VaEnvironment::MarkChangedInputs() {
  platform::ClearChangedFiles();
  m_wholeBuildChange.clear();
  auto noteWholeBuild = [this](const std::string& file) {
    if (m_wholeBuildChange.empty() ||
        platform::CompareNoCase(file.c_str(), m_wholeBuildChange.c_str()) < 0) {
      m_wholeBuildChange = file;
    }
  };
  // The includes and used files of the sources: one that is gone makes
  // its includers out of date (IsOutputOutOfDate), no more.
  std::unordered_set<std::string_view, platform::NoCaseHash, platform::NoCaseEqual> perSource;
  for (const auto& entry : m_asmResults) {
    const S_VaSourceDependencies& dependencies = entry.second;
    perSource.insert(dependencies.includedFiles.begin(), dependencies.includedFiles.end());
    for (const VaSharedPath& file : dependencies.usedFiles) perSource.insert(*file);
  }
  std::vector<platform::FileIdentity> changed;
  for (const std::string& file : CollectInputFiles()) {
    const auto kept = m_kept.inputs.find(file);
    if (kept == m_kept.inputs.end()) continue;
    S_VaFileIdentity now;
    platform::FileIdentity identity;
    if (!ReadIdentity(file, &now, &identity)) {
      // A definition file, an instrument table, a locate template or a
      // source that the last good build read and that is gone: what the
      // build does without it is what a fresh copy does.
      if (!perSource.count(file)) noteWholeBuild(file);
    } else if (!(now == kept->second)) {
      changed.push_back(identity);
    }
  }
  const std::vector<std::string> configuration = ProjectConfigurationFiles();
  bool keptWholeBuild = false;
  for (const auto& [file, identity] : m_kept.inputs) {
    if (!IsWholeBuildInput(file, configuration)) continue;
    keptWholeBuild = true;
    S_VaFileIdentity now;
    if (!ReadIdentity(file, &now, nullptr, true) || !(now == identity)) noteWholeBuild(file);
  }
  // A configuration file that was not there at the last good build and is
  // now (a record of an earlier VaCmd, which kept none, does not say).
  for (const std::string& file : configuration) {
    if (keptWholeBuild && !m_kept.inputs.count(file) && platform::FileExists(file)) {
      noteWholeBuild(file);
    }
  }
  const int64_t since = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  platform::SetChangedFiles(changed, platform::FileTime{since / 1000000000, since % 1000000000});
}

void C_VaEnvironment::KeepInputIdentities(bool afterBuild) {
  platform::ClearChangedFiles();
  m_wholeBuildChange.clear();
  VaInputIdentities inputs;
  for (const std::string& file : CollectInputFiles()) {
    S_VaFileIdentity identity;
    if (ReadIdentity(file, &identity)) inputs.emplace(file, identity);
  }
  bool keptWholeBuild = false;
  if (!afterBuild) {
    const std::vector<std::string> configuration = ProjectConfigurationFiles();
    for (const auto& kept : m_kept.inputs) {
      if (!IsWholeBuildInput(kept.first, configuration)) continue;
      inputs.insert(kept);
      keptWholeBuild = true;
    }
  }
  // After a build they are looked for again; a record of an earlier VaCmd
  // keeps none, and a project that stays up to date gets them now.
  if (afterBuild || !keptWholeBuild) {
    for (const std::string& file : CollectWholeBuildInputs()) {
      S_VaFileIdentity identity;
      if (ReadIdentity(file, &identity, nullptr, true)) inputs.emplace(file, identity);
    }
  }
  if (inputs == m_kept.inputs) return;
  m_kept.inputs.swap(inputs);
  m_recordChanged = true;
}

void C_VaEnvironment::ForgetChangedInputs() {
  platform::ClearChangedFiles();
  m_wholeBuildChange.clear();
}

std::vector<std::string> C_VaEnvironment::ProjectConfigurationFiles() const {
  if (m_projectPath.empty()) return {};
  // The firmware library's user configuration, which the build merges with
  // the library's and reads the page-0 RAM setting from, its chip
  // configuration, which the RAM plan reads, and the RAM plan that the
  // build writes beside them (one changed by another hand is made again).
  const std::string folder = VaFolderOf(m_projectPath);
  std::vector<std::string> files{folder + "User_Configuration.ini", folder + "Configuration.ini",
                                 folder + "RamVar.ini"};
  // The pre-code converter of an OTP part takes its test code from beside
  // the packed image (the intermediate folder) before its own folder's.
  if (m_usesPrecode && !m_intermediateFolder.empty()) {
    files.push_back(VaWithSeparator(m_intermediateFolder) + "K630LP320.TST");
  }
  return files;
}

bool C_VaEnvironment::IsWholeBuildInput(const std::string& path,
                                        const std::vector<std::string>& configuration) const {
  if (!m_toolFolder.empty() && path.compare(0, m_toolFolder.size(), m_toolFolder) == 0) return true;
  // The tool folder itself, kept without its separator.
  if (!m_toolFolder.empty() && path.size() + 1 == m_toolFolder.size() &&
      m_toolFolder.compare(0, path.size(), path) == 0) {
    return true;
  }
  return std::find(configuration.begin(), configuration.end(), path) != configuration.end();
}

std::vector<std::string> C_VaEnvironment::CollectWholeBuildInputs() const {
  std::vector<std::string> files = ProjectConfigurationFiles();
  if (m_toolFolder.empty()) return files;
  // Each folder once by its resolved path: a link back up is not followed
  // round.
  std::unordered_set<std::string> visited;
  std::vector<std::string> folders{m_toolFolder.substr(0, m_toolFolder.size() - 1)};
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    if (!platform::IsDirectory(folder) || !visited.insert(VaCanonicalPath(folder)).second) continue;
    files.push_back(folder);
    const std::string prefix = VaWithSeparator(folder);
    for (const std::string& name : platform::ListDirectory(prefix, "*", platform::ListKind::Files)) {
      files.push_back(prefix + name);
    }
    for (const std::string& name : platform::ListDirectory(prefix, "*", platform::ListKind::Folders)) {
      folders.push_back(prefix + name);
    }
  }
  return files;
}

void C_VaEnvironment::SetProjectFiles(const std::string& projectPath,
                                      const std::string& intermediateFolder,
                                      const std::string& recordPath) {
  m_projectPath = projectPath;
  m_intermediateFolder = intermediateFolder;
  m_recordPath = recordPath;
}

bool C_VaEnvironment::InputChanged(const std::string& path) const {
  const auto kept = m_kept.inputs.find(path);
  if (kept == m_kept.inputs.end()) return false;
  S_VaFileIdentity now;
  return !ReadIdentity(path, &now) || !(now == kept->second);
}

void C_VaEnvironment::KeepProjectFileIdentity() {
  const auto kept = m_kept.inputs.find(m_projectPath);
  S_VaFileIdentity now;
  if (kept == m_kept.inputs.end() || !ReadIdentity(m_projectPath, &now) || now == kept->second) return;
  kept->second = now;
  m_recordChanged = true;
}

bool C_VaEnvironment::KeptForAnotherProject() const {
  return m_recordRead && !m_kept.project.empty() && m_kept.project != m_projectPath;
}

std::string C_VaEnvironment::FindChangedOutputs() {
  m_changedOutputs.clear();
  std::string first;
  for (const auto& [path, identity] : m_kept.outputs) {
    S_VaFileIdentity now;
    // A missing output is made again by the build's own rules.
    if (!ReadIdentity(path, &now) || now == identity) continue;
    m_changedOutputs.emplace(path, identity);
    if (first.empty() || platform::CompareNoCase(path.c_str(), first.c_str()) < 0) first = path;
  }
  return first;
}

void C_VaEnvironment::KeepOutputIdentities(bool good) {
  VaInputIdentities outputs;
  std::vector<std::string> folders;
  // Each folder once by its resolved path: a link back up is not followed
  // round.
  std::unordered_set<std::string> visited;
  if (!m_intermediateFolder.empty() && platform::IsDirectory(m_intermediateFolder)) {
    folders.push_back(m_intermediateFolder);
  }
  while (!folders.empty()) {
    const std::string folder = VaWithSeparator(folders.back());
    folders.pop_back();
    if (!visited.insert(VaCanonicalPath(folder)).second) continue;
    for (const std::string& name : platform::ListDirectory(folder, "*", platform::ListKind::Files)) {
      const std::string path = folder + name;
      S_VaFileIdentity identity;
      if (path != m_recordPath && ReadIdentity(path, &identity)) outputs.emplace(path, identity);
    }
    for (const std::string& name : platform::ListDirectory(folder, "*", platform::ListKind::Folders)) {
      folders.push_back(folder + name);
    }
  }
  if (!good) {
    for (const auto& [path, identity] : m_changedOutputs) outputs.insert_or_assign(path, identity);
  }
  m_changedOutputs.clear();
  // The outputs of a record begun by this process were all made here.
  if ((good || !m_recordRead) && m_kept.project != m_projectPath) {
    m_kept.project = m_projectPath;
    m_recordChanged = true;
  }
  if (outputs == m_kept.outputs) return;
  m_kept.outputs.swap(outputs);
  m_recordChanged = true;
}

int32_t C_VaEnvironment::LoadDependencyRecord(const std::string& path, S_VaBuildMarks& marks) {
  marks = S_VaBuildMarks{};
  std::string bytes;
  if (!platform::FileExists(path) || !platform::ReadWholeFile(path, &bytes)) return 1;
  VaDependencyMap records;
  S_VaKeptFiles kept;
  if (!ParseVaDependencyRecord(bytes, records, marks, &kept)) return 0;
  m_asmResults.swap(records);
  m_kept = std::move(kept);
  m_recordRead = true;
  return 1;
}

int32_t C_VaEnvironment::SaveDependencyRecord(const std::string& path,
                                              const S_VaBuildMarks& marks, bool marksChanged) {
  if (!m_recordChanged && !marksChanged) return 1;
  if (!platform::WriteWholeFile(path,
                                FormatVaDependencyRecord(m_asmResults, marks, &m_kept))) {
    return 0;
  }
  m_recordChanged = false;
  return 1;
}

int32_t C_VaEnvironment::IndexOfOutput(const char* name) const {
  if (!name) return -1;
  for (int32_t i = 0; i < m_outputFiles.GetCount(); ++i) {
    if (strcasecmp(m_outputFiles.GetAt(i), name) == 0) return i;
  }
  return -1;
}

int32_t C_VaEnvironment::IsListed(const char* name, int32_t) {
  return IndexOfOutput(name) >= 0 ? 1 : 0;
}

int32_t C_VaEnvironment::WithdrawFile(const char* name, int32_t, int32_t) {
  const int32_t index = IndexOfOutput(name);
  if (index < 0) return 0;
  C_CUStringList kept;
  for (int32_t i = 0; i < m_outputFiles.GetCount(); ++i) {
    if (i != index) kept.Add(m_outputFiles.GetAt(i));
  }
  m_outputFiles = kept;
  return 1;
}

int32_t C_VaEnvironment::AddFile(const char* name, int32_t, int32_t) {
  if (!name || !*name || IndexOfOutput(name) >= 0) return 0;
  m_outputFiles.Add(name);
  return 1;
}

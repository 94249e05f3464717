/*
 * Keeps the file lists of one project folder and answers the build's questions about them. The
 * constructor reads the folder's own list and those of its sub-folders from the project file;
 * later edits work in memory, and WriteFileList puts the folder's own list back. Searches by path
 * go through an index of canonical paths, rebuilt on demand when the generation counter or a
 * list's length shows it is stale. An edit that leaves every length as it was must therefore raise
 * m_listGeneration, or searches answer from the old index. The tool resolver asks the chip
 * information service which library serves a chip.
 */
#include "host/VaFolder.h"

#include "common/CUUtil.h"
#include "common/PartfactsLoader.h"
#include "host/VaProject.h"

#include <cstring>
#include <strings.h>
#include <vector>

// Indexed by folder kind. The texts are also section names of the project file, so a changed text
// or order would make existing projects read other lists or none.
const char* const kVaFolderNames[kFolderKindCount] = {
    "Internal Asm Folder",        // 0
    "Internal Resource Folder",   // 1
    "External SubProject Folder", // 2
    "Template Folder",            // 3
    "External Asm Folder",        // 4
    "External Definition Folder", // 5
    "External Companion Folder",  // 6
};

namespace {

// Writes the texts as a multi-string through the size-then-fill protocol.
int32_t WriteMultiString(const std::vector<const char*>& texts, char* buffer, int32_t size) {
  C_CUStringList list;
  for (const char* text : texts) list.Add(text);
  const size_t needed = StringListToMultiString(&list, buffer, buffer && size > 0 ? size : 0);
  return static_cast<int32_t>(needed);
}

// Returns the size needed with the terminating null, whether or not the text fitted. A buffer that
// is too small gets an empty text, not a cut one: ".lib" needs 5, so a size of 4 yields "" and 5.
int32_t WriteText(const char* text, char* buffer, int32_t size) {
  const int32_t needed = static_cast<int32_t>(strlen(text)) + 1;
  if (buffer && size > 0) {
    if (needed <= size) memcpy(buffer, text, needed);
    else buffer[0] = '\0';
  }
  return needed;
}

}  // namespace

// ---- Tool resolver ------------------------------------------------------

const char* C_VaToolResolver::GetLibraryPath(const char* chipName) {
  // The returned pointer refers to m_path, so it holds only until the next call on this resolver;
  // IsChipSupported makes such a call too.
  m_path.clear();
  C_PartfactsLoader loader;
  if (!chipName || !loader.LoadFrom(nullptr, m_folder.c_str())) return nullptr;
  I_ChipInfoService* service = loader.GetInstance();
  char name[260] = {};
  if (!service) return nullptr;
  const uint32_t length = service->GetToolLibrary(chipName, m_tool, name, sizeof(name));
  // A length of 260 or more would not fit with its terminating null, so the name is refused
  // instead of being used cut short.
  if (length == 0 || length >= sizeof(name)) return nullptr;
  m_path = m_folder + name;
  if (m_path.size() > kVaMaxPath) {
    m_path.clear();
    return nullptr;
  }
  return m_path.c_str();
}

// A chip counts as supported when a library path can be formed for it; this also replaces the path
// that an earlier GetLibraryPath returned.
int32_t C_VaToolResolver::IsChipSupported(const char* chipName) {
  return GetLibraryPath(chipName) ? 1 : 0;
}

// ---- Folder ---------------------------------------------------------------

C_VaFolder::C_VaFolder(int32_t kind, C_CUIniFile& projectFile, const std::string& projectFolder,
                       I_BuildToolResolver* resolver, I_BuildToolResolver* linkerResolver)
    : m_kind(kind), m_name(kVaFolderNames[kind]), m_projectFolder(projectFolder),
      m_resolver(resolver), m_linkerResolver(linkerResolver) {
  ReadFiles(projectFile, m_name.c_str(), m_projectFolder, m_files);
  // The resolved paths are kept as the baseline that FileListChanged compares with.
  for (int32_t i = 0; i < m_files.GetCount(); ++i) m_filesAsRead.emplace_back(m_files.GetAt(i));
  C_CUStringList names;
  projectFile.GetValueList(m_name.c_str(), "UserSubFolder", names, 0, 0);
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    auto sub = std::make_unique<SubFolder>();
    sub->name = names.GetAt(i);
    // A sub-folder "Drums" of "Internal Asm Folder" has its files in the section "Internal Asm
    // Folder - Drums".
    const std::string section = m_name + " - " + sub->name;
    ReadFiles(projectFile, section.c_str(), m_projectFolder, sub->files);
    m_subFolders.push_back(std::move(sub));
  }
  if (!m_subFolders.empty()) {
    // A stored index outside the sub-folders falls back to the first one, so a folder that has
    // sub-folders starts with a valid selection.
    const int32_t active = projectFile.GetInt(m_name.c_str(), "ActiveSubFolder", 0);
    m_selected = (active >= 0 && active < GetSubFolderCount()) ? active : 0;
  }
}

void C_VaFolder::ReadFiles(C_CUIniFile& file, const char* section, const std::string& folder,
                           C_CUStringList& files) {
  C_CUStringList values;
  file.GetValueList(section, "File", values, 0, 0);
  for (int32_t i = 0; i < values.GetCount(); ++i) {
    // "relative,absolute": the relative path is tried first, then the
    // absolute one, as the values were written.
    const C_CUString first = GetDelimitedField(values.GetAt(i), 1);
    const C_CUString second = GetDelimitedField(values.GetAt(i), 2);
    std::string path = VaResolvePath(folder, first);
    // The second path is taken only when the first names no existing file. It is not checked
    // itself, so a file missing in both places stays listed under its second path.
    if (!second.empty() && !FileExists(path.c_str())) path = VaResolvePath(folder, second);
    if (!path.empty()) files.Add(path.c_str());
  }
}

// Compares text and order, so a moved entry counts as a change, while an added file that was
// removed again does not. The sub-folders' lists are not compared.
bool C_VaFolder::FileListChanged() const {
  if (static_cast<size_t>(m_files.GetCount()) != m_filesAsRead.size()) return true;
  for (int32_t i = 0; i < m_files.GetCount(); ++i) {
    if (m_filesAsRead[static_cast<size_t>(i)] != m_files.GetAt(i)) return true;
  }
  return false;
}

bool C_VaFolder::WriteFileList(C_CUIniFile& projectFile) {
  // Stale numbered keys beyond the new count would be read back as files.
  for (int32_t i = 1; projectFile.GetString(m_name.c_str(), ("File" + std::to_string(i)).c_str(),
                                            0, 0) != nullptr;
       ++i) {
    // The keys are taken in unbroken number order from File1, and the walk ends at the first
    // number without a value.
    projectFile.DeleteKey(m_name.c_str(), ("File" + std::to_string(i)).c_str());
  }
  // With the old keys deleted, an empty list needs nothing written and counts as success.
  if (m_files.GetCount() == 0) return true;
  return projectFile.SetStringList(m_name.c_str(), "File", &m_files, 1, 1, 1) != 0;
}

// The generation covers edits made by this class's methods; the counts also notice entries added
// or removed through the live lists that GetSubFolderFiles hands out. There is one count more than
// sub-folders, for the folder's own list, so an index never built (no counts) is always stale.
bool C_VaFolder::ListedIndexIsCurrent() const {
  if (m_indexedGeneration != m_listGeneration || m_indexedCounts.size() != m_subFolders.size() + 1) {
    return false;
  }
  for (size_t list = 0; list < m_indexedCounts.size(); ++list) {
    if (m_indexedCounts[list] != ListAt(static_cast<int32_t>(list)).GetCount()) return false;
  }
  return true;
}

void C_VaFolder::IndexListedPaths() const {
  m_listed.clear();
  m_listedTexts.clear();
  m_indexedCounts.clear();
  VaFolderPaths folders;  // the listed files' folders, resolved once for the index
  for (int32_t list = 0; list <= static_cast<int32_t>(m_subFolders.size()); ++list) {
    const C_CUStringList& files = ListAt(list);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      // The first listing of a canonical path wins, for each text too.
      const S_Place place = m_listed.emplace(VaCanonicalPath(files.GetAt(i), folders), S_Place{list, i}).first->second;
      // emplace returns the existing entry for a known file, so a file at list 0, index 2 that is
      // listed again in a sub-folder under another spelling gives {0, 2} for both texts.
      m_listedTexts.emplace(files.GetAt(i), place);
    }
    m_indexedCounts.push_back(files.GetCount());
  }
  m_indexedGeneration = m_listGeneration;
}

// The result points into the index and must not be kept across a call that may rebuild it.
const C_VaFolder::S_Place* C_VaFolder::FindListed(const std::string& path) const {
  if (!ListedIndexIsCurrent()) IndexListedPaths();
  if (m_listed.empty()) return nullptr;
  // A path spelled just as it is listed is found here, which spares working out its canonical
  // form.
  const auto text = m_listedTexts.find(path);
  if (text != m_listedTexts.end()) return &text->second;
  const auto found = m_listed.find(VaCanonicalPath(path));
  return found == m_listed.end() ? nullptr : &found->second;
}

// Returns the folder's own spelling of the file, which may differ from the path asked for.
const char* C_VaFolder::ListedPathOf(const std::string& path) const {
  const S_Place* place = FindListed(path);
  return place ? ListAt(place->list).GetAt(place->index) : nullptr;
}

// For a caller that already has the canonical path. There is no look-up by listed text here, so
// the argument must be in the form VaCanonicalPath gives.
const char* C_VaFolder::ListedPathOfCanonical(const std::string& canonical) const {
  if (!ListedIndexIsCurrent()) IndexListedPaths();
  const auto found = m_listed.find(canonical);
  if (found == m_listed.end()) return nullptr;
  return ListAt(found->second.list).GetAt(found->second.index);
}

int32_t C_VaFolder::GetProgramKindText(char* buffer, int32_t bufferSize) {
  return WriteText(m_programKind.c_str(), buffer, bufferSize);
}

int32_t C_VaFolder::GetLibraryKindText(char* buffer, int32_t bufferSize) {
  return WriteText(".lib", buffer, bufferSize);
}

int32_t C_VaFolder::IsToBeBuilt() {
  if (!m_enabled) return 0;
  if (m_files.GetCount() > 0) return 1;
  // With no valid selection this is null, and a folder without files of its own is not built.
  // Files in sub-folders that are not selected do not count.
  I_CUStringList* selected = GetSubFolderFiles(m_selected);
  return selected && selected->GetCount() > 0 ? 1 : 0;
}

const char* C_VaFolder::GetObjectExtension() {
  // Every folder's outputs lie in the one intermediate folder by the base
  // name of their file, and a project's definition, instrument table and
  // CueWeave source commonly share the project's name: the stamp that a
  // definition pass writes (never linked) must not take the place of a
  // source's object, nor the instrument table's that of the definition's.
  switch (m_kind) {
    case kFolderInternalResource:
    case kFolderExternalDefinition: return ".ocd";
    case kFolderExternalSubProject: return ".oct";
    default: return ".oc";
  }
}

int32_t C_VaFolder::GetGeneratedExtensions(char* buffer, int32_t bufferSize) {
  // The translator's output of a source is the source's path with ".APP"
  // appended: it lies beside the source (VaHost removes it there).
  C_CUStringList extensions;
  for (const char* ext : {".oc", ".lst", ".app"}) extensions.Add(ext);
  // The default object extension ".oc" is in the list already; only the kinds with ".ocd" or
  // ".oct" add one here.
  if (!IsStringInList(GetObjectExtension(), &extensions)) extensions.Add(GetObjectExtension());
  C_CUStringList sources;
  GetSourceExtensions(&sources);
  for (int32_t i = 0; i < sources.GetCount(); ++i) {
    extensions.Add((std::string(sources.GetAt(i)) + kVaTranslationSuffix).c_str());
  }
  return static_cast<int32_t>(
      StringListToMultiString(&extensions, buffer, buffer && bufferSize > 0 ? bufferSize : 0));
}

int32_t C_VaFolder::GetOutputExtensions(char* buffer, int32_t bufferSize) {
  return WriteMultiString({m_programKind.c_str(), ".map"}, buffer, bufferSize);
}

void C_VaFolder::GetFiles(I_CUStringList* list) {
  if (list) list->AddList(&m_files);
}

int32_t C_VaFolder::GetFilesText(char* buffer, int32_t bufferSize) {
  const size_t needed = StringListToMultiString(&m_files, buffer, buffer && bufferSize > 0 ? bufferSize : 0);
  return static_cast<int32_t>(needed);
}

// The answer depends on the folder's kind alone; the path is ignored.
int32_t C_VaFolder::HasLinkedOutput(const char*) {
  return (m_kind == kFolderInternalSource || m_kind == kFolderExternalSource) ? 1 : 0;
}

int32_t C_VaFolder::AddFile(const char* path, int32_t position) {
  if (!path || !*path) return 0;
  const std::string full = VaResolvePath(m_projectFolder, path);
  if (full.size() > kVaMaxPath || HoldsFile(full)) return 0;
  // A position outside the list appends. Otherwise the new file goes before the entry at that
  // position: position 1 in A, B gives A, new, B.
  if (position < 0 || position >= m_files.GetCount()) {
    m_files.Add(full.c_str());
  } else {
    C_CUStringList reordered;
    for (int32_t i = 0; i < m_files.GetCount(); ++i) {
      if (i == position) reordered.Add(full.c_str());
      reordered.Add(m_files.GetAt(i));
    }
    m_files = reordered;
  }
  m_changed = true;
  ++m_listGeneration;
  return 1;
}

const char* C_VaFolder::GetCurrentEntry(int32_t index, int32_t) {
  // -1: the folder's current entry, its first file (the file of a folder
  // that holds one: the locate template, the instrument table, the
  // definition), as slot 27 tells whether there is one.
  if (index == -1) index = 0;
  return (index >= 0 && index < m_files.GetCount()) ? m_files.GetAt(index) : nullptr;
}

void C_VaFolder::GetSourceExtensions(I_CUStringList* list) {
  if (!list) return;
  if (m_kind == kFolderInternalResource || m_kind == kFolderExternalDefinition) {
    list->Add(".nres");
  } else {
    list->Add(".asm");
    list->Add(".cwf");
  }
}

// An index out of range selects none (-1), unlike the constructor, which falls back to the first
// sub-folder.
void C_VaFolder::SelectSubFolder(int32_t index) {
  m_selected = (index >= 0 && index < GetSubFolderCount()) ? index : -1;
}

const char* C_VaFolder::GetSubFolderName(int32_t index) {
  if (index < 0 || index >= GetSubFolderCount()) return nullptr;
  return m_subFolders[index]->name.c_str();
}

// Hands out the live list, not a copy. Changes made through it neither set m_changed nor raise the
// generation.
I_CUStringList* C_VaFolder::GetSubFolderFiles(int32_t index) {
  if (index < 0 || index >= GetSubFolderCount()) return nullptr;
  return &m_subFolders[index]->files;
}

const char* C_VaFolder::GetDefaultExtension() {
  switch (m_kind) {
    case kFolderInternalResource:
    case kFolderExternalDefinition: return ".nres";
    case kFolderExternalSubProject: return ".idt";
    case kFolderTemplate: return ".loc";
    default: return ".asm";
  }
}

// A negative index means the folder's own list, any other the sub-folder of that number.
int32_t C_VaFolder::RemoveFile(const char* path, int32_t index) {
  if (!path) return 0;
  C_CUStringList* files = &m_files;
  if (index >= 0) {
    if (index >= GetSubFolderCount()) return 0;
    files = &m_subFolders[static_cast<size_t>(index)]->files;
  }
  // Both sides are made canonical and compared without case, so another spelling of a listed file
  // matches, and every entry for that file goes.
  const std::string wanted = VaCanonicalPath(VaResolvePath(m_projectFolder, path));
  C_CUStringList kept;
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    if (strcasecmp(VaCanonicalPath(files->GetAt(i)).c_str(), wanted.c_str()) != 0) {
      kept.Add(files->GetAt(i));
    }
  }
  // Equal counts mean nothing matched, so the folder is not marked as changed.
  if (kept.GetCount() == files->GetCount()) return 0;
  *files = kept;
  m_changed = true;
  ++m_listGeneration;
  return 1;
}

int32_t C_VaFolder::ContainsFile(const char* path) {
  if (!path || !*path) return 0;
  // The folder's own list is indexed before the sub-folders', so a path
  // that it lists is found there.
  const S_Place* place = FindListed(VaResolvePath(m_projectFolder, path));
  // A file that only a sub-folder lists yields 0.
  return place && place->list == 0 ? 1 : 0;
}

int32_t C_VaFolder::AddSubFolder(const char* name) {
  if (!name || !*name) return 0;
  for (const auto& sub : m_subFolders) {
    // The name is part of the sub-folder's section name, so two equal names would share one
    // section.
    if (strcasecmp(sub->name.c_str(), name) == 0) return 0;
  }
  auto sub = std::make_unique<SubFolder>();
  sub->name = name;
  m_subFolders.push_back(std::move(sub));
  m_changed = true;
  ++m_listGeneration;
  return 1;
}

int32_t C_VaFolder::RemoveSubFolder(int32_t index) {
  if (index < 0 || index >= GetSubFolderCount()) return 0;
  // This destroys the sub-folder's list, and with it any pointer that GetSubFolderFiles gave for
  // it.
  m_subFolders.erase(m_subFolders.begin() + index);
  // Keeps the selection in range: with three sub-folders and index 2 selected, a removal moves it
  // to 1; removing the only one gives -1, no selection.
  if (m_selected >= GetSubFolderCount()) m_selected = GetSubFolderCount() - 1;
  m_changed = true;
  ++m_listGeneration;
  return 1;
}

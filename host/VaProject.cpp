/*
 * Reads the project's settings for the build and works out its paths. Load finds the project's
 * folder first, because relative folders in the file are resolved against it, and stops with a
 * reason at the first unusable value. Some path helpers only edit text, while the canonical ones
 * ask the file system; VaSamePath builds canonical paths itself, but VaIsUnderFolder expects its
 * caller to have done so. The folder lists that Load gathers are handed out later, when the build
 * asks for them.
 */
#include "host/VaProject.h"

#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr const char* kProjectSection = "Project";

// A missing key and a value of blanks both come back as empty text, so callers need one test for
// "not given".
std::string ReadText(C_CUIniFile& file, const char* key) {
  const char* value = file.GetString(kProjectSection, key, 0, 0);
  C_CUString text(value ? value : "");
  text.TrimLeft();
  text.TrimRight();
  return text;
}

}  // namespace

std::string VaWithSeparator(const std::string& folder) {
  // An empty folder must stay empty: with a separator it would become "/", the root.
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

// A missing file takes its folder's real path: if "/p" links to "/q", "/p/new.bin" gives
// "/q/new.bin". If the folder is missing too, the normalized text is returned.
std::string VaCanonicalPath(const std::string& path) {
  std::string text = platform::ToNativePath(path);
  if (text.empty()) return text;
  // No separator is put in between, so this relies on GetCurrentDirectory ending in one.
  if (text[0] != '/') text = platform::GetCurrentDirectory() + text;
  // Comes before realpath, which on a case-sensitive file system finds only names in their exact
  // case.
  text = platform::ResolvePathCase(text);
  char real[PATH_MAX];
  if (realpath(text.c_str(), real)) return real;
  // Steps such as ".." go first, so that the part after the last slash is a real name. A file
  // right under the root has no folder text to resolve and is returned as it is.
  const std::string normal = platform::NormalizePath(text);
  const size_t slash = normal.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && realpath(normal.substr(0, slash).c_str(), real)) {
    return std::string(real) + normal.substr(slash);
  }
  return normal;
}

std::string VaCanonicalPath(const std::string& path, VaFolderPaths& folders) {
  std::string text = platform::ToNativePath(path);
  if (text.empty()) return text;
  if (text[0] != '/') text = platform::GetCurrentDirectory() + text;
  const size_t slash = text.find_last_of('/');
  const std::string_view name = std::string_view(text).substr(slash + 1);
  struct stat st;
  // The short way needs an existing entry with a plain name. lstat looks at the entry itself,
  // where stat would follow a link and hide that the file lies elsewhere.
  if (slash == 0 || name.empty() || name == "." || name == ".." || lstat(text.c_str(), &st) != 0 ||
      S_ISLNK(st.st_mode)) {
    return VaCanonicalPath(path);
  }
  std::string folderText = text.substr(0, slash);
  auto folder = folders.find(folderText);
  if (folder == folders.end()) {
    char real[PATH_MAX];
    const char* resolved = realpath(folderText.c_str(), real);
    // A folder that cannot be resolved is remembered as "", so realpath is not tried on it again;
    // its files take the full way.
    folder = folders.emplace(std::move(folderText), resolved ? resolved : "").first;
  }
  if (folder->second.empty()) return VaCanonicalPath(path);
  // A folder that resolves to the root adds no text of its own, which gives "/name" and not
  // "//name".
  return (folder->second == "/" ? std::string() : folder->second) + "/" + std::string(name);
}

// Neither file has to exist, since a missing one still gets a canonical path.
bool VaSamePath(const std::string& a, const std::string& b) {
  return platform::CompareNoCase(VaCanonicalPath(a).c_str(), VaCanonicalPath(b).c_str()) == 0;
}

bool VaIsUnderFolder(const std::string& canonicalPath, const std::string& canonicalFolder) {
  std::string_view folder(canonicalFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  // Case counts here, unlike in VaSamePath. An empty folder would match every path as a prefix, so
  // it is refused.
  if (folder.empty() || canonicalPath.compare(0, folder.size(), folder) != 0) return false;
  // "/p/ab" starts with "/p/a", but the next character is 'b' and not '/', so it is outside. The
  // root is its own separator and needs no such test.
  return canonicalPath.size() == folder.size() || folder == "/" ||
         canonicalPath[folder.size()] == '/';
}

// Either slash ends the folder: "a\b.prj" gives "a/".
std::string VaFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "./";
  std::string folder = path.substr(0, slash + 1);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

std::string VaResolvePath(const std::string& folder, const std::string& path) {
  std::string text = path;
  std::replace(text.begin(), text.end(), '\\', '/');
  // Empty text stays empty, so a value that is not given does not turn into the folder itself.
  if (text.empty() || text[0] == '/') return text;
  while (text.compare(0, 2, "./") == 0) text.erase(0, 2);
  // With "/p/" and ".\src\a.s" this gives "/p/src/a.s". Any ".." is left in the text.
  return folder + text;
}

// After a false return the values read up to that point stay set, so the object is only partly
// filled.
bool C_VaProject::Load(C_CUIniFile& projectFile, int32_t maxErrors, int32_t maxWarnings,
                       std::string& error) {
  m_projectPath = projectFile.GetFileName();
  m_projectFolder = VaFolderOf(m_projectPath);
  m_chipName = ReadText(projectFile, "ChipName");
  if (m_chipName.empty()) {
    error = m_projectPath + ": section [Project] has no ChipName";
    return false;
  }
  if (m_chipName.size() > 19) {
    error = m_projectPath + ": ChipName '" + m_chipName + "' is longer than 19 characters";
    return false;
  }
  // The variant is never empty: tools that take it as an argument count
  // their arguments.
  m_chipVariant = ReadText(projectFile, "ChipVariant");
  if (m_chipVariant.empty()) m_chipVariant = m_chipName;
  m_outputName = ReadText(projectFile, "OutputName");
  std::string intermediate = ReadText(projectFile, "IntermediateFolder");
  if (intermediate.empty()) intermediate = "Output";
  m_intermediateFolder =
      VaWithSeparator(platform::NormalizePath(VaResolvePath(m_projectFolder, intermediate)));
  // Measured on the final text, its trailing separator included.
  if (m_intermediateFolder.size() > kVaMaxPath) {
    error = m_projectPath + ": the intermediate folder is longer than 259 characters";
    return false;
  }
  m_modeCode = projectFile.GetInt(kProjectSection, "OutputMode", 1);
  m_activeSubProject = projectFile.GetInt(kProjectSection, "ActiveSubProject", 0);
  m_projectType = projectFile.GetInt(kProjectSection, "ProjectType", 0);
  m_locked = projectFile.GetInt(kProjectSection, "Locked", 0) != 0 ? 1 : 0;
  m_memoryCheck = projectFile.GetInt(kProjectSection, "MemoryCheck", 0);

  // The build's counter never reaches a limit below 1, so such a limit
  // would mean "no limit" by accident: it is refused.
  m_maxErrors = maxErrors > 0 ? maxErrors
                              : projectFile.GetInt(kProjectSection, "MaxErrors", kVaDefaultLimit);
  // A command-line limit of 20 wins over the file's 50; with 0 the file's 50 counts, and without a
  // key the default.
  m_maxWarnings = maxWarnings > 0
                      ? maxWarnings
                      : projectFile.GetInt(kProjectSection, "MaxWarnings", kVaDefaultLimit);
  const struct {
    const char* key;
    int32_t value;
  } limits[] = {{"MaxErrors", m_maxErrors}, {"MaxWarnings", m_maxWarnings}};
  // A command-line limit is above 0 when it is used, so a value refused here comes from the
  // project file.
  for (const auto& limit : limits) {
    if (limit.value < 1) {
      error = m_projectPath + ": [Project] " + limit.key + " must be at least 1, not " +
              std::to_string(limit.value);
      return false;
    }
  }
  m_includeFolders = ReadFolderList(projectFile, "IncludeFolder");
  m_libraryFolders = ReadFolderList(projectFile, "LibraryFolder");
  m_searchFolders = ReadFolderList(projectFile, "SearchFolder");
  return true;
}

std::vector<std::string> C_VaProject::ReadFolderList(C_CUIniFile& file, const char* prefix) const {
  std::vector<std::string> folders;
  C_CUStringList list;
  file.GetValueList(kProjectSection, prefix, list, 0, 0);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    const C_CUString field = GetDelimitedField(list.GetAt(i), 1);
    // An empty field is skipped, as it would pass through both helpers unchanged and end up as an
    // empty folder.
    if (!field.empty()) folders.push_back(VaWithSeparator(VaResolvePath(m_projectFolder, field)));
  }
  return folders;
}

// The caller's list is added to and not cleared; a null list is ignored.
void C_VaProject::AppendTo(const std::vector<std::string>& folders, I_CUStringList* list) {
  if (!list) return;
  for (const std::string& folder : folders) list->Add(folder.c_str());
}

const char* C_VaProject::GetOutputName() {
  // No name is told by null, not by empty text. The pointer holds only until the name is next
  // changed.
  return m_outputName.empty() ? nullptr : m_outputName.c_str();
}

void C_VaProject::AddIncludeFolders(I_CUStringList* list) { AppendTo(m_includeFolders, list); }
void C_VaProject::AddLibraryFolders(I_CUStringList* list) { AppendTo(m_libraryFolders, list); }
void C_VaProject::AddMoreIncludeFolders(I_CUStringList* list) { AppendTo(m_searchFolders, list); }

void C_VaProject::SetLibraryPresent(int32_t which, int32_t present) {
  // Other values of `which` are ignored.
  if (which == 1) m_memoryCheckLibrary = present ? 1 : 0;
}

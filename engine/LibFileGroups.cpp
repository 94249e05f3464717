/*
 * Finds the files that serve one chip by following two levels of an ini file: a list section's
 * numbered entries lead to a group section, and that section's keys give a folder and file names.
 * FindEntry does the first level, while ReadValue and GetSectionFolder do the second; GetGroupFile
 * and AppendSectionFiles join the two parts into paths. The public lookups further down mostly
 * choose a section and key and build a destination from the result. They share one ini snapshot,
 * loaded on first use, whereas the keyword lookup reads its own configuration file.
 */
#include "engine/LibFileGroups.h"

#include "common/CUMsgHandler.h"
#include "common/CUUtil.h"
#include "platform/Path.h"

#include <string>

namespace {

constexpr const char* kGroupKey = "Group";
constexpr const char* kFilePathKey = "FilePath";
constexpr const char* kFileKey = "File";
constexpr const char* kKeywordIniKey = "KeyWordIni";
constexpr const char* kIdeConfigName = "Loom.cfg";

// A value of a group section: the comment cut off (from the first ';',
// with the blanks before it).
C_CUString ReadValue(const C_ProfileSnapshot& ini, const char* section, const char* key) {
  // With the value "fw/lib ; main" the cut falls at the semicolon and the blank before it goes
  // too, leaving "fw/lib". Blanks are trimmed here only when a comment was cut.
  std::string value = ini.GetText(section, key);
  const size_t cut = value.find(';');
  if (cut != std::string::npos) {
    value.resize(cut);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  }
  return C_CUString(value);
}

// 1 when field 2, 3, ... of the entry (up to the first empty field) names
// the chip, compared whole and without regard to case.
bool EntryServesChip(const char* entry, const C_CUString& chip) {
  // Field 1 is the section name, so the chips start at field 2. The empty field is the only end
  // mark, so a chip written after an empty field is not found.
  for (int n = 2;; ++n) {
    C_CUString field = GetDelimitedField(entry, n);
    if (field.empty()) return false;
    if (field.CompareNoCase(chip.c_str()) == 0) return true;
  }
}

// Lets callers append a file name directly. An empty folder stays empty, since a lone separator
// would turn it into the root.
C_CUString WithSeparator(const C_CUString& folder) {
  if (folder.empty() || platform::IsSeparator(folder.back())) return folder;
  return folder + "/";
}

}  // namespace

// Only the paths and the chip name are stored; the ini is not read until a lookup needs it.
C_LibFileGroups::C_LibFileGroups(const char* libraryPath, const char* chipName)
    : m_libraryPath(libraryPath), m_iniPath(IniPathFor(libraryPath)), m_chipName(chipName) {}

// A null or empty library path gives an empty ini path, which FindFileGroup takes as "no group"
// without trying to read anything.
C_CUString C_LibFileGroups::IniPathFor(const char* libraryPath) {
  if (!libraryPath || !*libraryPath) return C_CUString();
  return C_CUString(platform::PathRenameExtension(libraryPath, ".ini"));
}

// The snapshot member is mutable so that const lookups can fill it. Changes made to the ini after
// the first lookup are not seen by this object.
const C_ProfileSnapshot& C_LibFileGroups::Ini() const {
  if (!m_ini) m_ini = std::make_shared<const C_ProfileSnapshot>(m_iniPath.c_str());
  return *m_ini;
}

int C_LibFileGroups::FindEntry(const C_ProfileSnapshot& ini, const char* section,
                               const char* prefix, C_CUString& group) const {
  group.Empty();
  if (!section || m_chipName.empty()) return 0;
  // The keys must be numbered without a gap, as the first missing or empty one ends the search.
  // With Group1 "SecA,X1" and Group2 "SecB,X2,X3", chip x3 fails on the first entry, matches field
  // 3 of the second and yields SecB.
  for (int n = 1;; ++n) {
    const std::string key = std::string(prefix) + std::to_string(n);
    // Read raw and not through ReadValue: a semicolon separates fields here, and cutting at it
    // would lose the chips behind it.
    const std::string entry = ini.GetText(section, key.c_str());
    if (entry.empty()) return 0;
    C_CUString name = GetDelimitedField(entry.c_str(), 1);
    // An entry without a section name names no group, whatever its chips.
    if (name.empty() || !EntryServesChip(entry.c_str(), m_chipName)) continue;
    group = name;
    return 1;
  }
}

int C_LibFileGroups::FindFileGroup(const char* listSection, C_CUString& iniPath,
                                   C_CUString& group) const {
  // Set before any test, so the caller can name the ini even when no group is found.
  iniPath = m_iniPath;
  group.Empty();
  if (m_iniPath.empty()) return 0;
  return FindEntry(Ini(), listSection, kGroupKey, group);
}

int C_LibFileGroups::FindFileGroup(const char* listSection, C_CUString& group) const {
  C_CUString iniPath;
  return FindFileGroup(listSection, iniPath, group);
}

int C_LibFileGroups::ReadGroupValue(const char* listSection, const char* key,
                                    C_CUString& out) const {
  out.Empty();
  C_CUString group;
  if (!FindFileGroup(listSection, group)) return 0;
  out = ReadValue(Ini(), group.c_str(), key);
  // A key that is missing and one that holds nothing but a comment give the same answer, 0.
  return out.empty() ? 0 : 1;
}

int C_LibFileGroups::ResolveFolder(const C_CUString& value, C_CUString& folder) const {
  // ResolvePath changes its argument in place, so it works on a copy of the value.
  C_CUString path = value;
  // Kind 2 makes the path absolute without checking it; an empty FilePath
  // is the library's own folder.
  if (!ResolvePath(m_libraryPath.c_str(), path, CHECK_ABSOLUTE, REPORT_SILENT)) {
    folder.Empty();
    return 0;
  }
  // "." and "name\.." steps inside the value are taken out, so that the
  // folder reads as the one it names.
  folder = WithSeparator(C_CUString(platform::NormalizePath(path)));
  return 1;
}

// A section without a FilePath key still succeeds, because its empty value resolves to the
// library's folder.
int C_LibFileGroups::GetSectionFolder(const char* section, C_CUString& folder) const {
  return ResolveFolder(ReadValue(Ini(), section, kFilePathKey), folder);
}

int C_LibFileGroups::GetGroupFolder(const char* listSection, C_CUString& folder) const {
  folder.Empty();
  C_CUString group;
  if (!FindFileGroup(listSection, group)) return 0;
  return GetSectionFolder(group.c_str(), folder);
}

int C_LibFileGroups::GetGroupFile(const char* listSection, const char* key,
                                  C_CUString& path) const {
  path.Empty();
  C_CUString group;
  if (!FindFileGroup(listSection, group)) return 0;
  C_CUString name = ReadValue(Ini(), group.c_str(), key);
  C_CUString folder;
  if (name.empty() || !GetSectionFolder(group.c_str(), folder)) return 0;
  // The folder already ends with a separator. Whether the file exists is not checked, so a result
  // of 1 means only that the ini names it.
  path = folder + name;
  return 1;
}

int C_LibFileGroups::AppendSectionFiles(const char* section, const char* key,
                                        I_CUStringList* list) const {
  C_CUString folder;
  if (!list || !GetSectionFolder(section, folder)) return 0;
  int added = 0;
  // Numbering stops at the first gap: with File1, File2 and File4 present, two paths are added and
  // File4 is not read. Entries already in the list stay.
  for (int n = 1;; ++n) {
    const std::string numbered = std::string(key) + std::to_string(n);
    C_CUString name = ReadValue(Ini(), section, numbered.c_str());
    if (name.empty()) break;
    list->Add((folder + name).c_str());
    ++added;
  }
  return added;
}

int C_LibFileGroups::GetGroupFileList(const char* listSection, const char* key,
                                      I_CUStringList* list) const {
  C_CUString group;
  if (!FindFileGroup(listSection, group)) return 0;
  return AppendSectionFiles(group.c_str(), key, list);
}

int C_LibFileGroups::GetCwfTemplate(const char* key, const char* projectPath,
                                    const char* extension, C_CUString& source,
                                    C_CUString& dest) const {
  // GetGroupFile empties its output at once, so a local takes the result and the caller's texts
  // stay unchanged on failure.
  C_CUString path;
  if (!GetGroupFile(kCwfTemplateFiles, key, path)) return 0;
  source = path;
  // Only the name part of the template is used: a TableFile "tpl/Table.inc" is to become "Table.h"
  // in the project folder.
  dest = C_CUFilePath(projectPath).GetFolder() + C_CUFilePath(path.c_str()).GetName() + extension;
  return 1;
}

int C_LibFileGroups::GetCwfTableFile(const char* projectPath, C_CUString& source,
                                     C_CUString& dest) const {
  return GetCwfTemplate("TableFile", projectPath, ".h", source, dest);
}

int C_LibFileGroups::GetCwfParamFile(const char* projectPath, C_CUString& source,
                                     C_CUString& dest) const {
  return GetCwfTemplate("ParamFile", projectPath, ".h", source, dest);
}

int C_LibFileGroups::GetCwfTextFile(const char* projectPath, C_CUString& source,
                                    C_CUString& dest) const {
  return GetCwfTemplate("TxtFile", projectPath, ".txt", source, dest);
}

int C_LibFileGroups::GetCwfSourceFile(const char* projectPath, C_CUString& source,
                                      C_CUString& dest) const {
  C_CUString path;
  if (!GetGroupFile(kCwfTemplateFiles, "CWFFile", path)) return 0;
  source = path;
  // Takes its name from the project and not from the template, unlike the files made by
  // GetCwfTemplate.
  dest = C_CUFilePath(projectPath).GetPathWithoutExt() + ".cwf";
  return 1;
}

int C_LibFileGroups::GetCwfKernelFile(int32_t kernelDisclosure, C_CUString& source) const {
  C_CUString path;
  if (!GetGroupFile(kCwfTemplateFiles, "KernelFile", path)) return 0;
  // For "k/Kern.asm" this gives "k/Kern_un.asm"; any other value of kernelDisclosure keeps the
  // file that the ini names.
  if (kernelDisclosure == 1) {
    const C_CUFilePath kernel(path.c_str());
    path = kernel.GetFolder() + kernel.GetName() + "_un.asm";
  }
  source = path;
  return 1;
}

// Pass the same kernelDisclosure as to GetCwfKernelFile, because the "_un" suffix carries over
// into the object's name. The folder is joined as it stands and must end with its separator.
int C_LibFileGroups::GetCwfKernelObject(int32_t kernelDisclosure, const char* objectFolder,
                                        const char* objectExtension, C_CUString& object) const {
  C_CUString kernel;
  if (!GetCwfKernelFile(kernelDisclosure, kernel)) return 0;
  object = C_CUString(objectFolder) + C_CUFilePath(kernel.c_str()).GetName() + objectExtension;
  return 1;
}

int C_LibFileGroups::GetLibraryResourceFile(const char* projectPath, C_CUString& source,
                                            C_CUString& dest) const {
  C_CUString path;
  if (!GetGroupFile(kLibraryFiles, "ResFile", path)) return 0;
  C_CUString name;
  // The value is read again because path already has the folder in front. The destination keeps
  // the whole value, including its extension and any subfolder.
  ReadGroupValue(kLibraryFiles, "ResFile", name);
  source = path;
  dest = C_CUFilePath(projectPath).GetFolder() + name;
  return 1;
}

int C_LibFileGroups::GetDefaultSynthesisLibrary(int32_t modeCode, C_CUString& path) const {
  path.Empty();
  if (modeCode != 1) return 0;
  // File1 is read here as a single key; further numbered files are not looked at.
  return GetGroupFile(kLibraryFiles, "File1", path);
}

int C_LibFileGroups::GetLibraryFolder(C_CUString& folder) const {
  return GetGroupFolder(kLibraryFiles, folder);
}

int C_LibFileGroups::GetCtFile(C_CUString& source) const {
  return GetGroupFile(kLibraryFiles, "CTFile", source);
}

// As with the kernel object, objectFolder must bring its own trailing separator.
int C_LibFileGroups::GetCtObject(const char* objectFolder, const char* objectExtension,
                                 C_CUString& object) const {
  C_CUString source;
  if (!GetCtFile(source)) return 0;
  object = C_CUString(objectFolder) + C_CUFilePath(source.c_str()).GetName() + objectExtension;
  return 1;
}

int C_LibFileGroups::GetUserConfigurationFile(C_CUString& path) const {
  C_CUString folder;
  if (!GetLibraryFolder(folder)) return 0;
  // This file name is fixed in the code; the ini supplies only the folder.
  path = folder + "User_Configuration.ini";
  return 1;
}

int C_LibFileGroups::GetProjectTemplates(I_CUStringList* list) const {
  return GetGroupFileList(kTemplateFiles, kFileKey, list);
}

int C_LibFileGroups::GetIdtTemplate(int32_t projectMode, C_CUString& path) const {
  return GetGroupFile(projectMode == 2 ? kCwfTemplateFiles : kTemplateFiles, "IDTFile", path);
}

// Goes straight to the section without matching the chip, and turns the number of files added into
// a yes or no.
int C_LibFileGroups::GetFixedCodeFiles(I_CUStringList* list) const {
  return AppendSectionFiles(kFixedCodeFiles, kFileKey, list) > 0 ? 1 : 0;
}

int C_LibFileGroups::FindKeywordIni(const char* section, C_CUString& name) const {
  const C_CUString ideConfig = C_CUFilePath(m_libraryPath.c_str()).GetFolder() + kIdeConfigName;
  // The configuration is read anew on each call; the temporary snapshot lives until FindEntry has
  // returned, and the name is copied out by then.
  return FindEntry(C_ProfileSnapshot(ideConfig.c_str()), section, kKeywordIniKey, name);
}

// The file groups of the build library's own ini file.
//
// Everything chip-specific that a project takes from outside its folder --
// the project templates, the CueWeave kernel and table templates, the
// firmware library with its configuration, the fixed-code objects -- is
// named in the ini file that lies beside the build library (the library's
// path with its extension replaced by ".ini"), never in the code. Its list
// sections ("Template Files", "CWF Template Files", "Library Files") hold
// numbered `Group` keys; each entry is "section, chip, chip, ..." (fields
// separated by ',' or ';') and names the group section that serves those
// chips. A group section has a `FilePath` folder (relative to the library's
// folder) and keys that name files in it. "FixedCode Files" is one such
// section for every chip.
//
// The same group scheme chooses the editor keyword ini of a chip in the IDE
// configuration "Loom.cfg" beside the library (numbered `KeyWordIni` keys).
//
// Nothing here reports: a missing ini, section, group or key answers "not
// found" (0 or empty texts) and the caller decides. Nothing touches a file
// except by reading the two ini files; an object reads the library's ini
// once, at its first lookup, and answers every later one from what it read.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/ProfileSnapshot.h"

#include <cstdint>
#include <memory>

class C_LibFileGroups {
 public:
  // The list sections of the library's ini.
  static constexpr const char* kTemplateFiles = "Template Files";
  static constexpr const char* kCwfTemplateFiles = "CWF Template Files";
  static constexpr const char* kLibraryFiles = "Library Files";
  static constexpr const char* kFixedCodeFiles = "FixedCode Files";

  // libraryPath: the build library's file (its folder anchors every
  // relative FilePath). chipName: the project's chip name, compared whole
  // and without regard to case with the chips of the group entries.
  C_LibFileGroups(const char* libraryPath, const char* chipName);

  // The library's ini: its path with the extension replaced by ".ini".
  static C_CUString IniPathFor(const char* libraryPath);
  const C_CUString& GetIniPath() const { return m_iniPath; }

  // Group lookup: 1 and the group's section name when an entry of the
  // list section serves the chip (the first such entry in key order);
  // otherwise 0 and empty text. The ini path is given back in any case.
  int FindFileGroup(const char* listSection, C_CUString& iniPath, C_CUString& group) const;
  int FindFileGroup(const char* listSection, C_CUString& group) const;

  // A value of the chip's group section, its comment (from the first ';')
  // and the blanks before it cut off. 0 and empty text when there is no
  // group or the value is empty.
  int ReadGroupValue(const char* listSection, const char* key, C_CUString& out) const;
  // The group's FilePath resolved against the library's folder, ending
  // with a separator. 0 and empty text without a group or when the path
  // climbs above the root.
  int GetGroupFolder(const char* listSection, C_CUString& folder) const;
  // FilePath + the value of the key. 0 and empty text without a group or
  // value.
  int GetGroupFile(const char* listSection, const char* key, C_CUString& path) const;
  // FilePath + the value of each numbered key (key1, key2, ... up to the
  // first missing or empty one), appended in key order. Returns the number
  // appended.
  int GetGroupFileList(const char* listSection, const char* key, I_CUStringList* list) const;

  // ---- The lookups of the build object -----------------------------
  // Each takes the project path where it makes a destination (the project
  // folder is its folder). A lookup that finds no group or key leaves its
  // texts unchanged and answers 0.

  // "CWF Template Files" TableFile, ParamFile: destination = project folder
  // + the source's name + ".h"; TxtFile: + ".txt"; CWFFile: the project
  // path without its extension + ".cwf".
  int GetCwfTableFile(const char* projectPath, C_CUString& source, C_CUString& dest) const;
  int GetCwfParamFile(const char* projectPath, C_CUString& source, C_CUString& dest) const;
  int GetCwfTextFile(const char* projectPath, C_CUString& source, C_CUString& dest) const;
  int GetCwfSourceFile(const char* projectPath, C_CUString& source, C_CUString& dest) const;
  // "CWF Template Files" KernelFile; with kernelDisclosure 1 the disclosed
  // kernel beside it: its folder + its name + "_un.asm".
  int GetCwfKernelFile(int32_t kernelDisclosure, C_CUString& source) const;
  // The kernel's object: objectFolder + the kernel source's name +
  // objectExtension.
  int GetCwfKernelObject(int32_t kernelDisclosure, const char* objectFolder,
                         const char* objectExtension, C_CUString& object) const;
  // "Library Files" ResFile: source FilePath + value, destination the
  // project folder + value.
  int GetLibraryResourceFile(const char* projectPath, C_CUString& source,
                             C_CUString& dest) const;
  // "Library Files" File1, asked only for mode code 1: 0 and empty text for
  // any other mode, without reading the ini.
  int GetDefaultSynthesisLibrary(int32_t modeCode, C_CUString& path) const;
  // "Library Files" FilePath, resolved.
  int GetLibraryFolder(C_CUString& folder) const;
  // "Library Files" CTFile, and its object: objectFolder + its name +
  // objectExtension.
  int GetCtFile(C_CUString& source) const;
  int GetCtObject(const char* objectFolder, const char* objectExtension,
                  C_CUString& object) const;
  // "Library Files" FilePath + "User_Configuration.ini", the library's copy
  // of the user configuration.
  int GetUserConfigurationFile(C_CUString& path) const;
  // "Template Files" numbered File keys: the project templates, appended
  // in key order; the number appended.
  int GetProjectTemplates(I_CUStringList* list) const;
  // The IDT template (IDTFile) of "CWF Template Files" in a CueWeave
  // project (mode 2), else of "Template Files".
  int GetIdtTemplate(int32_t projectMode, C_CUString& path) const;
  // "FixedCode Files" (no group): FilePath + each numbered File value,
  // appended in key order; 0 when there is no File1.
  int GetFixedCodeFiles(I_CUStringList* list) const;

  // The keyword ini of the chip in "Loom.cfg" beside the library: the
  // group scheme over the numbered KeyWordIni keys of the section; 1 and
  // field 1 of the first entry that serves the chip, else 0 and empty.
  int FindKeywordIni(const char* section, C_CUString& name) const;

 private:
  // The library's ini as read at the first lookup.
  const C_ProfileSnapshot& Ini() const;
  // The group scheme over the numbered keys `prefix` of a section of `ini`.
  int FindEntry(const C_ProfileSnapshot& ini, const char* section, const char* prefix,
                C_CUString& group) const;
  // Resolves a FilePath value against the library's folder.
  int ResolveFolder(const C_CUString& value, C_CUString& folder) const;
  // FilePath and the values of numbered keys of any section.
  int GetSectionFolder(const char* section, C_CUString& folder) const;
  int AppendSectionFiles(const char* section, const char* key, I_CUStringList* list) const;
  // A CWF template: source from the key, destination the project folder +
  // the source's name + the extension.
  int GetCwfTemplate(const char* key, const char* projectPath, const char* extension,
                     C_CUString& source, C_CUString& dest) const;

  C_CUString m_libraryPath;
  C_CUString m_iniPath;
  C_CUString m_chipName;
  mutable std::shared_ptr<const C_ProfileSnapshot> m_ini;
};

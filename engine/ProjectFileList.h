// The project file list: every file that makes up a project, in a fixed
// order, so that a project can be locked and packed. The sources come
// first, each followed by its object and by the files it includes; then
// the resource and template folders, the resource binaries, the equation
// object, the system-clock object, the synthesis library, the link
// libraries and the frozen ".Fix" copy of the internal ROM code.
//
// Paths are compared without regard to case; the first spelling of a file
// is kept (a path that opens a file is never upper-cased). Each entry is
// looked up once in a hash set, so the list grows linearly with the
// project.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the list takes of the build object; each callback appends to its
// list or fills its texts (plain vectors: the list is made once, at the end). Any may be empty (the step then adds nothing).
struct ProjectFileSource {
  int32_t projectMode = 0;  // 2: a CueWeave project
  // The files of a folder kind.
  std::function<void(int32_t kind, std::vector<std::string>& files)> folderFiles;
  // The object path of a source of the internal source folder.
  std::function<C_CUString(const char* source)> objectOf;
  // The files a source includes (the build environment's record).
  std::function<void(const char* source, std::vector<std::string>& files)> includesOf;
  // The CueWeave source, table and parameter files of the project.
  std::function<void(std::vector<std::string>& files)> cueWeaveFiles;
  // The resource binaries, the equation object, the system-clock object
  // (when the options use a synthesis library).
  std::function<void(std::vector<std::string>& files)> resourceFiles;
  std::function<void(std::vector<std::string>& files)> equationObjects;
  std::function<void(std::vector<std::string>& files)> clockObject;
  // The synthesis library option, kept also when empty.
  std::function<C_CUString()> synthesisLibrary;
  // The link libraries where the library search finds them.
  std::function<void(std::vector<std::string>& files)> linkLibraries;
  // The output of the linked file name with ".Fix" for its extension;
  // empty when there is no output name.
  std::function<C_CUString()> fixedCodeCopy;
};

// Empties the list and fills it with the project's files, each once.
void CollectProjectFiles(const ProjectFileSource& source, C_CUStringList& list);

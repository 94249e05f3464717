// The dependency record of a VaCmd project: for each assembled source the
// include files and the data files that the assembler library named, kept
// in the intermediate folder so that the next process can tell whether an
// output is still current.
//
// The record is a text file, one entry a line:
//   VaCmd dependency record 3
//   mark<TAB>reassemble       (optional: the build state's marks that a
//   mark<TAB>relink            later process must still see)
//   source<TAB><path>
//   include<TAB><path>        (belongs to the source line above it)
//   used<TAB><path>
//   statistics<TAB><path>     (the source or one of its includes, for which
//                              the project information hub held statistics)
//   end
// The hub lives in one process only: a source whose statistics a fresh hub
// lacks must be translated again before the build relies on them (an
// equation's symbol, a resource that the source plays).
// Lines "binary<TAB>..." that an earlier VaCmd wrote into records of this
// form are read past. A record of the second form ("... record 2") is
// still read, as one of the first form ("... record 1", no statistics
// lines either); as that does not say which sources fed the hub, each
// source counts as one that did (statistics line: the source itself).
// A record that does not have one of these forms in every line (another
// first line, an unknown tag, a dependency before any source, a NUL byte,
// no "end" line) is refused as a whole: every source then counts as out of
// date.
#pragma once
#include "platform/Path.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A used file's path. The sources of a project play the same sounds, so
// their used files name the same paths many times over: each text is held
// once and shared by the lists that name it.
using VaSharedPath = std::shared_ptr<const std::string>;

struct S_VaSourceDependencies {
  std::string source;  // the path as the build named it
  std::vector<std::string> includedFiles;
  std::vector<VaSharedPath> usedFiles;  // never null
  // The files (the source, its includes) that the hub held statistics for.
  std::vector<std::string> statisticsFiles;
};

// By source path, without regard to case; a look-up by a `const char*` or a
// view copies nothing.
using VaDependencyMap = std::unordered_map<std::string, S_VaSourceDependencies,
                                           platform::NoCaseHash, platform::NoCaseEqual>;
using VaDependencyEntry = VaDependencyMap::value_type;

// The build state's two marks: every source must be assembled again, the
// program must be linked again.
struct S_VaBuildMarks {
  bool reassemble = false;
  bool relink = false;
};

// The entries in the order of their source paths without regard to case
// (the order of the record), each once.
std::vector<const VaDependencyEntry*> VaDependenciesInOrder(const VaDependencyMap& records);

// Parses the bytes of a record into `out` (emptied first). False, with it
// left empty, when the record is malformed.
bool ParseVaDependencyRecord(const std::string& bytes, VaDependencyMap& out,
                             S_VaBuildMarks& marks);

// The record text of the map (sources in the record's order) and the marks.
std::string FormatVaDependencyRecord(const VaDependencyMap& records, const S_VaBuildMarks& marks);

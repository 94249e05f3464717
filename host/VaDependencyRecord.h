// The dependency record of a VaCmd project: for each assembled source the
// include files and the data files that the assembler library named, kept
// in the intermediate folder so that the next process can tell whether an
// output is still current.
//
// The record is a text file, one entry a line:
//   VaCmd dependency record 5
//   project<TAB><path>        (the project file the record was kept for)
//   mark<TAB>reassemble       (optional: the build state's marks that a
//   mark<TAB>relink            later process must still see)
//   source<TAB><path>
//   include<TAB><path>        (belongs to the source line above it)
//   used<TAB><path>
//   searched<TAB><path>       (a used file of the source that the
//                              translation found by looking through its
//                              search folders, as it does an include: an
//                              instrument file of a DEFINS)
//   probed<TAB><path>         (where an include or a searched file of the
//                              source was looked for before it was found,
//                              and nothing was)
//   statistics<TAB><path>     (the source or one of its includes, for which
//                              the project information hub held statistics)
//   input<TAB><size><TAB><seconds><TAB><nanoseconds><TAB><changed seconds>
//        <TAB><changed nanoseconds><TAB><inode><TAB><path>
//                             (what identified the content of a file that
//                              the last good build read: its size, its
//                              last-write time, the time of its last change
//                              of content or status, and its inode, in
//                              decimal)
//   output<TAB>...<TAB><path> (the same for a file of the intermediate
//                              folder as the last build left it)
//   end
// A file whose identity differs from its input line has changed since
// that build, whatever its time says; a file without one is judged by its
// time alone. An output whose identity differs from its output line was
// changed by someone else than the build (damaged, edited, put back from
// a copy); a record kept for another project path belongs to a project
// that was moved or copied since. Either makes the next build build
// everything.
// The hub lives in one process only: a source whose statistics a fresh hub
// lacks must be translated again before the build relies on them (an
// equation's symbol, a resource that the source plays).
// Lines "binary<TAB>..." that an earlier VaCmd wrote into records of the
// third form are read past. A record of the fourth form ("... record 4",
// no project and no output lines) is still read, as one kept for this
// place that knows no outputs. A record of the third form ("... record 3", no
// probed and no input lines) is still read, as one of the second form
// ("... record 2") and one of the first form ("... record 1", no
// statistics lines either); as that does not say which sources fed the
// hub, each source counts as one that did (statistics line: the source
// itself).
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
  // Paths where an include or a searched file was looked for, before the
  // folder it was found in, that named no file then: a file that appears
  // there is taken by the next translation instead.
  std::vector<std::string> probedFiles;
  // Used files that the translation found by looking through its search
  // folders, as it finds an include (an instrument file of a DEFINS).
  std::vector<std::string> searchedFiles{};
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

// What identifies a file's content: a file written again, replaced by
// another (a copy, an older revision) or touched differs in one of them.
struct S_VaFileIdentity {
  uint64_t size = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  // The last change of content or status: a file written again in place
  // with its size and last-write time put back differs here.
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  uint64_t inode = 0;
  bool operator==(const S_VaFileIdentity&) const = default;
};
// By path, without regard to case.
using VaInputIdentities = std::unordered_map<std::string, S_VaFileIdentity, platform::NoCaseHash,
                                             platform::NoCaseEqual>;

// What the record keeps of the files around the build: the project file's
// path, the identities of the inputs the last good build read and of the
// outputs it left.
struct S_VaKeptFiles {
  std::string project;  // empty: the record does not say
  VaInputIdentities inputs;
  VaInputIdentities outputs;
  bool operator==(const S_VaKeptFiles&) const = default;
};

// Parses the bytes of a record into `out` (emptied first) and, when given,
// `kept` (emptied first). False, with all left empty, when the record is
// malformed.
bool ParseVaDependencyRecord(const std::string& bytes, VaDependencyMap& out,
                             S_VaBuildMarks& marks, S_VaKeptFiles* kept = nullptr);

// The record text of the project, the marks, the map (sources in the
// record's order), the inputs and the outputs (each in the order of their
// paths without regard to case).
std::string FormatVaDependencyRecord(const VaDependencyMap& records, const S_VaBuildMarks& marks,
                                     const S_VaKeptFiles* kept = nullptr);

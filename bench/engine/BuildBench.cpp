// The build library's project file list:
// - CollectProjectFiles over 2,000 and 20,000 sources whose include lists
//   share files (a third of the entries repeat, in mixed case), against
//   awk '!s[tolower($0)]++' over the same entries in the same order; the
//   ratio should stay at 1 or below, and the growth from 2,000 to 20,000 at
//   12 or below (no walk over the list per entry). Each figure is a median
//   of several runs.
// The file comparison of a restore and of the internal code check is timed
// against cmp by bench/engine/run.sh.
#include "engine/IDEBuildK640.h"
#include "engine/ProjectFileList.h"
#include "platform/File.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Seconds(start);
}

// Sources Src<i>.asm, each including two files of its own and one file
// that three sources share, spelled in capitals by two of them: a part of
// the entries repeat an earlier one in another case.
struct Project {
  explicit Project(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "Src" + std::to_string(i);
      sources.push_back("/p/src/" + name + ".asm");
      index["/p/src/" + name + ".asm"] = i;
      objects.push_back("/p/src/" + name + ".oc");
      const std::string shared = i % 3 == 0 ? "/p/inc/shared" + std::to_string(i / 3) + ".inc"
                                            : "/P/INC/SHARED" + std::to_string(i / 3) + ".INC";
      includes.push_back({"/p/inc/" + name + "_a.inc", "/p/inc/" + name + "_b.inc", shared});
    }
    // The host's answers. The list asks about the sources in the order the
    // host gave them, so the double answers from a cursor and looks a name
    // up only when it is asked out of order: what is timed is the list's
    // work, not a hash map of the double's own.
    source.folderFiles = [this](int32_t kind, std::vector<std::string>& files) {
      if (kind == 0) files.insert(files.end(), sources.begin(), sources.end());
    };
    source.objectOf = [this](const char* file) { return C_CUString(objects[Index(file, objectCursor)]); };
    source.includesOf = [this](const char* file, std::vector<std::string>& files) {
      const std::vector<std::string>& own = includes[Index(file, includeCursor)];
      files.insert(files.end(), own.begin(), own.end());
    };
    source.synthesisLibrary = [] { return C_CUString("/lib/ZSynK640x.lib"); };
    source.fixedCodeCopy = [] { return C_CUString("/p/Output/Demo.Fix"); };
  }
  // The number of a source: the one after the last answer when the name is
  // that one's, else found by name.
  size_t Index(const char* file, size_t& cursor) const {
    if (cursor >= sources.size() || sources[cursor] != file) cursor = index.at(file);
    return cursor++;
  }
  // The same entries, in order, before de-duplication.
  std::string Entries() const {
    std::string text;
    for (const std::string& file : sources) text += file + "\n";
    for (size_t i = 0; i < sources.size(); ++i) {
      text += objects[i] + "\n";
      for (const std::string& include : includes[i]) text += include + "\n";
    }
    return text + "/lib/ZSynK640x.lib\n/p/Output/Demo.Fix\n";
  }

  std::vector<std::string> sources;
  std::unordered_map<std::string, size_t> index;
  std::vector<std::string> objects;
  std::vector<std::vector<std::string>> includes;
  mutable size_t objectCursor = 0, includeCursor = 0;
  ProjectFileSource source;
};

// Each figure is the median of this many runs: the machine may be busy.
constexpr int kRuns = 11;

template <typename F>
double Median(F run) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) times.push_back(run());
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double TimeCollect(int count, size_t* listed) {
  Project project(count);
  return Median([&] {
    C_CUStringList list;
    const auto start = std::chrono::steady_clock::now();
    CollectProjectFiles(project.source, list);
    const double seconds = Seconds(start);
    *listed = static_cast<size_t>(list.GetCount());
    return seconds;
  });
}

void CompareCollect(const std::string& folder) {
  size_t small = 0, large = 0;
  const double t2k = TimeCollect(2000, &small);
  const double t20k = TimeCollect(20000, &large);
  const std::string entries = folder + "entries.txt";
  platform::WriteWholeFile(entries, Project(20000).Entries());
  const double awk =
      Median([&] { return TimeCommand("awk '!s[tolower($0)]++' '" + entries + "' > /dev/null"); });
  std::printf("CollectProjectFiles 20000 sources (%zu files): %.4f s, awk %.4f s, ratio %.2f\n", large,
              t20k, awk, t20k / awk);
  std::printf("CollectProjectFiles growth 2000 -> 20000 (%zu -> %zu files): %.2f (12 or below)\n", small,
              large, t20k / t2k);
  platform::DeleteFile(entries);
}

}  // namespace

int main() {
  std::string folder = platform::GetTempPath() + "bench_buildXXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  folder += "/";
  CompareCollect(folder);
  platform::RemoveDirectory(folder);
  return 0;
}

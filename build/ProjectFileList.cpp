#include "build/ProjectFileList.h"

#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The entries in order, each once in its first spelling: a later entry
// equal to an earlier one but for case adds nothing, so the one case-folded
// set answers both "already listed" and the final de-duplication.
class C_EntryList {
 public:
  void Add(const char* text) {
    std::string entry = text ? text : "";
    if (seen_.insert(Fold(entry)).second) entries_.push_back(std::move(entry));
  }
  void AddAll(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) Add(text.c_str());
  }

  void WriteTo(C_CUStringList& list) const {
    for (const std::string& entry : entries_) list.Add(entry.c_str());
  }

 private:
  static std::string Fold(const std::string& text) {
    std::string folded = text;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
  }

  std::vector<std::string> entries_;
  std::unordered_set<std::string> seen_;
};

void Append(const std::function<void(std::vector<std::string>&)>& step, C_EntryList& entries) {
  if (!step) return;
  std::vector<std::string> files;
  step(files);
  entries.AddAll(files);
}

}  // namespace

void CollectProjectFiles(const ProjectFileSource& source, C_CUStringList& list) {
  list.RemoveAll();
  C_EntryList entries;
  std::vector<std::string> sources;
  if (source.folderFiles) source.folderFiles(0, sources);
  entries.AddAll(sources);
  if (source.projectMode == 2) {
    Append(source.cueWeaveFiles, entries);
  } else {
    // Each source's object, then what it includes that is not listed yet.
    std::vector<std::string> includes;
    for (const std::string& file : sources) {
      if (source.objectOf) entries.Add(source.objectOf(file.c_str()).GetText());
      if (!source.includesOf) continue;
      includes.clear();
      source.includesOf(file.c_str(), includes);
      entries.AddAll(includes);  // an include listed already adds nothing
    }
  }
  for (int32_t kind : {1, 3}) {
    if (!source.folderFiles) break;
    std::vector<std::string> files;
    source.folderFiles(kind, files);
    entries.AddAll(files);
  }
  Append(source.resourceFiles, entries);
  Append(source.equationObjects, entries);
  Append(source.clockObject, entries);
  if (source.synthesisLibrary) entries.Add(source.synthesisLibrary().GetText());
  Append(source.linkLibraries, entries);
  if (source.fixedCodeCopy) {
    const C_CUString fixedCopy = source.fixedCodeCopy();
    if (!fixedCopy.empty()) entries.Add(fixedCopy.GetText());
  }
  entries.WriteTo(list);
}

#include "build/ProjectFileList.h"

#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The entries in order, with a case-folded set for "already listed".
class C_EntryList {
 public:
  void Add(const char* text) {
    const std::string entry = text ? text : "";
    seen_.insert(Fold(entry));
    entries_.push_back(entry);
  }
  void AddAll(const C_CUStringList& texts) {
    for (int32_t i = 0; i < texts.GetCount(); ++i) Add(texts.GetAt(i));
  }
  bool Holds(const char* text) const { return seen_.count(Fold(text ? text : "")) != 0; }

  // Each text once, in its first spelling.
  void WriteTo(C_CUStringList& list) const {
    std::unordered_set<std::string> written;
    written.reserve(entries_.size());
    for (const std::string& entry : entries_) {
      if (written.insert(Fold(entry)).second) list.Add(entry.c_str());
    }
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

void Append(const std::function<void(C_CUStringList&)>& step, C_EntryList& entries) {
  if (!step) return;
  C_CUStringList files;
  step(files);
  entries.AddAll(files);
}

}  // namespace

void CollectProjectFiles(const ProjectFileSource& source, C_CUStringList& list) {
  list.RemoveAll();
  C_EntryList entries;
  C_CUStringList sources;
  if (source.folderFiles) source.folderFiles(0, sources);
  entries.AddAll(sources);
  if (source.projectMode == 2) {
    Append(source.cueWeaveFiles, entries);
  } else {
    // Each source's object, then what it includes that is not listed yet.
    for (int32_t i = 0; i < sources.GetCount(); ++i) {
      if (source.objectOf) entries.Add(source.objectOf(sources.GetAt(i)).GetText());
      if (!source.includesOf) continue;
      C_CUStringList includes;
      source.includesOf(sources.GetAt(i), includes);
      for (int32_t k = 0; k < includes.GetCount(); ++k) {
        if (!entries.Holds(includes.GetAt(k))) entries.Add(includes.GetAt(k));
      }
    }
  }
  for (int32_t kind : {1, 3}) {
    if (!source.folderFiles) break;
    C_CUStringList files;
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

#include "host/VaDependencyRecord.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace {

constexpr std::string_view kHeader = "VaCmd dependency record 5";
// The fourth form: no project and no output lines; the third form: no
// probed and no input lines either (and binary lines, which are read past);
// the second: no binary lines either; the first: no statistics lines
// either.
constexpr std::string_view kHeaderFourthForm = "VaCmd dependency record 4";
constexpr std::string_view kHeaderThirdForm = "VaCmd dependency record 3";
constexpr std::string_view kHeaderSecondForm = "VaCmd dependency record 2";
constexpr std::string_view kHeaderFirstForm = "VaCmd dependency record 1";
constexpr std::string_view kEnd = "end";

// Splits "tag<TAB>path"; false when the line has no tab or an empty path.
bool SplitLine(std::string_view line, std::string_view& tag, std::string_view& path) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos || tab + 1 >= line.size()) return false;
  tag = line.substr(0, tab);
  path = line.substr(tab + 1);
  return true;
}

// One decimal field of an input line, taken with the tab after it; a
// minus sign only for a signed number.
template <class Number>
bool TakeNumber(std::string_view& text, Number& value) {
  const size_t tab = text.find('\t');
  if (tab == std::string_view::npos || tab == 0) return false;
  const std::string_view field = text.substr(0, tab);
  if (field.front() == '+') return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return false;
  text.remove_prefix(tab + 1);
  return true;
}

// "<size><TAB><seconds><TAB><nanoseconds><TAB><changed seconds><TAB>
// <changed nanoseconds><TAB><inode><TAB><path>".
bool ParseInput(std::string_view text, std::string_view& path, S_VaFileIdentity& identity) {
  if (!TakeNumber(text, identity.size) || !TakeNumber(text, identity.seconds) ||
      !TakeNumber(text, identity.nanoseconds) || !TakeNumber(text, identity.changedSeconds) ||
      !TakeNumber(text, identity.changedNanoseconds) || !TakeNumber(text, identity.inode)) {
    return false;
  }
  auto fraction = [](int64_t nanoseconds) { return nanoseconds >= 0 && nanoseconds <= 999999999; };
  if (!fraction(identity.nanoseconds) || !fraction(identity.changedNanoseconds) || text.empty()) {
    return false;
  }
  path = text;
  return true;
}

// A path that is not empty and holds no tab, CR or LF: one that a line of
// the record can carry. Every character is looked at with plain compares,
// without an early way out, so that the loop runs many characters at a
// time: the record checks each used path of every source, hundreds of
// thousands of them in a large project.
bool IsWritablePath(std::string_view path) {
  bool bad = false;
  for (const char c : path) bad |= (c == '\t') | (c == '\r') | (c == '\n');
  return !path.empty() && !bad;
}

// The used-file lists of a record being written, each list once by the
// identity of its paths, with whether every path can be written and where
// its "used" lines first went. The sources that play one equation share
// one list of the same shared paths: its lines are copied from where they
// were first written instead of being checked and put together again path
// by path, which reads every path's text from wherever it lies in memory.
class C_UsedLines {
 public:
  struct S_List {
    const std::vector<VaSharedPath>* files;
    bool writable;
    size_t at = std::string::npos;  // where its lines start in the text; npos: not written yet
    size_t size = 0;
  };

  explicit C_UsedLines(size_t sources) { m_lists.reserve(sources); }

  S_List& Find(const std::vector<VaSharedPath>& files) {
    uint64_t hash = files.size();
    for (const VaSharedPath& file : files) {
      hash = (hash ^ reinterpret_cast<uintptr_t>(file.get())) * 0x9E3779B97F4A7C15ull;
    }
    auto [first, last] = m_lists.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      if (*it->second.files == files) return it->second;
    }
    const bool writable = std::all_of(files.begin(), files.end(), [](const VaSharedPath& file) {
      return IsWritablePath(*file);
    });
    return m_lists.emplace(hash, S_List{&files, writable})->second;
  }

 private:
  std::unordered_multimap<uint64_t, S_List> m_lists;
};

// The identity lines of the files, in the order of their paths without
// regard to case. A path that cannot be written is left out: its file is
// judged by its time alone.
void AppendIdentities(std::string& text, std::string_view tag, const VaInputIdentities& files) {
  std::vector<const VaInputIdentities::value_type*> ordered;
  ordered.reserve(files.size());
  for (const auto& file : files) ordered.push_back(&file);
  std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
    return platform::CompareNoCase(a->first.c_str(), b->first.c_str()) < 0;
  });
  for (const auto* file : ordered) {
    if (!IsWritablePath(file->first)) continue;
    const S_VaFileIdentity& id = file->second;
    text.append(tag);
    text += std::to_string(id.size) + "\t" + std::to_string(id.seconds) + "\t" +
            std::to_string(id.nanoseconds) + "\t" + std::to_string(id.changedSeconds) + "\t" +
            std::to_string(id.changedNanoseconds) + "\t" + std::to_string(id.inode) + "\t" +
            file->first + "\n";
  }
}

}  // namespace

std::vector<const VaDependencyEntry*> VaDependenciesInOrder(const VaDependencyMap& records) {
  std::vector<const VaDependencyEntry*> entries;
  entries.reserve(records.size());
  for (const auto& entry : records) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    return platform::CompareNoCase(a->first.c_str(), b->first.c_str()) < 0;
  });
  return entries;
}

bool ParseVaDependencyRecord(const std::string& bytes, VaDependencyMap& out,
                             S_VaBuildMarks& marks, S_VaKeptFiles* kept) {
  out.clear();
  marks = S_VaBuildMarks{};
  if (kept) *kept = S_VaKeptFiles{};
  S_VaKeptFiles readKept;
  S_VaBuildMarks read;
  if (bytes.find('\0') != std::string::npos) return false;
  VaDependencyMap records;
  // Room for every source at once: a record may name thousands.
  size_t sources = 0;
  for (size_t at = bytes.find("\nsource\t"); at != std::string::npos;
       at = bytes.find("\nsource\t", at + 1)) {
    ++sources;
  }
  records.reserve(sources);
  // Each used path once, by its text in `bytes`.
  std::unordered_map<std::string_view, VaSharedPath> usedPaths;
  S_VaSourceDependencies* current = nullptr;
  // The used files of the current source gather here and are copied to it
  // in one piece when its entry ends: a list grown line by line would
  // leave behind a trail of outgrown copies, for thousands of sources.
  std::vector<VaSharedPath> used;
  auto endEntry = [&current, &used] {
    if (current) current->usedFiles.assign(used.begin(), used.end());
    used.clear();
  };
  bool header = false;
  bool firstForm = false;
  bool binaryForm = false;  // the third form or a later one
  bool identityForm = false;  // the fourth form or the last
  bool lastForm = false;
  bool ended = false;
  const std::string_view text(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return false;  // a cut last line
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (ended) return false;  // nothing may follow the end line
    if (!header) {
      firstForm = line == kHeaderFirstForm;
      lastForm = line == kHeader;
      identityForm = lastForm || line == kHeaderFourthForm;
      binaryForm = identityForm || line == kHeaderThirdForm;
      if (!binaryForm && !firstForm && line != kHeaderSecondForm) return false;
      header = true;
      continue;
    }
    if (line == kEnd) {
      endEntry();
      ended = true;
      continue;
    }
    std::string_view tag, path;
    if (!SplitLine(line, tag, path)) return false;
    if (tag == "mark" && (path == "reassemble" || path == "relink")) {
      (path == "reassemble" ? read.reassemble : read.relink) = true;
    } else if (tag == "source") {
      endEntry();
      auto found = records.find(path);
      if (found == records.end()) {
        found = records.emplace(std::string(path), S_VaSourceDependencies{}).first;
      }
      current = &found->second;
      *current = S_VaSourceDependencies{};
      current->source = path;
      // The first form does not say whether the source fed the hub.
      if (firstForm) current->statisticsFiles.emplace_back(path);
    } else if (tag == "include" && current) {
      current->includedFiles.emplace_back(path);
    } else if (tag == "used" && current) {
      VaSharedPath& shared = usedPaths[path];
      if (!shared) shared = std::make_shared<const std::string>(path);
      used.push_back(shared);
    } else if (tag == "statistics" && current && !firstForm) {
      current->statisticsFiles.emplace_back(path);
    } else if (tag == "searched" && current && lastForm) {
      current->searchedFiles.emplace_back(path);
    } else if (tag == "probed" && current && identityForm) {
      current->probedFiles.emplace_back(path);
    } else if (tag == "binary" && binaryForm) {
      // What an earlier VaCmd kept of a sound's binary: no longer used.
    } else if ((tag == "input" && identityForm) || (tag == "output" && lastForm)) {
      std::string_view file;
      S_VaFileIdentity identity;
      if (!ParseInput(path, file, identity)) return false;
      (tag == "input" ? readKept.inputs : readKept.outputs).insert_or_assign(std::string(file), identity);
    } else if (tag == "project" && lastForm && readKept.project.empty()) {
      readKept.project = path;
    } else {
      return false;
    }
  }
  if (!ended) return false;
  out.swap(records);
  marks = read;
  if (kept) *kept = std::move(readKept);
  return true;
}

std::string FormatVaDependencyRecord(const VaDependencyMap& records, const S_VaBuildMarks& marks,
                                     const S_VaKeptFiles* kept) {
  // A path that holds a line break or a tab cannot be written; its source
  // is left out and so counts as out of date.
  std::string text = std::string(kHeader) + "\n";
  // A line appended in place: a record of thousands of sources has a
  // line for each file that each of them uses.
  auto line = [&text](std::string_view tag, const std::string& path) {
    text.append(tag).append(path).push_back('\n');
  };
  if (kept && IsWritablePath(kept->project)) line("project\t", kept->project);
  if (marks.reassemble) text += "mark\treassemble\n";
  if (marks.relink) text += "mark\trelink\n";
  C_UsedLines usedLines(records.size());
  for (const auto* entry : VaDependenciesInOrder(records)) {
    const auto& [key, dependencies] = *entry;
    const std::string& source = dependencies.source.empty() ? key : dependencies.source;
    if (!IsWritablePath(source) ||
        !std::all_of(dependencies.includedFiles.begin(), dependencies.includedFiles.end(),
                     IsWritablePath) ||
        !std::all_of(dependencies.statisticsFiles.begin(), dependencies.statisticsFiles.end(),
                     IsWritablePath) ||
        !std::all_of(dependencies.probedFiles.begin(), dependencies.probedFiles.end(),
                     IsWritablePath) ||
        !std::all_of(dependencies.searchedFiles.begin(), dependencies.searchedFiles.end(),
                     IsWritablePath)) {
      continue;
    }
    C_UsedLines::S_List& used = usedLines.Find(dependencies.usedFiles);
    if (!used.writable) continue;
    line("source\t", source);
    for (const std::string& file : dependencies.includedFiles) line("include\t", file);
    if (used.at == std::string::npos) {
      used.at = text.size();
      for (const VaSharedPath& file : dependencies.usedFiles) line("used\t", *file);
      used.size = text.size() - used.at;
    } else {
      text.append(text, used.at, used.size);
    }
    for (const std::string& file : dependencies.searchedFiles) line("searched\t", file);
    for (const std::string& file : dependencies.statisticsFiles) line("statistics\t", file);
    for (const std::string& file : dependencies.probedFiles) line("probed\t", file);
  }
  if (kept) {
    AppendIdentities(text, "input\t", kept->inputs);
    AppendIdentities(text, "output\t", kept->outputs);
  }
  text += kEnd;
  text += '\n';
  return text;
}

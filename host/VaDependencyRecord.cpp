#include "host/VaDependencyRecord.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kHeader = "VaCmd dependency record 2";
// The first form: no statistics lines.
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
                             S_VaBuildMarks& marks) {
  out.clear();
  marks = S_VaBuildMarks{};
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
  S_VaSourceDependencies* current = nullptr;
  bool header = false;
  bool firstForm = false;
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
      if (line != kHeader && !firstForm) return false;
      header = true;
      continue;
    }
    if (line == kEnd) {
      ended = true;
      continue;
    }
    std::string_view tag, path;
    if (!SplitLine(line, tag, path)) return false;
    if (tag == "mark" && (path == "reassemble" || path == "relink")) {
      (path == "reassemble" ? read.reassemble : read.relink) = true;
    } else if (tag == "source") {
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
      current->usedFiles.emplace_back(path);
    } else if (tag == "statistics" && current && !firstForm) {
      current->statisticsFiles.emplace_back(path);
    } else {
      return false;
    }
  }
  if (!ended) return false;
  out.swap(records);
  marks = read;
  return true;
}

std::string FormatVaDependencyRecord(const VaDependencyMap& records, const S_VaBuildMarks& marks) {
  // A path that holds a line break or a tab cannot be written; its source
  // is left out and so counts as out of date.
  auto writable = [](const std::string& path) {
    return !path.empty() && path.find_first_of("\t\r\n") == std::string::npos;
  };
  std::string text = std::string(kHeader) + "\n";
  if (marks.reassemble) text += "mark\treassemble\n";
  if (marks.relink) text += "mark\trelink\n";
  for (const auto* entry : VaDependenciesInOrder(records)) {
    const auto& [key, dependencies] = *entry;
    const std::string& source = dependencies.source.empty() ? key : dependencies.source;
    const bool allWritable =
        writable(source) &&
        std::all_of(dependencies.includedFiles.begin(), dependencies.includedFiles.end(), writable) &&
        std::all_of(dependencies.usedFiles.begin(), dependencies.usedFiles.end(), writable) &&
        std::all_of(dependencies.statisticsFiles.begin(), dependencies.statisticsFiles.end(),
                    writable);
    if (!allWritable) continue;
    text += "source\t" + source + "\n";
    for (const std::string& file : dependencies.includedFiles) text += "include\t" + file + "\n";
    for (const std::string& file : dependencies.usedFiles) text += "used\t" + file + "\n";
    for (const std::string& file : dependencies.statisticsFiles) {
      text += "statistics\t" + file + "\n";
    }
  }
  text += kEnd;
  text += '\n';
  return text;
}

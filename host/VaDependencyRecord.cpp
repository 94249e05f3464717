#include "host/VaDependencyRecord.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char kHeader[] = "VaCmd dependency record 2";
// The first form: no statistics lines.
constexpr const char kHeaderFirstForm[] = "VaCmd dependency record 1";
constexpr const char kEnd[] = "end";

// Splits "tag<TAB>path"; false when the line has no tab or an empty path.
bool SplitLine(const std::string& line, std::string& tag, std::string& path) {
  const size_t tab = line.find('\t');
  if (tab == std::string::npos || tab + 1 >= line.size()) return false;
  tag = line.substr(0, tab);
  path = line.substr(tab + 1);
  return true;
}

}  // namespace

std::string VaDependencyKey(const std::string& path) {
  std::string key = path;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

bool ParseVaDependencyRecord(const std::string& bytes, VaDependencyMap& out,
                             S_VaBuildMarks& marks) {
  out.clear();
  marks = S_VaBuildMarks{};
  S_VaBuildMarks read;
  if (bytes.find('\0') != std::string::npos) return false;
  VaDependencyMap records;
  S_VaSourceDependencies* current = nullptr;
  bool header = false;
  bool firstForm = false;
  bool ended = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) return false;  // a cut last line
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    std::string tag, path;
    if (!SplitLine(line, tag, path)) return false;
    if (tag == "mark" && (path == "reassemble" || path == "relink")) {
      (path == "reassemble" ? read.reassemble : read.relink) = true;
    } else if (tag == "source") {
      current = &records[VaDependencyKey(path)];
      *current = S_VaSourceDependencies{};
      current->source = path;
      // The first form does not say whether the source fed the hub.
      if (firstForm) current->statisticsFiles.push_back(path);
    } else if (tag == "include" && current) {
      current->includedFiles.push_back(path);
    } else if (tag == "used" && current) {
      current->usedFiles.push_back(path);
    } else if (tag == "statistics" && current && !firstForm) {
      current->statisticsFiles.push_back(path);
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
  for (const auto& [key, dependencies] : records) {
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
  return text + kEnd + "\n";
}

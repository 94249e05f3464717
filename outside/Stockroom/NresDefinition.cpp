#include "NresDefinition.h"

#include "platform/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <unordered_set>

namespace {

std::vector<std::string> SplitTabs(const std::string& line, size_t maxFields) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() + 1 < maxFields) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) break;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::string Resolve(const std::string& folder, std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path[0] == '/') return path;
  return folder + path;
}

// One record line; false with the reason.
// The paths and the names read so far, any case: a repeat is found by one
// probe, not a walk over every earlier line.
using NoCaseSet = std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual>;

bool ParseResource(const std::vector<std::string>& f, const std::string& folder,
                   S_NresDefinition& def, NoCaseSet& paths, std::string& why) {
  if (f.size() != 8) {
    why = "a RES line needs 7 fields";
    return false;
  }
  S_NresResource res;
  res.path = Resolve(folder, f[1]);
  if (f[1].empty()) {
    why = "a resource needs a file";
    return false;
  }
  if (!ParseBoundedInt(f[2], 1, 4, res.kind)) why = "kind must be 1 to 4";
  else if (!ParseBoundedInt(f[3], 0, 1, res.location)) why = "location must be 0 or 1";
  else if (!ParseBoundedInt(f[4], -1, 0x7FFFFFFF, res.storage)) why = "storage index must be -1 or more";
  else if (!ParseBoundedInt(f[5], 0, 1, res.nscSwitch)) why = "NSC must be 0 or 1";
  else if (!ParseBoundedInt(f[6], 0, 65535, res.nscLevel)) why = "NSC level must be 0 to 65535";
  else if (!ParseBoundedInt(f[7], 0, 255, res.velLevel)) why = "VEL must be 0 to 255";
  if (!why.empty()) return false;
  if (!paths.insert(res.path).second) {
    why = "resource " + f[1] + " is listed twice";
    return false;
  }
  def.resources.push_back(res);
  return true;
}

bool ParseEquation(const std::vector<std::string>& f, S_NresDefinition& def, NoCaseSet& names,
                   std::string& why) {
  if (f.size() != 6) {
    why = "an EQU line needs 5 fields";
    return false;
  }
  S_NresEquation equ;
  equ.name = f[1];
  equ.text = f[5];
  if (equ.name.empty()) why = "an equation needs a name";
  else if (!ParseBoundedInt(f[2], 0, 1, equ.enabled)) why = "enabled must be 0 or 1";
  else if (!ParseBoundedInt(f[3], 0, 1, equ.location)) why = "location must be 0 or 1";
  else if (!ParseBoundedInt(f[4], 1, 0x7FFFFFFF, equ.fileId)) why = "file id must be 1 or more";
  if (!why.empty()) return false;
  if (!names.insert(equ.name).second) {
    why = "equation " + equ.name + " is defined twice";
    return false;
  }
  def.equations.push_back(equ);
  return true;
}

}  // namespace

int32_t NresKindOfFile(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  const std::string ext = path.substr(dot);
  if (strcasecmp(ext.c_str(), ".wav") == 0 || strcasecmp(ext.c_str(), ".vox") == 0) return 2;
  if (strcasecmp(ext.c_str(), ".mid") == 0 || strcasecmp(ext.c_str(), ".mel") == 0) return 3;
  if (strcasecmp(ext.c_str(), ".bin") == 0) return 1;
  return 0;
}

bool ParseBoundedInt(const std::string& text, int32_t low, int32_t high, int32_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || value < low || value > high) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool ForEachLine(const std::string& text, const std::function<bool(int, const std::string&)>& take) {
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!take(++number, line)) return false;
  }
  return true;
}

bool ParseNres(const std::string& text, const std::string& folder, S_NresDefinition& out,
               S_NresError& error) {
  S_NresDefinition def;
  NoCaseSet paths, names;
  bool header = false;
  int lineNo = 0;
  const bool read = ForEachLine(text, [&](int number, const std::string& line) {
    lineNo = number;
    if (line.empty() || line[0] == ';') return true;
    const std::vector<std::string> f = SplitTabs(line, line.compare(0, 4, "EQU\t") == 0 ? 6 : 8);
    std::string why;
    if (!header) {
      if (f.size() != 2 || f[0] != "NRES" || f[1] != "1") {
        why = "not a resource definition (the first line must be NRES<tab>1)";
      }
      header = true;
    } else if (f[0] == "RES") {
      ParseResource(f, folder, def, paths, why);
    } else if (f[0] == "EQU") {
      ParseEquation(f, def, names, why);
    } else if (f[0] == "SHARE") {
      if (f.size() != 2 || !ParseBoundedInt(f[1], 0, 100, def.romShare)) why = "SHARE must be 0 to 100";
    } else if (f[0] == "DEFFOLDER") {
      if (f.size() != 2 || f[1].empty()) why = "DEFFOLDER needs one folder";
      else {
        def.definitionFolder = Resolve(folder, f[1]);
        if (def.definitionFolder.back() != '/') def.definitionFolder += '/';
      }
    } else {
      why = "unknown record '" + f[0] + "'";
    }
    if (!why.empty()) {
      error.line = lineNo;
      error.text = why;
      return false;
    }
    return true;
  });
  if (!read) return false;
  if (!header && !text.empty()) {
    error.line = lineNo;
    error.text = "not a resource definition (the first line must be NRES<tab>1)";
    return false;
  }
  out = std::move(def);
  return true;
}

std::string FormatNres(const S_NresDefinition& def, const std::string& folder) {
  // A path under the folder is written relative to it; one whose rest
  // starts with a separator ("folder//x") would read back as another,
  // absolute path, so it is written whole.
  auto relative = [&folder](const std::string& path) {
    if (!folder.empty() && path.size() > folder.size() && path[folder.size()] != '/' &&
        strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0) {
      return path.substr(folder.size());
    }
    return path;
  };
  std::string text = "; Sound-resource definition.\nNRES\t1\n";
  if (def.romShare != 0) text += "SHARE\t" + std::to_string(def.romShare) + "\n";
  if (!def.definitionFolder.empty()) text += "DEFFOLDER\t" + relative(def.definitionFolder) + "\n";
  for (const S_NresResource& r : def.resources) {
    text += "RES\t" + relative(r.path) + "\t" + std::to_string(r.kind) + "\t" +
            std::to_string(r.location) + "\t" + std::to_string(r.storage) + "\t" +
            std::to_string(r.nscSwitch) + "\t" + std::to_string(r.nscLevel) + "\t" +
            std::to_string(r.velLevel) + "\n";
  }
  for (const S_NresEquation& e : def.equations) {
    text += "EQU\t" + e.name + "\t" + std::to_string(e.enabled) + "\t" +
            std::to_string(e.location) + "\t" + std::to_string(e.fileId) + "\t" + e.text + "\n";
  }
  return text;
}

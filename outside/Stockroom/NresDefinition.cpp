#include "NresDefinition.h"

#include "platform/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace {

// The fields of a line, split at tabs into `fields` (whose room is kept from
// line to line); the last of at most `maxFields` takes the rest of the line.
void SplitTabs(std::string_view line, size_t maxFields, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t start = 0;
  while (fields.size() + 1 < maxFields) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) break;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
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

bool ParseResource(const std::vector<std::string_view>& f, const std::string& folder,
                   S_NresDefinition& def, NoCaseSet& paths, std::string& why) {
  if (f.size() != 8) {
    why = "a RES line needs 7 fields";
    return false;
  }
  S_NresResource res;
  res.path = Resolve(folder, std::string(f[1]));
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
    why = "resource " + std::string(f[1]) + " is listed twice";
    return false;
  }
  def.resources.push_back(std::move(res));
  return true;
}

bool ParseEquation(const std::vector<std::string_view>& f, S_NresDefinition& def, NoCaseSet& names,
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
  def.equations.push_back(std::move(equ));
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

bool ParseBoundedInt(std::string_view text, int32_t low, int32_t high, int32_t& out) {
  if (text.empty()) return false;
  const std::string number(text);  // strtol reads up to a NUL
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(number.c_str(), &end, 10);
  // The number is the whole field: a NUL byte inside it ends strtol's
  // reading, not the field.
  if (end != number.c_str() + number.size() || errno != 0 || value < low || value > high) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool ForEachLine(const std::string& text, const std::function<bool(int, std::string_view)>& take) {
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!take(++number, line)) return false;
  }
  return true;
}

namespace {

// The line end that follows `line`, a view into `text` as ForEachLine hands
// it: "\n" or "\r\n", or at the text's end "" or a lone "\r".
std::string LineEndAfter(const std::string& text, std::string_view line) {
  const size_t at = static_cast<size_t>(line.data() - text.data()) + line.size();
  const size_t newline = text.find('\n', at);
  return newline == std::string::npos ? text.substr(at) : text.substr(at, newline + 1 - at);
}

}  // namespace

bool ParseNres(const std::string& text, const std::string& folder, S_NresDefinition& out,
               S_NresError& error) {
  S_NresDefinition def;
  NoCaseSet paths, names;
  bool header = false;
  int lineNo = 0;
  // The lines are looked at in place; the fields' room is made once.
  std::vector<std::string_view> f;
  const bool read = ForEachLine(text, [&](int number, std::string_view line) {
    lineNo = number;
    if (line.empty() || line[0] == ';') {
      def.layout.push_back({S_NresLine::kText, std::string(line), std::string(), LineEndAfter(text, line)});
      return true;
    }
    const size_t laidOut = def.layout.size();
    SplitTabs(line, line.compare(0, 4, "EQU\t") == 0 ? 6 : 8, f);
    std::string why;
    if (!header) {
      if (f.size() != 2 || f[0] != "NRES" || f[1] != "1") {
        why = "not a resource definition (the first line must be NRES<tab>1)";
      }
      header = true;
      def.layout.push_back({S_NresLine::kHeader, std::string(), std::string(), std::string()});
    } else if (f[0] == "RES") {
      if (ParseResource(f, folder, def, paths, why)) {
        def.layout.push_back({S_NresLine::kResource, std::string(), def.resources.back().path, std::string()});
      }
    } else if (f[0] == "EQU") {
      if (ParseEquation(f, def, names, why)) {
        def.layout.push_back({S_NresLine::kEquation, std::string(), def.equations.back().name, std::string()});
      }
    } else if (f[0] == "SHARE") {
      if (f.size() != 2 || !ParseBoundedInt(f[1], 0, 100, def.romShare)) why = "SHARE must be 0 to 100";
      def.layout.push_back({S_NresLine::kShare, std::string(), std::string(), std::string()});
    } else if (f[0] == "DEFFOLDER") {
      def.layout.push_back({S_NresLine::kDefFolder, std::string(), std::string(), std::string()});
      if (f.size() != 2 || f[1].empty()) why = "DEFFOLDER needs one folder";
      else {
        def.definitionFolder = Resolve(folder, std::string(f[1]));
        if (def.definitionFolder.back() != '/') def.definitionFolder += '/';
      }
    } else {
      why = "unknown record '" + std::string(f[0]) + "'";
    }
    if (!why.empty()) {
      error.line = lineNo;
      error.text = why;
      return false;
    }
    if (def.layout.size() > laidOut) def.layout.back().end = LineEndAfter(text, line);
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

namespace {

// Where each current record is written among the lines its kind had when
// read (its slots): atSlot[s] lists the records written at slot s, in
// order; `rest` those written after the layout, when the kind had no slot.
struct S_Placement {
  std::vector<std::vector<size_t>> atSlot;
  std::vector<size_t> rest;
};

S_Placement Place(const std::vector<std::string>& slotKeys, const std::vector<std::string>& keys) {
  S_Placement placement;
  placement.atSlot.resize(slotKeys.size());
  if (slotKeys.empty()) {
    for (size_t i = 0; i < keys.size(); ++i) placement.rest.push_back(i);
    return placement;
  }
  // A record keeps the slot of its key; whether the records kept their
  // order decides how the others are placed.
  // Keys compare without regard to case, as the reader compares them.
  std::unordered_map<std::string, size_t, platform::NoCaseHash, platform::NoCaseEqual> slotByKey;
  slotByKey.reserve(slotKeys.size());
  for (size_t s = 0; s < slotKeys.size(); ++s) slotByKey.emplace(slotKeys[s], s);
  std::vector<long> slotOf(keys.size(), -1);
  bool inOrder = true;
  long last = -1;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto found = slotByKey.find(keys[i]);
    if (found == slotByKey.end()) continue;
    slotOf[i] = static_cast<long>(found->second);
    slotByKey.erase(found);  // one record a slot
    if (slotOf[i] < last) inOrder = false;
    last = slotOf[i];
  }
  if (inOrder) {
    // A new record follows the record before it (the first ones go to the
    // first slot); a record whose key is gone leaves its slot empty.
    size_t current = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (slotOf[i] >= 0) current = static_cast<size_t>(slotOf[i]);
      placement.atSlot[current].push_back(i);
    }
  } else {
    // Records put in another order fill the slots in their new order.
    for (size_t i = 0; i < keys.size(); ++i) {
      placement.atSlot[std::min(i, slotKeys.size() - 1)].push_back(i);
    }
  }
  return placement;
}

}  // namespace

namespace {

// A line to write and the end of its place ("" when it has none).
struct S_NresPiece {
  std::string text;
  std::string end;
};

// The lines joined, each with its end. A line without one (the last line
// of the file read, now followed by others) takes `usual`. The reader takes
// a CR before the LF as part of the line end: a line whose own text ends
// in a CR (a comment of lone CRs, an equation's text) is ended with CR LF,
// so that it reads back with every byte it had.
std::string JoinPieces(const std::vector<S_NresPiece>& pieces, const std::string& usual) {
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const S_NresPiece& piece = pieces[i];
    std::string end = piece.end;
    if ((end.empty() || end == "\r") && i + 1 < pieces.size()) end = usual;
    if (!piece.text.empty() && piece.text.back() == '\r' && end != "\r\n") end = "\r\n";
    text += piece.text;
    text += end;
  }
  return text;
}

// The end that most lines of the layout have: CR LF when more lines end so
// than with a lone LF, else LF (a new definition's too).
std::string UsualLineEnd(const std::vector<S_NresLine>& layout) {
  size_t crlf = 0, lf = 0;
  for (const S_NresLine& line : layout) {
    if (line.end == "\r\n") ++crlf;
    if (line.end == "\n") ++lf;
  }
  return crlf > lf ? "\r\n" : "\n";
}

}  // namespace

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
  const std::string usual = UsualLineEnd(def.layout);
  const std::string share = def.romShare != 0 ? "SHARE\t" + std::to_string(def.romShare) : "";
  const std::string defFolder =
      def.definitionFolder.empty() ? "" : "DEFFOLDER\t" + relative(def.definitionFolder);
  auto resourceLine = [&](const S_NresResource& r) {
    return "RES\t" + relative(r.path) + "\t" + std::to_string(r.kind) + "\t" +
           std::to_string(r.location) + "\t" + std::to_string(r.storage) + "\t" +
           std::to_string(r.nscSwitch) + "\t" + std::to_string(r.nscLevel) + "\t" +
           std::to_string(r.velLevel);
  };
  auto equationLine = [](const S_NresEquation& e) {
    return "EQU\t" + e.name + "\t" + std::to_string(e.enabled) + "\t" +
           std::to_string(e.location) + "\t" + std::to_string(e.fileId) + "\t" + e.text;
  };

  std::vector<std::string> resourceSlots, equationSlots, resourceKeys, equationKeys;
  bool hasHeader = false, hasShare = false, hasDefFolder = false;
  for (const S_NresLine& line : def.layout) {
    if (line.kind == S_NresLine::kHeader) hasHeader = true;
    if (line.kind == S_NresLine::kShare) hasShare = true;
    if (line.kind == S_NresLine::kDefFolder) hasDefFolder = true;
    if (line.kind == S_NresLine::kResource) resourceSlots.push_back(line.key);
    if (line.kind == S_NresLine::kEquation) equationSlots.push_back(line.key);
  }
  for (const S_NresResource& r : def.resources) resourceKeys.push_back(r.path);
  for (const S_NresEquation& e : def.equations) equationKeys.push_back(e.name);
  const S_Placement resources = Place(resourceSlots, resourceKeys);
  const S_Placement equations = Place(equationSlots, equationKeys);

  std::vector<S_NresPiece> pieces;
  if (def.layout.empty()) pieces.push_back({"; Sound-resource definition.", usual});
  // The header, with the share and the folder when no line of their own
  // holds them.
  auto addHeader = [&](const std::string& end) {
    pieces.push_back({"NRES\t1", end});
    if (!hasShare && !share.empty()) pieces.push_back({share, usual});
    if (!hasDefFolder && !defFolder.empty()) pieces.push_back({defFolder, usual});
  };
  size_t resourceSlot = 0, equationSlot = 0;
  bool shareWritten = false, defFolderWritten = false;
  for (const S_NresLine& line : def.layout) {
    switch (line.kind) {
      case S_NresLine::kText: pieces.push_back({line.text, line.end}); break;
      case S_NresLine::kHeader: addHeader(line.end); break;
      case S_NresLine::kShare:
        // A repeated line: the first place only.
        if (!shareWritten && !share.empty()) pieces.push_back({share, line.end});
        shareWritten = true;
        break;
      case S_NresLine::kDefFolder:
        if (!defFolderWritten && !defFolder.empty()) pieces.push_back({defFolder, line.end});
        defFolderWritten = true;
        break;
      case S_NresLine::kResource:
        for (size_t i : resources.atSlot[resourceSlot]) pieces.push_back({resourceLine(def.resources[i]), line.end});
        ++resourceSlot;
        break;
      case S_NresLine::kEquation:
        for (size_t i : equations.atSlot[equationSlot]) pieces.push_back({equationLine(def.equations[i]), line.end});
        ++equationSlot;
        break;
    }
  }
  if (!hasHeader) addHeader(usual);
  for (size_t i : resources.rest) pieces.push_back({resourceLine(def.resources[i]), usual});
  for (size_t i : equations.rest) pieces.push_back({equationLine(def.equations[i]), usual});
  return JoinPieces(pieces, usual);
}

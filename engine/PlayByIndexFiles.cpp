/*
 * Turns the project's audio equations into assembler text and puts that text on disk. Entries are
 * gathered from the resource manager, the pure formatting functions build each text in memory, and
 * the writer class stores them after removing the output of an earlier build. The order of the
 * entries ties the outputs together: an equation's place in its list fixes its number in the index
 * and its row in the tables. A separate function adds the include line to an existing source and
 * leaves that file alone when there is nothing to add.
 */
#include "engine/PlayByIndexFiles.h"

#include "engine/BuildPipeline.h"

#include "common/CUUtil.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

std::string Upper(const std::string& text) {
  std::string out = text;
  // The cast to unsigned char comes first because toupper is undefined for a negative char, which
  // a non-ASCII byte can be.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// "%.<digits>X" of a 32-bit value followed by "H".
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%.*XH", digits, value);
  return text;
}

// Writes four bytes an entry, one for each operator. The name is put in upper case just as
// AppendExternals does it, so that the operand and its .EXTERNAL declaration are the same symbol.
void AppendAddressBytes(std::string& text, const std::vector<PlayByIndexEntry>& entries) {
  for (const PlayByIndexEntry& entry : entries) {
    const std::string name = Upper(entry.name);
    for (const char* op : {".LOW.", ".HIGH.", ".HIGH8.", ".SEGHIGH."}) {
      text += "\tDB ";
      text += op;
      text += name;
      text += '\n';
    }
  }
}

// Walks the same vector as AppendAddressBytes in the same order, so row n of both tables belongs
// to the same equation. Each row is a single byte.
void AppendChannelTable(std::string& text, const char* where, const char* label,
                        const std::vector<PlayByIndexEntry>& entries) {
  text += ";; ";
  text += where;
  text += " EQU channel\n"
          ";; bit 0: speech channel1, bit 1: speech channel2, bit 2: speech channel3\n"
          ";; bit 3: EVO channel 1, bit 4: EVO channel 2, bit 5: EVO channel 3\n"
          ";; bit 6: melody channel\n";
  text += label;
  text += ":\n";
  for (const PlayByIndexEntry& entry : entries) text += "\tDB " + Hex(entry.flags, 2) + "\n";
}

// ": " and the system's reason of the last failure, when it gave one.
std::string Reason() {
  return errno != 0 ? std::string(": ") + std::strerror(errno) : std::string();
}

void AppendExternals(std::string& text, const std::vector<PlayByIndexEntry>& entries) {
  for (const PlayByIndexEntry& entry : entries) text += "\t.EXTERNAL " + Upper(entry.name) + "\n";
}

}  // namespace

// Returns at most one bit, so that the results for an equation's items can be joined with OR in
// any order and a repeated item changes nothing.
uint8_t PlayByIndexItemFlag(int32_t kind, int32_t formatCode, int32_t channel) {
  if (kind == kVaResKindMelody) return 0x10;
  if (kind != kVaResKindVoice) return 0;
  const bool evo = formatCode == kPlayByIndexEvoFormat;
  if (channel == 0 || channel == 1) return evo ? 0x04 : 0x01;
  if (channel == 2) return evo ? 0x08 : 0x02;
  return 0;
}

PlayByIndexEntries CollectPlayByIndexEntries(I_VaResMgr& manager) {
  PlayByIndexEntries entries;
  // Kind and format code by resource id, so that an item costs one lookup.
  struct Resource {
    int32_t kind;
    int32_t format;
  };
  // Filled before the equations are walked. When two resources share an id, the later one in the
  // list replaces the earlier.
  std::unordered_map<int32_t, Resource> resources;
  if (I_VaResList* list = manager.GetResourceList()) {
    list->ResetToHead();
    while (I_VaResEntry* res = list->GetNext()) resources[res->GetId()] = {res->GetKind(), res->GetFileKind()};
  }
  I_VaEquList* equations = manager.GetEquationList();
  // Without an equation list the result is two empty lists, which the formatting functions accept.
  if (!equations) return entries;
  equations->ResetToHead();
  while (I_VaEquEntry* equation = equations->GetNext()) {
    PlayByIndexEntry entry;
    const char* name = equation->GetName();
    entry.name = name ? name : "";
    const int32_t count = equation->GetItemCount();
    for (int32_t i = 0; i < count; ++i) {
      int32_t id = 0;
      int32_t channel = 0;
      // An item that cannot be read, or whose resource is unknown, adds no flag. The equation is
      // still listed, so a missing resource does not shift the numbers of the equations after it.
      if (!equation->GetItem(i, &id, &channel)) continue;
      const auto found = resources.find(id);
      if (found == resources.end()) continue;
      // Example: a voice that is not EVO on channel 1 and a melody give 0x01 | 0x10 = 0x11.
      entry.flags = static_cast<uint8_t>(entry.flags |
                                         PlayByIndexItemFlag(found->second.kind, found->second.format, channel));
    }
    (equation->GetLocation() == 1 ? entries.external : entries.internal).push_back(std::move(entry));
  }
  return entries;
}

std::string FormatPlayByIndexIndex(const PlayByIndexEntries& entries) {
  std::string text;
  uint32_t number = 0;
  // The numbering runs on from the internal list into the external one. With 3 internal equations
  // the first external one is number 0003H, yet it is row 0 of the external tables.
  for (const auto* list : {&entries.internal, &entries.external}) {
    for (const PlayByIndexEntry& entry : *list) {
      // The name as written, and again in upper case when that differs,
      // both with the equation's number.
      const std::string number4 = Hex(number++, 4);
      text += entry.name + " EQU " + number4 + "\n";
      const std::string upper = Upper(entry.name);
      if (upper != entry.name) text += upper + " EQU " + number4 + "\n";
    }
  }
  return text;
}

// The labels stay in place when the list is empty: the count is then 0000H and both tables have no
// rows, so the public symbols are still defined.
std::string FormatPlayByIndexInternal(const std::vector<PlayByIndexEntry>& internal) {
  std::string text =
      "\t.PUBLIC _INTERNAL_EQU_TABLE_COUNT\n"
      "\t.PUBLIC _INTERNAL_EQU_TABLE\n"
      "\t.PUBLIC _INTERNAL_EQU_CHAN_TABLE\n";
  AppendExternals(text, internal);
  text += "\n\n\tINTERNAL_TABLE: SECTION\n";
  text += "_INTERNAL_EQU_TABLE_COUNT:\n\tDW " + Hex(static_cast<uint32_t>(internal.size()), 4) + "\n";
  text += ";; internal ROM\n_INTERNAL_EQU_TABLE:\n";
  AppendAddressBytes(text, internal);
  AppendChannelTable(text, "internal", "_INTERNAL_EQU_CHAN_TABLE", internal);
  text += "\tENDS\n";
  return text;
}

// Unlike the internal text, this one holds no count of its entries.
std::string FormatPlayByIndexExternal(const std::vector<PlayByIndexEntry>& external) {
  std::string text =
      "\t.PUBLIC _EXTERNAL_EQU_TABLE\n"
      "\t.PUBLIC _EXTERNAL_EQU_CHAN_TABLE\n";
  AppendExternals(text, external);
  text += "\n\n\tEXTERNAL_TABLE: SECTION\n;; external SPI flash\n_EXTERNAL_EQU_TABLE:\n";
  AppendAddressBytes(text, external);
  AppendChannelTable(text, "external", "_EXTERNAL_EQU_CHAN_TABLE", external);
  text += "\tENDS\n";
  return text;
}

C_PlayByIndexFiles::C_PlayByIndexFiles(std::string folder, int32_t mode,
                                       std::function<void(const std::string&)> fileError)
    : m_folder(WithSeparator(folder)), m_mode(mode), m_fileError(std::move(fileError)) {}

void C_PlayByIndexFiles::Clean() const {
  // Only the names that may hold a table's name are looked at (the output
  // folder holds every sound's outputs too).
  for (const std::string& name : platform::ListDirectory(m_folder, "*PlayByIndex*", platform::ListKind::Files)) {
    if (name.find("PlayByIndexExternal") != std::string::npos ||
        name.find("PlayByIndexInternal") != std::string::npos) {
      DeleteWritable(m_folder + name);
    }
  }
  // The mode decides which index file is removed; modes other than 0 and 2 remove none.
  if (m_mode == 0) DeleteWritable(PathOf(kPlayByIndexIniName));
  if (m_mode == 2) DeleteWritable(PathOf(kPlayByIndexIncName));
}

// An empty path fails before any file is touched. As errno was just cleared, the message then
// names "(no name)" and gives no reason.
bool C_PlayByIndexFiles::WriteFile(const std::string& path, const std::string& text) const {
  errno = 0;
  if (!path.empty() && platform::WriteWholeFile(path, text)) return true;
  const std::string name = path.empty() ? std::string("(no name)") : path;
  if (m_fileError) m_fileError("The file " + name + " cannot be written" + Reason() + ".");
  return false;
}

// The caller must pass a valid out. Each path is set only after its file was written, so after a
// failure out still tells which files were made before it.
bool C_PlayByIndexFiles::Write(const PlayByIndexEntries& entries, bool tablesOn, bool externalStorage,
                               PlayByIndexOutputs* out) const {
  *out = {};
  // Runs before the first write, so tables of an earlier build do not stay beside a new index when
  // the switch is now off or a later step fails.
  Clean();
  // Only reported to the caller: more than 256 equations do not stop the writing.
  out->over256 = entries.internal.size() + entries.external.size() > 256;
  // Only modes 0 and 2 have an index file; in any other mode its path
  // stays empty and the step fails, as the index cannot be made.
  const std::string index = (m_mode == 0 || m_mode == 2) ? PathOf(kPlayByIndexIniName) : std::string();
  if (!WriteFile(index, FormatPlayByIndexIndex(entries))) return false;
  out->indexPath = index;
  if (!tablesOn) return true;
  const std::string internal = PathOf(kPlayByIndexInternalName);
  if (!WriteFile(internal, FormatPlayByIndexInternal(entries.internal))) return false;
  out->internalTablePath = internal;
  // With external storage but no external equations the table is still written, with its labels
  // and no rows, and its size is 0.
  if (entries.external.empty() && !externalStorage) return true;
  const std::string external = PathOf(kPlayByIndexExternalName);
  if (!WriteFile(external, FormatPlayByIndexExternal(entries.external))) return false;
  out->externalTablePath = external;
  // Four address bytes and one channel byte for each equation: 3 external equations give 15.
  out->externalTableSize = static_cast<int32_t>(5 * entries.external.size());
  return true;
}

// ---- The include line of main.asm -----------------------------------------

int32_t InsertPlayByIndexInclude(const std::string& mainAsm,
                                 const std::function<void(const std::string&)>& fileError) {
  std::string bytes;
  errno = 0;
  if (!platform::ReadWholeFile(mainAsm, &bytes)) {
    fileError("The file " + mainAsm + " cannot be opened" + Reason() + ".");
    return 0;
  }
  // The lines with their own ends, so that a CRLF file stays one.
  struct Line {
    std::string text, end;
  };
  std::vector<Line> lines;
  std::string firstEnd;
  for (size_t start = 0; start < bytes.size();) {
    size_t stop = bytes.find('\n', start);
    Line line;
    if (stop == std::string::npos) {
      line.text = bytes.substr(start);
      start = bytes.size();
    } else {
      // The test stop > start keeps an empty line from looking at the byte before it, which is the
      // previous line's end or lies before the text. For "A\r\n" stop is 2, so the text is one
      // character long.
      const bool cr = stop > start && bytes[stop - 1] == '\r';
      line.text = bytes.substr(start, stop - start - (cr ? 1 : 0));
      line.end = cr ? "\r\n" : "\n";
      // The first line end found stands in for a missing one at the end of the file.
      if (firstEnd.empty()) firstEnd = line.end;
      start = stop + 1;
    }
    const std::string upper = Upper(line.text);
    if (upper.find("INCLUDE") != std::string::npos && upper.find("PLAYBYINDEX.INI") != std::string::npos) {
      return 1;  // already there
    }
    lines.push_back(std::move(line));
  }
  if (firstEnd.empty()) firstEnd = "\n";
  std::string text;
  bool inserted = false;
  for (const Line& line : lines) {
    text += line.text;
    // This match depends on case, unlike the search for the include line above.
    const bool chip = line.text.find("CHIP") != std::string::npos && line.text.find("K630") != std::string::npos;
    // A chip line that ends the file without a line end is given one here; otherwise the include
    // text would be joined to it.
    text += line.end.empty() && chip ? firstEnd : line.end;
    if (!chip) continue;
    text += std::string("\tINCLUDE\t\t") + kPlayByIndexIniName + (line.end.empty() ? firstEnd : line.end);
    inserted = true;
  }
  // Nothing to add: the user's file keeps its bytes and its time.
  if (!inserted) return 1;
  // A read-only source is the user's decision: it is not replaced.
  if (platform::IsReadOnly(mainAsm)) {
    fileError("The file " + mainAsm + " is read-only; the include line of " + kPlayByIndexIniName +
              " cannot be added.");
    return 0;
  }
  errno = 0;
  if (!platform::WriteWholeFile(mainAsm, text)) {
    fileError("The file " + mainAsm + " cannot be written" + Reason() + ".");
    return 0;
  }
  return 1;
}

/*
 * Builds the report of a project build as one string, section by section, and writes it to disk in
 * a single step at the end. WriteReport fixes the order: the by-file pass over the audio resources
 * must come before the by-index sections, because it fills the S_IndexTables rows that those
 * sections print. The statistics are read through the hub, and a list the hub does not supply
 * shortens or drops its section without failing the report. The pass is not purely a reader, since
 * WriteRomSizes stores each computed size back into its resource.
 */
#include "project/BuildReport.h"

#include "common/CUTime.h"
#include "common/MsgBoxEx.h"
#include "common/OutputLine.h"
#include "common/ResFileTypes.h"
#include "common/SrcFileLineList.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "project/ModuleStatInfoMgr.h"
#include "resources/melody/ActionEventMgr.h"
#include "resources/melody/ResSettingsRecord.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

const std::string kDashRule(79, '-');
const std::string kEqualsRule(79, '=');

// The event indexes above this one are Flexpin pins on a Flexpin chip.
constexpr uint32_t kHighestEventFlexpin = 207;
constexpr uint32_t kHighestEvent = 255;
// Indexes 254 and 255 lie above the pin range, so on a Flexpin chip they appear neither among the
// events nor among the pins.
constexpr uint32_t kFirstFlexpinEvent = 208;
constexpr uint32_t kLastFlexpinEvent = 253;
// The event index that is never reported as undefined.
constexpr uint32_t kReservedEvent = 207;

// Stands between the statistics' text pointers and printf or std::string, for both of which a null
// pointer is undefined behaviour.
const char* TextOrEmpty(const char* text) { return text ? text : ""; }
bool IsEmpty(const char* text) { return !text || !*text; }

// Appends one printf-formatted piece to the report text.
__attribute__((format(printf, 2, 3))) void Append(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring call uses up the argument list it is given, so it works on a copy and leaves the
  // original for the call that writes.
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    size_t start = out.size();
    // vsnprintf also writes a terminating zero, so the string grows by one character more than the
    // text and is cut back afterwards. A piece such as "005-002 " has length 8: the string grows
    // by 9, then shrinks by 1. A length of zero or an error leaves the text as it was.
    out.resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(&out[start], static_cast<size_t>(length) + 1, format, args);
    out.resize(start + static_cast<size_t>(length));
  }
  va_end(args);
}

void Line(std::string& out, const std::string& text) {
  out += text;
  out += '\n';
}

// A section title between two rules.
void Title(std::string& out, const std::string& title) {
  Line(out, kDashRule);
  Line(out, "  " + title);
  Line(out, kDashRule);
}

// Callers give the extension with its dot. Case does not matter, so ".MID" and ".mid" are treated
// alike.
bool HasExtension(const char* path, const char* extension) {
  return C_CUFilePath(path).GetExt().CompareNoCase(extension) == 0;
}

// Returns a temporary, so a GetText() pointer taken from it is good only to the end of that full
// expression. Callers therefore use it directly inside the call that formats the text.
C_CUString FileNameOf(const char* path) { return C_CUFilePath(path).GetFileName(); }

// The overloads differ only in the interface they ask. Each gives null both for a null argument
// and when QueryInterface refuses, so callers can pass list entries unchecked and test just the
// result. The cast relies on kPrjStatMainPartId delivering an I_PrjStatResUIDInfo pointer.
I_PrjStatResUIDInfo* MainPartOf(I_PrjStatResInfo* info) {
  void* out = nullptr;
  return info && info->QueryInterface(kPrjStatMainPartId, &out) ? static_cast<I_PrjStatResUIDInfo*>(out)
                                                                 : nullptr;
}
I_PrjStatResUIDInfo* MainPartOf(I_PrjStatAudioEquInfo* info) {
  void* out = nullptr;
  return info && info->QueryInterface(kPrjStatMainPartId, &out) ? static_cast<I_PrjStatResUIDInfo*>(out)
                                                                 : nullptr;
}
I_PrjStatResUIDInfo* MainPartOf(I_PrjStatSectionInfo* info) {
  void* out = nullptr;
  return info && info->QueryInterface(kPrjStatMainPartId, &out) ? static_cast<I_PrjStatResUIDInfo*>(out)
                                                                 : nullptr;
}

// Here info must not be null; a missing event manager is allowed and gives a null list.
I_CUList<I_ActionEvent>* EventsOf(I_PrjStatResInfo* info) {
  I_ActionEventMgr* manager = info->GetActionEventMgr();
  return manager ? manager->GetEventList() : nullptr;
}

// A null list counts as empty, so a caller that has seen a non-zero count may use the list without
// another null test.
int32_t CountOf(I_CUList<I_ActionEvent>* events) { return events ? events->GetCount() : 0; }

// Byte-wise ascending order, equal texts kept.
void SortBytewise(std::vector<std::string>& texts) {
  // std::string compares characters as unsigned bytes, so the order does not depend on the locale
  // and upper case sorts before lower case.
  std::stable_sort(texts.begin(), texts.end());
}

}  // namespace

namespace build_report {

// Compares only the start of the name and ignores case. "K630LP" matches through "K630", while the
// R720 family needs its fifth letter as well: "R720D" matches and "R720A" does not.
bool IsFlexpinChip(const char* chip) {
  static const char* const kFive[] = {"R720D", "R720C", "R720L", "R830C",
                                      "R640D", "R640C", "R640J"};
  static const char* const kFour[] = {"K640", "K720", "R390", "K630"};
  if (!chip) return false;
  for (const char* token : kFive) {
    if (platform::CompareNoCaseN(chip, token, 5) == 0) return true;
  }
  for (const char* token : kFour) {
    if (platform::CompareNoCaseN(chip, token, 4) == 0) return true;
  }
  return false;
}

// Takes the duration from the file name itself: the first and last characters are dropped and the
// rest is grouped in threes. A title of "x12500x" leaves "12500", which becomes "12,500".
C_CUString SilenceDurationText(const char* fileName) {
  C_CUString title = C_CUFilePath(fileName).GetName();
  // A name of fewer than two characters has nothing between its first and
  // last character.
  if (title.size() < 2) return C_CUString();
  std::string digits = title.substr(1, title.size() - 2);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the number of characters still to come is a multiple of three: in
    // "12500" that is before index 2, with three left. The test for i > 0 keeps "500" from
    // becoming ",500".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return C_CUString(grouped);
}

}  // namespace build_report

// ---- Index tables --------------------------------------------------------

C_IndexResFile* C_IndexResFileList::FindOrInsert(uint32_t key) {
  // The rows stay in ascending key order, which is what lets the scan stop at the first larger key
  // and use that place for the new row. With keys 3 and 7, key 5 stops at index 1 and goes in
  // there; key 9 runs to the end and is appended. The returned row is never null and belongs to
  // the list.
  int32_t index = 0;
  for (; index < GetCount(); ++index) {
    C_IndexResFile* row = m_entries[static_cast<size_t>(index)];
    if (row->GetKey() == key) return row;
    if (row->GetKey() > key) break;
  }
  auto* row = new C_IndexResFile(key);
  if (index == GetCount()) {
    Add(row);
  } else {
    InsertAt(index, row);
  }
  return row;
}

void C_IndexResFileList::RemoveAll() {
  // The list owns its rows, so they are deleted before the base class drops the pointers. Rows
  // obtained from FindOrInsert must not be used after this.
  for (C_IndexResFile* row : m_entries) delete row;
  C_CUList<C_IndexResFile, C_IndexResFile, 0>::RemoveAll();
}

// ---- The report ----------------------------------------------------------

int32_t C_PrjStatInfoReport::WriteReport(platform::HWND wnd, const char* chip,
                                         const char* projectPath, const char* reportPath,
                                         I_ModuleStatInfoMgr* hub, uint32_t sectionFlags) {
  // An empty path or a missing hub returns 0 without a message; a failed write returns 0 after
  // reporting an error. The result is 1 only once the file has been committed.
  if (IsEmpty(reportPath) || !hub) return 0;
  // From here on chip is never null, which the search for a dash in WriteHeader depends on.
  chip = TextOrEmpty(chip);
  bool flexpinChip = build_report::IsFlexpinChip(chip);

  std::string out;
  WriteHeader(chip, projectPath, out);
  WriteHeaderExtra(out);
  WriteCommandIndexes(hub, out);
  // Filled by WriteAudioFileIndexes and then printed by the WriteIndexTable calls, so their order
  // cannot be swapped.
  S_IndexTables tables;
  WriteAudioFileIndexes(wnd, hub, flexpinChip, tables, out);
  if (platform::CompareNoCaseN(chip, "R840", 4) == 0 ||
      platform::CompareNoCaseN(chip, "K840", 4) == 0) {
    WritePowerSaving(hub, out);
  }
  WriteIndexTable("Event", tables.events, true, out);
  WriteIndexTable("Instrument", tables.instruments, false, out);
  WriteIndexTable("Drum", tables.drums, false, out);
  if (flexpinChip) WriteIndexTable("Flexpin Pin", tables.flexpinPins, false, out);
  WriteBySourceFile(hub, out);
  if (sectionFlags & kReportResourceAllocation) WriteResourceAllocation(hub, out);
  if (sectionFlags & kReportSectionAllocation) WriteSectionAllocation(hub, out);

  // The previous report stays until the new one is complete on disk.
  platform::AtomicFile file;
  // The chain stops at the first step that fails, so Commit is reached only after the whole text
  // was written.
  if (file.Open(reportPath) && file.Write(out) && file.Commit()) return 1;
  file.Discard();
  const std::string reason = platform::WriteFailureSuffix(reportPath ? reportPath : "");
  C_CUString message;
  message.Format("Cannot write the build report '%s'%s.", reportPath, reason.c_str());
  SendOutputLine(wnd, OUTPUT_ERROR, message.GetText(), nullptr, 0);
  return 0;
}

// Shows only the part of the chip name after its first dash, so "AB-K720" is titled "K720"; a name
// without a dash is shown whole. chip must not be null.
void C_PrjStatInfoReport::WriteHeader(const char* chip, const char* projectPath,
                                      std::string& out) {
  const char* dash = std::strchr(chip, '-');
  const char* shown = dash ? dash + 1 : chip;
  Append(out, "%sLOOM %s Project -- Build Report\n\n", std::string(20, ' ').c_str(), shown);
  Append(out, "Project Path : %s\n", TextOrEmpty(projectPath));
  C_CUTime now;
  // When m_clock is set it replaces the local time, so a fixed clock gives a repeatable "Built
  // time" line.
  now.SetRaw(m_clock ? m_clock() : platform::GetLocalTime());
  Append(out, "Built time : %s\n", now.GetText()->GetText());
  Line(out, kEqualsRule);
  Line(out, "");
}

// Adds nothing itself. WriteReport calls it after the header's closing rule, so text added here
// would stand before the first section.
void C_PrjStatInfoReport::WriteHeaderExtra(std::string&) {}

void C_PrjStatInfoReport::WriteCommandIndexes(I_ModuleStatInfoMgr* hub, std::string& out) {
  I_SrcEventIndexInfo* info = hub->GetUserCmdIndexInfo();
  // Without a source file for the commands the whole section is left out, its title included.
  if (!info || IsEmpty(info->GetSrcFile())) return;
  Title(out, "Command indexes definition information");
  Append(out, "Command indexes are defined in %s\n", info->GetSrcFile());
  Append(out, "--> Line number is : %d\n", info->GetSrcLineNo());
  Append(out, "--> Max. index number is : %03d\n", info->GetMaxIndexNo());
  Line(out, "");
}

void C_PrjStatInfoReport::WriteAudioFileIndexes(platform::HWND wnd, I_ModuleStatInfoMgr* hub,
                                                bool flexpinChip, S_IndexTables& tables,
                                                std::string& out) {
  Title(out, "Instruments/Events defined in audio files, by file");
  I_PrjStatResInfoList* list = hub->GetResInfoList();
  if (!list) return;
  // On a Flexpin chip the indexes from 208 up are pins: WriteEvents must stop at 207, and
  // WriteFlexpinPins lists the pins instead.
  uint32_t highestEvent = flexpinChip ? kHighestEventFlexpin : kHighestEvent;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_PrjStatResInfo* info = list->GetAt(i);
    // A resource without an event manager is passed over even if it has instrument IDs.
    if (!info || !info->GetActionEventMgr()) continue;
    I_CUElementList<uint32_t>* ids = info->GetIDList();
    // Without this test a resource with neither events nor IDs would leave an "In ..." line with
    // nothing under it.
    if (CountOf(EventsOf(info)) == 0 && (!ids || ids->GetCount() == 0)) continue;

    const char* key = TextOrEmpty(info->GetKey());
    const char* replaceName = info->GetReplaceName();
    // This name is also what the index tables record, so the later by-index sections show the
    // replacement and not the replaced file.
    C_CUString displayName = IsEmpty(replaceName) ? key : replaceName;
    if (IsEmpty(replaceName)) {
      Append(out, "In %s :\n", key);
    } else {
      Append(out, "In %s : (Replace from %s)\n", replaceName, FileNameOf(key).GetText());
    }
    WriteEvents(wnd, hub, info, displayName, highestEvent, tables.events, out);
    WriteInstrumentsAndDrums(info, displayName, tables, out);
    if (flexpinChip) WriteFlexpinPins(info, displayName, tables.flexpinPins, out);
    Line(out, "");
  }
}

void C_PrjStatInfoReport::WriteEvents(platform::HWND wnd, I_ModuleStatInfoMgr* hub,
                                      I_PrjStatResInfo* info, const C_CUString& displayName,
                                      uint32_t highestEvent, C_IndexResFileList& table,
                                      std::string& out) {
  // Collects pieces in a buffer and writes it out each time a line is full, while entering every
  // listed event in the table for the by-index section. Events above highestEvent are dropped from
  // both. The undefined-index check runs here too, as this is where the event and the file name
  // are both at hand.
  I_CUList<I_ActionEvent>* events = EventsOf(info);
  if (CountOf(events) == 0) return;
  // Fifteen blanks match the width of "--> Event(s) : ", so continuation lines start under the
  // first event.
  const std::string restart(15, ' ');
  std::string buffer = "--> Event(s) : ";
  bool midi = HasExtension(displayName.GetText(), ".mid");
  // MIDI events are printed without a time, which makes them short enough for eight to a line.
  int32_t perLine = midi ? 8 : 4;
  int32_t inLine = 0;
  bool shown = false;
  I_SrcEventIndexInfo* commands = hub->GetUserCmdIndexInfo();
  for (int32_t i = 0; i < events->GetCount(); ++i) {
    I_ActionEvent* event = events->GetAt(i);
    if (!event) continue;
    uint32_t index = event->GetType();
    if (index > highestEvent) continue;
    uint32_t subIndex = event->GetParam();
    // The key packs the index into the high 16 bits and the sub-index into the low 16, so event 5
    // with sub-index 2 gets 0x00050002. Ascending keys thus sort by index first and sub-index
    // second, and WriteIndexTable splits them the same way. A file that uses an event repeatedly
    // is named once in its row.
    AddStringIfAbsent(table.FindOrInsert((index << 16) | (subIndex & 0xFFFF)),
                      displayName.GetText());
    int shownIndex = static_cast<int>(index);
    int shownSub = static_cast<int>(subIndex);
    if (midi) {
      Append(buffer, "%03d-%03d ", shownIndex, shownSub);
    } else {
      uint32_t ms = event->GetTime();
      // Times below ten seconds are shown in milliseconds, longer ones in seconds with the
      // hundredths cut off, not rounded: 9999 gives "9999ms" and 12345 gives "12.34s".
      if (ms < 10000) {
        Append(buffer, "%03d-%03d@%04ums ", shownIndex, shownSub, ms);
      } else {
        Append(buffer, "%03d-%03d@%02u.%02us ", shownIndex, shownSub, ms / 1000,
               (ms % 1000) / 10);
      }
    }
    shown = true;
    if (++inLine == perLine) {
      Line(out, buffer);
      buffer = restart;
      inLine = 0;
    }
    // The maximum index is -1 when no command indexes are defined: compared
    // unsigned, nothing exceeds it then.
    if (commands && index > static_cast<uint32_t>(commands->GetMaxIndexNo()) &&
        index != kReservedEvent) {
      // The event stays in the report; the error goes to the output lines only and carries the
      // file and line where the command indexes are defined. It is sent once for each such event,
      // not once per index.
      C_CUString message;
      message.Format("Event Index %d in '%s' not defined !!", shownIndex,
                     displayName.GetText());
      SendOutputLine(wnd, OUTPUT_ERROR, message.GetText(), commands->GetSrcFile(),
                     commands->GetSrcLineNo());
    }
  }
  // When every event was null or above the limit, nothing was shown and the bare label is not
  // written.
  if (shown) Line(out, buffer);
}

void C_PrjStatInfoReport::WriteInstrumentsAndDrums(I_PrjStatResInfo* info,
                                                   const C_CUString& displayName,
                                                   S_IndexTables& tables, std::string& out) {
  // The ID list must hold its instruments before its drums, because the first value above 127 ends
  // the instruments for good. The values 5, 40 and 163 give instruments 005 and 040 and drum 035.
  I_CUElementList<uint32_t>* ids = info->GetIDList();
  if (!ids || ids->GetCount() == 0) return;
  const std::string restart(20, ' ');
  std::string buffer = "--> Instrument(s) : ";
  int32_t next = 0;
  int32_t inLine = 0;
  uint32_t value = 0;
  for (; next < ids->GetCount(); ++next) {
    // Leaves next at the value that ended the run, and the drum loop carries on from there.
    if (!ids->GetAt(next, &value) || value > 127) break;
    AddStringIfAbsent(tables.instruments.FindOrInsert(value), displayName.GetText());
    Append(buffer, "%03u ", value);
    if (++inLine == 14) {
      Line(out, buffer);
      buffer = restart;
      inLine = 0;
    }
  }
  Line(out, buffer);
  // The instrument loop reached the end of the list, so there are no drums to write.
  if (next >= ids->GetCount()) return;

  // Every value from the first one above 127 on is a drum (value - 128).
  buffer = "--> Drum(s) : ";
  inLine = 0;
  for (; next < ids->GetCount(); ++next) {
    if (!ids->GetAt(next, &value)) continue;
    uint32_t drum = value - 128;
    tables.drums.FindOrInsert(drum)->Add(displayName.GetText());
    Append(buffer, "%03u ", drum);
    if (++inLine == 15) {
      Line(out, buffer);
      buffer = restart;
      inLine = 0;
    }
  }
  Line(out, buffer);
}

void C_PrjStatInfoReport::WriteFlexpinPins(I_PrjStatResInfo* info,
                                           const C_CUString& displayName,
                                           C_IndexResFileList& table, std::string& out) {
  // Gathers the pins first and writes them afterwards, because events come in playing order or any
  // other, while the pins are to be shown sorted and once each.
  I_CUList<I_ActionEvent>* events = EventsOf(info);
  if (CountOf(events) == 0) return;
  std::vector<std::string> pins;
  for (int32_t i = 0; i < events->GetCount(); ++i) {
    I_ActionEvent* event = events->GetAt(i);
    if (!event) continue;
    uint32_t index = event->GetType();
    if (index < kFirstFlexpinEvent || index > kLastFlexpinEvent) continue;
    // Pin numbers run against the event indexes: 253 is pin 1 and 208 is pin 46.
    uint32_t pin = 254 - index;
    AddStringIfAbsent(table.FindOrInsert(pin), displayName.GetText());
    C_CUString text;
    // Two digits hold every pin from 1 to 46, so sorting these texts byte by byte also sorts them
    // by number.
    text.Format("FPN%02u", pin);
    if (std::find(pins.begin(), pins.end(), text) == pins.end()) pins.push_back(text);
  }
  // Returning here keeps the label from being written for a file whose events include no pins.
  if (pins.empty()) return;
  SortBytewise(pins);
  const std::string restart(28, ' ');
  std::string buffer = "--> Flexpin Pin Index(es) : ";
  int32_t inLine = 0;
  for (const std::string& pin : pins) {
    buffer += pin + " ";
    if (++inLine == 6) {
      Line(out, buffer);
      buffer = restart;
      inLine = 0;
    }
  }
  Line(out, buffer);
}

void C_PrjStatInfoReport::WritePowerSaving(I_ModuleStatInfoMgr* hub, std::string& out) {
  Title(out, "Power Saving Ratio in audio files, by file");
  I_PrjStatResInfoList* list = hub->GetResInfoList();
  if (!list) return;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_PrjStatResInfo* info = list->GetAt(i);
    ResSettingsRecord* settings = info ? info->GetSettingsRecord() : nullptr;
    // Only resources with power saving switched on are listed; the others leave no line at all.
    if (!settings || settings->PowerSavingEnable == 0) continue;
    Append(out, "In %s :\n", TextOrEmpty(info->GetKey()));
    // PowerCompare only chooses the wording, and the figure printed is PowerRatio. A PowerCompare
    // of 100 or more counts as no gain and brings the warning instead.
    if (settings->PowerCompare < 100) {
      Append(out, "--> Power Ratio : %d%s \n", static_cast<int>(settings->PowerRatio), "%");
    } else {
      Line(out, "--> Power Ratio : no change. ");
      Line(out, "    Warning: The character of the sound source no efficient for 'SPC' at "
                "saving power.");
      Line(out, "    User may change the level of 'SPC' or keep original.");
    }
    Line(out, "");
  }
}

void C_PrjStatInfoReport::WriteIndexTable(const char* kind, C_IndexResFileList& table,
                                          bool eventKeys, std::string& out) {
  // Prints the rows in the order FindOrInsert keeps them, which is ascending by key. The title is
  // written even when the table is empty.
  C_CUString title;
  title.Format("%s(s) defined in audio files, by %s", kind, kind);
  Title(out, title);
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    C_IndexResFile* row = table.GetAt(i);
    uint32_t key = row->GetKey();
    if (eventKeys) {
      // Undoes the packing of WriteEvents: 0x00050002 is shown as "005-002".
      Append(out, "%s %03u-%03u defined in : \n", kind, key >> 16, key & 0xFFFF);
    } else {
      Append(out, "%s %03u defined in : \n", kind, key);
    }
    for (int32_t n = 0; n < row->GetCount(); ++n) Append(out, "--> %s\n", row->GetAt(n));
    Line(out, "");
  }
}

void C_PrjStatInfoReport::WriteBySourceFile(I_ModuleStatInfoMgr* hub, std::string& out) {
  Title(out, "Audio files/equations defined in source files");
  I_CUList<I_PrjStatSrcFileInfo>* files = hub->GetSrcFileInfoList();
  if (!files) return;
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    I_PrjStatSrcFileInfo* file = files->GetAt(i);
    if (!file) continue;
    const char* name = TextOrEmpty(file->GetFileName());
    // The comparison ignores case, so ".uid" files are left out as well.
    if (HasExtension(name, ".UID")) continue;
    // Written before either list is looked at, so a source with no audio files and no equations
    // still gets its line.
    Append(out, "In %s :\n", name);
    WriteAudioFiles(file->GetResInfoList(), out);
    WriteAudioEquations(name, file->GetAudioEquInfoList(), out);
  }
  Line(out, "");
}

void C_PrjStatInfoReport::WriteAudioFiles(I_CUElementList<I_PrjStatResInfo*>* list,
                                          std::string& out) {
  if (!list || list->GetCount() == 0) return;
  Line(out, "--> Audio Files:");
  // A source lists a file once for every sound it plays: the lines are
  // views of the statistics' own keys, which stay put while the report is
  // written, and only a replaced file's line is a text of its own.
  std::vector<std::string_view> texts;
  // The views in texts point into these strings, so the strings must not move. Held directly in a
  // growing vector they would be relocated, and a short text stored inside the string object would
  // leave its view dangling; behind a unique_ptr each one keeps its address.
  std::vector<std::unique_ptr<C_CUString>> replaced;
  texts.reserve(static_cast<size_t>(list->GetCount()));
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_PrjStatResInfo* info = nullptr;
    if (!list->GetAt(i, &info) || !info) continue;
    const char* key = TextOrEmpty(info->GetKey());
    const char* replaceName = info->GetReplaceName();
    if (IsEmpty(replaceName)) {
      texts.emplace_back(key);
    } else {
      auto text = std::make_unique<C_CUString>();
      text->Format("%s (Replace from %s)", replaceName, FileNameOf(key).GetText());
      texts.emplace_back(*text);
      // Moves only the pointer, so the view taken just before stays valid.
      replaced.push_back(std::move(text));
    }
  }
  // Byte-wise ascending; equal texts are alike, so their order is not seen.
  std::sort(texts.begin(), texts.end());
  for (std::string_view text : texts) {
    out.append("    ").append(text);
    out += '\n';
  }
  Line(out, "");
}

void C_PrjStatInfoReport::WriteAudioEquations(const char* srcFile,
                                              I_CUElementList<I_PrjStatAudioEquInfo*>* list,
                                              std::string& out) {
  if (!list || list->GetCount() == 0) return;
  Line(out, "--> Audio Equations:");
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_PrjStatAudioEquInfo* info = nullptr;
    if (!list->GetAt(i, &info) || !info) continue;
    C_SrcFileLineList* refs = info->GetSourceRefs();
    if (!refs) continue;
    const char* name = TextOrEmpty(info->GetKey());
    const char* replaceName = info->GetReplaceName();
    for (int32_t r = 0; r < refs->GetCount(); ++r) {
      I_SrcFileLine* ref = refs->GetAt(r);
      if (!ref || platform::CompareNoCase(ref->GetFileName(), srcFile) != 0) continue;
      int line = static_cast<int>(ref->GetLineNo());
      if (IsEmpty(replaceName)) {
        Append(out, "    Line %04d : %s\n", line, name);
      } else {
        Append(out, "    Line %04d : %s\n", line, replaceName);
        Append(out, "%s(Replace from %s)\n", std::string(16, ' ').c_str(), name);
      }
    }
  }
  Line(out, "");
}

// Prints the audio files, then the ROM totals, then the equations. Entries without a main part are
// dropped inside WriteAllocationDetails, so they need no test here.
void C_PrjStatInfoReport::WriteResourceAllocation(I_ModuleStatInfoMgr* hub, std::string& out) {
  Title(out, "Resource allocation information");
  Line(out, "--> Audio File Name     Start Addr.  End Addr.    Size         Section Name");
  if (I_PrjStatResInfoList* list = hub->GetResInfoList()) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_PrjStatResInfo* info = list->GetAt(i);
      if (!info) continue;
      const char* key = TextOrEmpty(info->GetKey());
      const char* replaceName = info->GetReplaceName();
      if (IsEmpty(replaceName)) {
        WriteAllocationDetails(MainPartOf(info), key, "", out);
      } else {
        // A replaced audio file is shown by name without its folder; one that was not replaced
        // keeps its full key.
        WriteAllocationDetails(MainPartOf(info), FileNameOf(key).GetText(), replaceName, out);
      }
    }
  }
  Line(out, "");
  WriteRomSizes(hub, out);
  Line(out, "--> Audio Equation      Start Addr.     End Addr.");
  if (I_PrjStatAudioEquInfoList* list = hub->GetAudioEquInfoList()) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_PrjStatAudioEquInfo* info = list->GetAt(i);
      if (!info) continue;
      WriteAllocationDetails(MainPartOf(info), TextOrEmpty(info->GetKey()),
                             TextOrEmpty(info->GetReplaceName()), out);
    }
  }
  Line(out, "");
}

void C_PrjStatInfoReport::WriteRomSizes(I_ModuleStatInfoMgr* hub, std::string& out) {
  int32_t speech = 0;
  int32_t midi = 0;
  int32_t instruments = 0;
  if (I_PrjStatResInfoList* list = hub->GetResInfoList()) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_PrjStatResInfo* info = list->GetAt(i);
      // A null info gives a null main part and so a null range list, and the test below then skips
      // it. That is why info can be used without a check further down.
      I_PrjStatResUIDInfo* main = MainPartOf(info);
      I_CUList<I_PrjStatAddrRange>* ranges = main ? main->GetAddrRangeList() : nullptr;
      if (!ranges) continue;
      uint32_t size = 0;
      for (int32_t r = 0; r < ranges->GetCount(); ++r) {
        I_PrjStatAddrRange* range = ranges->GetAt(r);
        if (!range) continue;
        // The end address belongs to the range, hence the 1: 0x0100 to 0x01FF counts as 256 bytes.
        // All ranges of one resource are added up.
        size += range->GetEnd(nullptr, nullptr) - range->GetStart(nullptr, nullptr) + 1;
      }
      // The resource type of a resource statistic carries its ROM size.
      info->SetResType(static_cast<int32_t>(size));
      // The class comes from the resource index, as the type field has just been overwritten with
      // the size. Resources of other classes keep their size but enter none of the three totals.
      switch (GetResTypeFlags(static_cast<uint32_t>(info->GetIndex()))) {
        case RES_CLASS_AUDIO: speech += static_cast<int32_t>(size); break;
        case RES_CLASS_MIDI: midi += static_cast<int32_t>(size); break;
        case RES_CLASS_INSTRUMENT: instruments += static_cast<int32_t>(size); break;
        default: break;
      }
    }
  }
  Append(out, "--> Ins files used total rom size:    %d(bytes)\n", instruments);
  Append(out, "--> Midi files used total rom size:   %d(bytes)\n", midi);
  Append(out, "--> Speech files used total rom size: %d(bytes)\n", speech);
  Line(out, "");
}

void C_PrjStatInfoReport::WriteSectionAllocation(I_ModuleStatInfoMgr* hub, std::string& out) {
  void* face = nullptr;
  // Section data needs the extended interface. A hub that does not offer it, or has no list,
  // leaves out the whole section with its title.
  if (!hub->QueryInterface(kHubInfoMgr2, &face) || !face) return;
  I_PrjStatSectionInfoList* list = static_cast<I_ModuleStatInfoMgr2*>(face)->GetSectionInfoList();
  if (!list) return;
  Title(out, "Section allocation information");
  Line(out, "--> Section Name        Start Addr.  End Addr.    Size         Section Name");
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_PrjStatSectionInfo* info = list->GetAt(i);
    if (!info) continue;
    WriteAllocationDetails(MainPartOf(info), TextOrEmpty(info->GetName()), "", out);
  }
  Line(out, "");
}

void C_PrjStatInfoReport::WriteAllocationDetails(I_PrjStatResUIDInfo* info, const char* name,
                                                 const char* replaceName, std::string& out) {
  // Writes one name line and then one line per address range, for files, equations and sections
  // alike. An entry without a main part writes nothing, not even its name.
  if (!info) return;
  name = TextOrEmpty(name);
  bool replaced = !IsEmpty(replaceName);
  const char* shown = replaced ? replaceName : name;
  // The test uses the name that is shown, so a file replaced by silence is listed as silence, with
  // the duration read from the replacement's name.
  if (HasExtension(shown, ".sil")) {
    C_CUString duration = build_report::SilenceDurationText(shown);
    if (replaced) {
      Append(out, "    # Silence - %s ms : (Replace from %s)\n", duration.GetText(), name);
    } else {
      Append(out, "    # Silence - %s ms :\n", duration.GetText());
    }
  } else if (replaced) {
    Append(out, "    %s : (Replace from %s)\n", shown, name);
  } else {
    Append(out, "    %s :\n", shown);
  }

  // The range lines are collected so that they can be sorted before printing. They share the same
  // indent and zero-padded hex fields, so while the fields keep their width, text order is address
  // order, with the bank first in the banked form.
  std::vector<std::string> lines;
  I_CUList<I_PrjStatAddrRange>* ranges = info->GetAddrRangeList();
  // A missing range list simply leaves the name line without addresses.
  for (int32_t r = 0; ranges && r < ranges->GetCount(); ++r) {
    I_PrjStatAddrRange* range = ranges->GetAt(r);
    if (!range) continue;
    uint32_t startBank = 0, start = 0, endBank = 0, end = 0;
    range->GetStart(&startBank, &start);
    range->GetEnd(&endBank, &end);
    int size = static_cast<int>(end - start + 1);
    C_CUString text;
    // Linear addresses take eight digits, the others a bank and an address of four digits each.
    // The 24 blanks put the start address under the "Start Addr." heading the callers print, and
    // the differing gaps make the end address begin in the same column in both forms.
    if (m_linear) {
      text.Format("%s0x%08X   0x%08X   [%06d]", std::string(24, ' ').c_str(), start, end, size);
    } else {
      text.Format("%s0x%04X:%04X  0x%04X:%04X  [%06d]", std::string(24, ' ').c_str(), startBank,
                  start, endBank, end, size);
    }
    const char* section = range->GetSectionName();
    // The section name is optional, so a range without one ends after its size.
    if (!IsEmpty(section)) text += "  (" + std::string(section) + ")";
    lines.push_back(text);
  }
  SortBytewise(lines);
  for (const std::string& text : lines) Line(out, text);
}

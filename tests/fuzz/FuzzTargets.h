// Entry functions of the fuzz targets. The libFuzzer harnesses call them,
// and the corpus replay test of the normal build feeds them every committed
// corpus file, so that a crash found once stays fixed.
//
// Each input is written to a scratch file (the readers take paths); the
// scratch folder is one per process under the temporary folder. A broken
// invariant ends the process with a trap, as a crash would.
#pragma once

#include "engine/LibFileInfo.h"
#include "engine/MapFileFigures.h"
#include "engine/ToolMessage.h"
#include "common/CUIniFile.h"
#include "common/EncryptPC1.h"
#include "host/VaDependencyRecord.h"
#include "outside/L720x/LocateFile.h"
#include "outside/Idtscan/IdtscanReader.h"
#include "outside/Sonilib/WaveReader.h"
#include "outside/Stockroom/NresDefinition.h"
#include "outside/ObjReader/ObjReader.h"
#include "resources/instrument/IDTCheck720x.h"
#include "resources/melody/DisplayEvent.h"
#include "resources/melody/MidiActionReader.h"
#include "resources/melody/MidiRead.h"
#include "resources/object/ConvertToObjFile.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "project/ModuleStatInfoMgr.h"
#include "translator/App.h"
#include "translator/HandMadeTables.h"
#include "translator/ScriptFixture.h"
#include "translator/runtime/Lex.h"
#include "translator/runtime/Yacc.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fuzz {

inline void RemoveScratchFolder();

// The scratch folder of this process.
struct Scratch {
  std::string folder;
  pid_t owner = 0;  // the process that made the folder; 0 when there is none
};
inline Scratch& ScratchState() {
  static Scratch scratch;
  return scratch;
}

// The process's scratch folder (with a trailing '/'), made on first use,
// with the sub-folders "in/" and "out/". It is removed when the process
// ends normally (libFuzzer ends its runs with exit()), so that runs leave
// nothing behind in the temporary folder.
inline const std::string& ScratchFolder() {
  Scratch& s = ScratchState();
  if (s.owner != ::getpid()) {
    s.owner = ::getpid();
    s.folder = platform::GetTempPath() + "va_fuzz_" + std::to_string(s.owner) + "/";
    platform::CreateDirectories(s.folder + "in");
    platform::CreateDirectories(s.folder + "out");
    // Registered after the state was made, so it runs before the state goes.
    static const bool removeAtExit = std::atexit([] { RemoveScratchFolder(); }) == 0;
    (void)removeAtExit;
  }
  return s.folder;
}

// Removes this process's scratch folder with everything in it; the next
// use makes it again. A process that made none removes nothing.
inline void RemoveScratchFolder() {
  Scratch& s = ScratchState();
  if (s.owner != ::getpid()) return;
  const std::string f = s.folder;
  for (const char* sub : {"in/", "out/", ""}) {
    for (const std::string& name : platform::ListDirectory(f + sub, "*", platform::ListKind::Files)) {
      platform::DeleteFile(f + sub + name);
    }
    platform::RemoveDirectory(f + sub);
  }
  s.owner = 0;
}

inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "in/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

inline void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The ini reader: load, walk every section and key with the getters, save,
// and load the saved file again.
inline int IniReader(const uint8_t* data, size_t size) {
  const std::string path = WriteInput("fuzz.ini", data, size);
  C_CUIniFile ini(path.c_str());
  if (!ini.Load()) return 0;
  const int sections = ini.GetSectionCount();
  for (int s = 0; s < sections; ++s) {
    const std::string name = ini.GetSectionName(s);
    Check(ini.FindSection(name.c_str()) >= 0);
    const int keys = ini.GetKeyCount(name.c_str());
    for (int k = 0; k < keys; ++k) {
      const char* key = ini.GetKeyName(name.c_str(), k);
      Check(key != nullptr);
      const std::string keyText = key;
      Check(ini.GetString(name.c_str(), keyText.c_str(), 0, 0) != nullptr);
      ini.GetInt(name.c_str(), keyText.c_str(), 0);
      ini.GetFloat(name.c_str(), keyText.c_str(), 0);
      ini.GetString(name.c_str(), keyText.c_str(), 5, 0);
      ini.GetStringList(name.c_str(), keyText.c_str(), 0, 0);
    }
    Check(ini.GetKeyName(name.c_str(), keys) == nullptr);
  }
  ini.GetErrorText();
  ini.SetFileName((ScratchFolder() + "out/saved.ini").c_str());
  Check(ini.Save());
  C_CUIniFile again((ScratchFolder() + "out/saved.ini").c_str());
  Check(again.Load());
  return 0;
}

// The enciphered-header reader of both layouts: header information, the
// password list in a buffer of the size it asked for, and deciphering,
// whose output must stay in the destination's folder.
inline int EncipheredHeader(const uint8_t* data, size_t size) {
  const std::string path = WriteInput("fuzz.wif", data, size);
  const std::string out = ScratchFolder() + "out/";
  C_EncryptNewPC1 wenc;
  C_EncryptPC1 classic;
  for (C_EncryptPC1* enc : {static_cast<C_EncryptPC1*>(&wenc), &classic}) {
    uint32_t count = 0, need = 0;
    if (!enc->GetHeaderInfo(path.c_str(), &count, &need)) {
      Check(count == 0 && need == 0);
      continue;
    }
    std::vector<char> buffer(need);
    Check(enc->GetPasswords(path.c_str(), buffer.data(), need) == 0);
    const char* password = count ? buffer.data() : C_CUIniFile::kPassPhrase;
    char dest[512];
    std::snprintf(dest, sizeof dest, "%sdest.tmp", out.c_str());
    if (enc->DecryptFile(path.c_str(), dest, sizeof dest, password, nullptr) == 0) {
      const std::string written = dest;
      Check(written.compare(0, out.size(), out) == 0);
      Check(written.find('/', out.size()) == std::string::npos);
      Check(platform::FileExists(written));
      platform::DeleteFile(written);
    }
    enc->DecryptFileTo(path.c_str(), (out + "exact.tmp").c_str(), password, nullptr);
    platform::DeleteFile(out + "exact.tmp");
  }
  return 0;
}

// The object reader on the input as a buffer: whatever it accepts lies
// inside the input, and every index it hands out is in range.
inline int ObjectReader(const uint8_t* data, size_t size) {
  C_ObjReader r;
  if (!r.ReadBuffer(data, size, "fuzz.oc")) {
    Check(!r.Error().empty() && r.Sections().empty());
    return 0;
  }
  const auto& sections = r.Sections();
  Check(sections.size() >= 2 && r.TableOffset() + 40 * sections.size() <= size);
  for (size_t i = 1; i < sections.size(); ++i) {
    Check(uint64_t(sections[i].offset) + sections[i].size <= r.TableOffset());
    Check(sections[i].nameOffset + sections[i].name.size() < sections[1].size);
  }
  for (const C_ObjReader::Symbol& s : r.Symbols()) {
    const C_ObjReader::Section& names = sections[sections[static_cast<size_t>(r.SymbolSection())].link];
    Check(s.nameOffset + s.name.size() < names.size);
    Check(s.sectionIndex == 0 || s.sectionIndex == C_ObjReader::kAbsoluteIndex || s.sectionIndex < sections.size());
  }
  for (const C_ObjReader::Expression& e : r.Expressions()) {
    Check(e.operation != 13 || e.operand < r.Symbols().size());
  }
  for (const C_ObjReader::Relocation& x : r.Relocations()) {
    Check(x.target < sections.size() && sections[x.target].type == C_ObjReader::kTypeCode);
    Check(uint64_t(x.offset) + x.FieldBytes() <= sections[x.target].size);
    Check(x.first <= x.last && x.last < r.Expressions().size());
  }
  for (const C_ObjReader::Line& l : r.Lines()) {
    Check(l.codeOffset <= sections[l.target].size && l.fileName < sections[sections[l.section].link].size);
  }
  return 0;
}

// The events of one melody track as their raw fields and data bytes.
inline std::vector<std::string> MidiTrackEvents(C_MelodyData* data, int32_t track) {
  std::vector<std::string> events;
  C_MelodyEventList* list = data->GetTrackList()->GetAt(track)->GetEventList();
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    const I_MelodyEvent& e = *list->GetAt(i);
    std::string row = std::to_string(e.GetTick()) + ":" + std::to_string(e.GetLength()) + ":";
    row.append(reinterpret_cast<const char*>(e.GetBytes()), 4);
    uint8_t status = e.GetBytes()[0];
    if (e.GetData() && (status == 0xFF || status == 0xF0 || status == 0xF7)) {
      row.append(reinterpret_cast<const char*>(e.GetData()), e.GetLength());
    }
    events.push_back(row);
  }
  return events;
}

// The MIDI reader on the input held in memory. A file it accepts gives a
// display list and action events, and is written and read back to the same
// events (apart from an end-of-track event the writer adds to a track that
// has none); a write may be refused only for a delta too large to write.
inline int MidiRead(const uint8_t* data, size_t size) {
  C_MelodyData melody;
  C_MidiReadEx reader;
  if (!reader.ReadImage(data, size, &melody)) return 0;
  C_DisplayEventList display;
  for (int32_t t = 0; t < melody.GetTrackCount(); ++t) {
    C_MelodyEventList* events = melody.GetTrackList()->GetAt(t)->GetEventList();
    for (int32_t i = 0; i < events->GetCount(); ++i) {
      S_DisplayEvent record;
      if (MakeDisplayEvent(*events->GetAt(i), static_cast<uint32_t>(t + 1), &record)) display.AddRecord(&record);
    }
  }
  display.SortByTick();
  for (int32_t i = 1; i < display.GetCount(); ++i) Check(display.GetAt(i - 1)->tick <= display.GetAt(i)->tick);
  C_MidiActionReader actions(WriteInput("fuzz.mid", data, size).c_str());
  Check(actions.GetActionEvents() != nullptr);

  const std::string out = ScratchFolder() + "out/fuzz.mid";
  if (!melody.WriteMidiFile(1, out.c_str())) {
    bool tooFar = false;
    for (int32_t t = 0; t < melody.GetTrackCount(); ++t) {
      C_MelodyEventList* events = melody.GetTrackList()->GetAt(t)->GetEventList();
      uint32_t previous = 0;
      for (int32_t i = 0; i < events->GetCount(); ++i) {
        tooFar = tooFar || events->GetAt(i)->GetTick() - previous > 0x0FFFFFFF;
        previous = events->GetAt(i)->GetTick();
      }
    }
    Check(tooFar);
    return 0;
  }
  // A file without tracks is written as a bare header, which no reader
  // takes for a file.
  if (melody.GetTrackCount() == 0) return 0;
  C_MelodyData again;
  C_MidiReadEx second;
  Check(second.Read(out.c_str(), &again) == 1);
  Check(again.GetTrackCount() == melody.GetTrackCount());
  for (int32_t t = 0; t < melody.GetTrackCount(); ++t) {
    std::vector<std::string> before = MidiTrackEvents(&melody, t);
    std::vector<std::string> after = MidiTrackEvents(&again, t);
    C_MelodyEventList* events = melody.GetTrackList()->GetAt(t)->GetEventList();
    const I_MelodyEvent* last = events->GetAt(events->GetCount() - 1);
    bool ended = last && last->GetBytes()[0] == 0xFF && last->GetBytes()[1] == 0x2F;
    if (!ended) {
      Check(!after.empty());
      after.pop_back();
    }
    Check(before == after);
  }
  return 0;
}

// VaCmd's dependency record reader on raw bytes: a record is refused whole
// (nothing kept) or read; a record that was read, written again, reads back
// to the same text.
inline int DependencyRecord(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  VaDependencyMap records;
  S_VaBuildMarks marks;
  S_VaKeptFiles kept;
  if (!ParseVaDependencyRecord(bytes, records, marks, &kept)) {
    Check(records.empty() && kept == S_VaKeptFiles{} && !marks.reassemble && !marks.relink);
    return 0;
  }
  const std::string text = FormatVaDependencyRecord(records, marks, &kept);
  VaDependencyMap again;
  S_VaBuildMarks marksAgain;
  S_VaKeptFiles keptAgain;
  Check(ParseVaDependencyRecord(text, again, marksAgain, &keptAgain));
  Check(FormatVaDependencyRecord(again, marksAgain, &keptAgain) == text);
  return 0;
}

// The LOCATE reader on raw text: every rule and error lies on a line of
// the input, each line gives at most one of them, a line that reads well
// gives no error, and every rule read back from its own formatted line is
// the same rule.
inline int LocateReader(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<LocateRule> rules;
  std::vector<LocateError> errors;
  const bool good = C_LocateFile::Parse(text, "fuzz.loc", &rules, &errors);
  Check(good == errors.empty());
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                    (size && text.back() != '\n' ? 1 : 0);
  std::set<int> seen;
  for (const LocateError& e : errors) {
    Check(e.file == "fuzz.loc" && e.line >= 1 && e.line <= lines && !e.text.empty());
    Check(seen.insert(e.line).second);
  }
  for (const LocateRule& r : rules) {
    Check(r.file == "fuzz.loc" && r.line >= 1 && r.line <= lines && seen.insert(r.line).second);
    Check(!r.section.empty() && r.section.find_first_of(" \t\r;") == std::string::npos);
    Check(r.kind != LocateRule::kRange || r.first <= r.last);
    Check(r.kind != LocateRule::kAfter || !r.after.empty());
    std::vector<LocateRule> back;
    std::vector<LocateError> none;
    Check(C_LocateFile::Parse(C_LocateFile::Format(r), "again", &back, &none) && back.size() == 1);
    const LocateRule& b = back[0];
    Check(b.section == r.section && b.kind == r.kind && b.after == r.after);
    Check(b.first == r.first && (r.kind != LocateRule::kRange || b.last == r.last));
  }
  return 0;
}

// The library version trailer of a file's bytes: the version and its texts
// agree, a description never holds more than the file, and a file without
// a trailer has no version.
inline int LibFileInfo(const uint8_t* data, size_t size) {
  const std::string path = WriteInput("fuzz.lib", data, size);
  C_LibFileInfo info(path.c_str());
  const uint32_t version = info.GetVersion();
  C_CUString major, minor, build;
  const int32_t hasText = info.GetVersionText(major, minor, build);
  if (hasText) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%X.%02X.%X", version >> 24, (version >> 16) & 0xFF,
                  version & 0xFFFF);
    Check(std::string(major.GetText()) + "." + minor.GetText() + "." + build.GetText() == expected);
  }
  Check(info.GetDescription().size() <= size);
  if (size < 8) Check(version == 0 && !hasText);
  return 0;
}

// The ROM figures of a map file: the file's reading agrees with the
// text's, the total is never negative, and each figure is there exactly
// when its phrase stands in a line before the first total line.
inline int MapFile(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string path = WriteInput("fuzz.map", data, size);
  MapFileFigures read;
  Check(ReadMapFileFigures(path.c_str(), &read));
  const MapFileFigures parsed = ParseMapFileFigures(text);
  Check(read.hasUsedRom == parsed.hasUsedRom && read.usedRom == parsed.usedRom);
  Check(read.hasExtUsedRom == parsed.hasExtUsedRom && read.extUsedRom == parsed.extUsedRom);
  Check(parsed.usedRom >= 0);
  bool total = false, end = false;
  size_t start = 0;
  while (start < text.size() && !total) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    const std::string line = text.substr(start, stop - start);
    start = stop + 1;
    total = line.find("Total size of used memory") != std::string::npos;
    if (!total && line.find("External ROM unused space") == std::string::npos &&
        line.find("External End Address") != std::string::npos) {
      end = true;
    }
  }
  Check(parsed.hasUsedRom == total && parsed.hasExtUsedRom == end);
  if (!total) Check(parsed.usedRom == 0);
  return 0;
}

// The tool-message matcher: what it finds in a line below 1 KiB is what
// the regular expression it replaces finds; a longer line only has to end.
inline int ToolMessage(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line.erase(std::find(line.begin(), line.end(), '\0'), line.end());  // a C string ends at NUL
  size_t start = 0, length = 0;
  const bool found = FindErrorReference(line.c_str(), line.size(), &start, &length);
  if (found) Check(start + length <= line.size() && length > 0);
  if (line.size() < 1024) {
    std::smatch match;
    const bool expected = std::regex_search(line, match, std::regex("(.+?) Error:.+"));
    Check(found == expected);
    if (found) Check(line.substr(start, length) == match[1].str());
  }
  return 0;
}

// An input decoded into calls of the object writer, written and read back:
// the reader accepts every object the writer makes, the symbol table holds
// exactly the names the writer accepted (with "DEREVORU" and entry 0), and
// a record is global exactly from the table's info on.
inline int ObjectWriter(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {"CODE", "DATA", "PAGE0", "DEREVORU", "A", "B",
                                       "VOICE_RES", "\xE9", "AUDIO", "_V_@1@_", "EQU", "A B"};
  const std::string path = ScratchFolder() + "out/fuzz.oc";
  std::set<std::string> accepted = {"CODE", "DATA", "PAGE0"};
  {
    C_ConvertToObjFile w(path.c_str(), 0);
    size_t at = 0;
    const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    while (at < size) {
      const uint8_t op = next();
      const std::string name = kNames[next() % std::size(kNames)];
      const uint32_t value = next() | (uint32_t(next()) << 8);
      int result = 0;
      switch (op % 8) {
        case 0: result = w.WriteSection(name.c_str()); break;
        case 1: result = w.WriteLabel(name.c_str()); break;
        case 2: result = w.WriteExtern(name.c_str()); break;
        case 3: {
          const uint32_t count = std::min<uint32_t>(value & 0x3FF, static_cast<uint32_t>(size - at));
          w.WriteData(data + at, count, count + (value >> 10));
          at += count;
          continue;
        }
        case 4: w.WriteAddrByte("BASE", name.c_str(), value & 3, value >> 2); continue;
        case 5: {
          static const char* const kSeparators[] = {" ", "\t", "  "};
          const std::string sep = kSeparators[value % 3];
          const std::string line = name + sep + "EQU " + std::to_string(value);
          result = w.WriteLine(line.c_str());
          if (result) accepted.insert(sep == "  " ? name + " " : name);
          continue;
        }
        case 6: result = w.DefineSymbol(name.c_str(), value); break;
        default: {
          // Free text: without the keyword no line is an equate.
          std::string text(reinterpret_cast<const char*>(data + at), std::min<size_t>(value & 15, size - at));
          at += text.size();
          std::string upper = text;
          for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (upper.find("EQU") == std::string::npos) Check(w.WriteLine(text.c_str()) == 0);
          continue;
        }
      }
      if (result) accepted.insert(name);
    }
    Check(w.Finish() == 1);
  }
  C_ObjReader r;
  Check(r.ReadFile(path));
  platform::DeleteFile(path);
  Check(r.Symbols().size() == accepted.size() + 2);
  for (size_t i = 1; i < r.Symbols().size(); ++i) {
    Check(r.Symbols()[i].Binding() == (i >= r.FirstGlobal() ? 1 : 0));
    Check(r.Symbols()[i].name == "DEREVORU" || accepted.count(r.Symbols()[i].name) == 1);
  }
  return 0;
}

// The script translator's statements for the fuzzer: output kept in
// memory (and cut short), messages dropped, INCLUDE and DEFINS refused for
// absolute paths and paths that climb with "..", so that no input reaches
// a file outside the harness's own temporary folder, and no instrument
// library (the fuzzing build makes no shared libraries): DEFINS then finds
// every file malformed.
class C_FuzzScriptApp : public C_App {
 public:
  std::string written;

  void WriteText(const char* text) override {
    if (written.size() < 65536) written += text;
  }
  bool Line(const std::string& line) { return TranslateLine(line); }
  bool Start() { return PrepareParser(); }

 protected:
  bool LoadInstrumentLibrary() override { return true; }
  bool ProcessStatement() override {
    const int kind = GetKind() & ~kKindLabelBit;
    if ((kind == kKindInclude || kind == 11) && Refused(GetOperand())) SetKind(kKindCopy);
    return C_App::ProcessStatement();
  }

 private:
  static bool Refused(const std::string& path) {
    return path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':') ||
           path.find("..") != std::string::npos;
  }
};

// Drops every output line.
class C_DiscardWindow : public platform::Window {
 public:
  platform::LRESULT WindowProc(platform::UINT, platform::WPARAM, platform::LPARAM) override { return 1; }
};

// Keeps the kind, file and line of every output line.
class C_LineRecorder : public platform::Window {
 public:
  struct Line {
    int kind;
    std::string file;
    int line;
  };
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
    if (msg != WM_OUTPUT_LINE) return 0;
    const auto* record = reinterpret_cast<const tagOutputLine*>(lParam);
    lines.push_back({record->kind, record->file, record->line});
    return 1;
  }
  std::vector<Line> lines;
};

// The IDT reader on raw text, then the instrument-table check of what it
// read for three chip families, with the scratch folder as search folder
// (no sound or voice file lies there). The reader succeeds exactly when it
// sends no line and fails with one error line; every entry, and every
// line of the check, names a line of the input. The boxes of libraries
// that do not lie beside the harness are answered silently.
inline int IdtReader(const uint8_t* data, size_t size) {
  platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest& box) { return box.defaultId; });
  const std::string path = WriteInput("fuzz.idt", data, size);
  const int lines = static_cast<int>(std::count(data, data + size, '\n')) + 1;
  C_LineRecorder window;
  I_Idtscan* reader = NewIdtscanReader(&window);
  Check(reader != nullptr);
  const bool read = reader->ReadFile(path.c_str());
  Check(read ? window.lines.empty() : window.lines.size() == 1);
  for (const C_LineRecorder::Line& line : window.lines)
    Check(line.kind == 3 && line.file == path && line.line >= 0 && line.line <= lines);
  if (read) {
    for (int32_t index = 0; index < 128; ++index) {
      for (I_IdtInstrument* entry : {reader->GetInstrument(index), reader->GetDrum(index)}) {
        if (!entry) continue;
        Check(entry->GetLine() >= 1 && entry->GetLine() <= lines);
        Check(entry->IsVoiceMelody() != (entry->GetSampleCount() > 0 || entry->GetDrumSample()));
      }
    }
    const std::string folders = ScratchFolder() + "in/";
    for (const char* chip : {"K640L330", "R720", "R640D100"}) {
      window.lines.clear();
      C_ModuleStatInfoMgr hub;
      C_IDTCheck720x check;
      check.Check(reader, chip, folders.c_str(), 0, &window, &hub);
      for (const C_LineRecorder::Line& line : window.lines)
        Check(line.file == path && line.line >= 1 && line.line <= lines);
    }
  }
  reader->Release();
  platform::SetMessageBoxAnswerer(nullptr);
  return 0;
}

// Runs `body` with a test translator of a project hub whose script is
// "main.cw" in a fresh temporary folder (the working folder meanwhile),
// without search folders; removes the folder afterwards.
template <typename Body>
inline void WithScriptApp(Body body) {
  char previous[4096];
  if (!getcwd(previous, sizeof previous)) return;
  std::string folder = platform::GetTempPath() + "va_fuzz_script_XXXXXX";
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) return;
  // No clock table lies beside the harness: its box is answered silently.
  platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest& box) { return box.defaultId; });
  {
    C_ModuleStatInfoMgr hub;
    C_DiscardWindow window;
    AsmOptionsRecord options{};
    options.projectData = &hub;
    options.systemClock = 8000000;
    TableCountRecord counts{};
    AsmContext context{&options, &counts};
    AsmParamBlock block{};
    block.hwndOwner = &window;
    std::strcpy(block.chipName, "K640L330");
    std::snprintf(block.sourcePath, sizeof block.sourcePath, "%s/main.cw", folder.c_str());
    block.errorBudget = 1 << 30;
    block.warningBudget = 1 << 30;
    block.asmContext = &context;
    C_FuzzScriptApp app;
    Check(app.Init(&block, ScriptModule()));
    body(app, std::string(block.sourcePath));
  }
  platform::SetMessageBoxAnswerer({});
  if (chdir(previous) != 0) std::abort();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Lines of the script (split at LF, each keeping it) through the parser
// and the family's statements of a test translator. The pools balance
// after every line.
inline void TranslateScriptLines(const std::vector<uint8_t>& bytes) {
  WithScriptApp([&](C_FuzzScriptApp& app, const std::string&) {
    Check(app.Start());
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = start;
      while (end < bytes.size() && bytes[end] != '\n') ++end;
      if (end < bytes.size()) ++end;
      std::string line(reinterpret_cast<const char*>(bytes.data() + start), end - start);
      if (line.empty() || line.back() != '\n') line += '\n';
      if (line.find('\0') == std::string::npos) app.Line(line);  // the driver refuses NUL lines
      Check(C_LexLexeme::Pool().FreeBlocks() == C_LexLexeme::Pool().TotalBlocks());
      Check(C_YaccStackElement::Pool().FreeBlocks() == C_YaccStackElement::Pool().TotalBlocks());
      start = end;
    }
  });
}

// The translator's line reader: the bytes are the script file, read and
// translated whole by the driver (line ends, continuation lines, NUL and
// lone CR refusals, conditionals, INCLUDE files inside the folder), and
// the pools balance afterwards.
inline int ScriptReader(const uint8_t* data, size_t size) {
  WithScriptApp([&](C_FuzzScriptApp& app, const std::string& script) {
    std::FILE* f = std::fopen(script.c_str(), "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    app.Run();
    Check(app.GetIncludeDepth() == 0);
  });
  Check(C_LexLexeme::Pool().FreeBlocks() == C_LexLexeme::Pool().TotalBlocks());
  Check(C_YaccStackElement::Pool().FreeBlocks() == C_YaccStackElement::Pool().TotalBlocks());
  return 0;
}

// The audio stand-in's wave reader on raw bytes: a refusal gives a reason
// and only a refusal does; what it reads is a mono 8- or 16-bit sound whose
// markers and loops (as byte offsets) lie in its data.
inline int WaveReader(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WaveData wave;
  std::string reason;
  const bool read = ReadWave(bytes, &wave, &reason);
  Check(read == reason.empty());
  if (!read) return 0;
  const AudioSoundInfo& info = wave.info;
  Check(info.channels == 1 && (info.bitsPerSample == 8 || info.bitsPerSample == 16));
  Check(info.sampleRate != 0 && info.dataSize <= size);
  Check(uint64_t{info.sampleCount} * (info.bitsPerSample / 8) <= info.dataSize);
  Check(info.markerCount == wave.markers.size());
  for (uint32_t marker : wave.markers) Check(marker <= info.dataSize);
  for (const WaveLoop& loop : wave.loops) Check(loop.first <= loop.last && loop.last < info.dataSize);
  return 0;
}

// The comment and empty lines of a definition as read, in order.
inline std::vector<std::string> NresComments(const S_NresDefinition& definition) {
  std::vector<std::string> comments;
  for (const S_NresLine& line : definition.layout) {
    if (line.kind == S_NresLine::kText) comments.push_back(line.text);
  }
  return comments;
}

// The resource-definition reader of Stockroom on raw text. What it reads
// is written again, and the written text reads back to a definition with
// every comment's bytes, which writes the same text.
inline int NresReader(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string folder = "/project/";
  S_NresDefinition definition;
  S_NresError error;
  if (!ParseNres(text, folder, definition, error)) {
    Check(error.line >= 0 && !error.text.empty());
    return 0;
  }
  const std::string written = FormatNres(definition, folder);
  S_NresDefinition again;
  S_NresError againError;
  Check(ParseNres(written, folder, again, againError));
  // An empty text is no definition read: the written one brings a comment.
  Check(definition.layout.empty() || NresComments(again) == NresComments(definition));
  Check(FormatNres(again, folder) == written);
  return 0;
}

// The scanner and parser runtime. The first byte chooses what the rest is:
// 0 a TBLEX image, whose lines (when it loads) scan the sample lines; 1 a
// TBYACC image, which (when it loads) parses the sample lines with the
// tiny grammar's scanner; 2 lines that ParseString parses on the tiny
// grammar's tables; 3 script lines that the family translator translates
// with the script's own tables. Afterwards both pools must have every
// block free: a lexeme or stack element kept by mistake stays inside a
// pool, where the sanitizer cannot see it.
inline void ScanSampleLines(TbLex& lexer) {
  for (const std::string& line : tables::SampleLines()) {
    TbLexStringConsumer input(line.c_str(), TbLexConsumer::kModeBinary);
    lexer.SetConsumer(&input);
    try {
      while (TbLexLexeme* lexeme = lexer.Next()) lexeme->Release();
    } catch (const TbException&) {
    }
    lexer.SetConsumer(nullptr);
  }
}

inline int ParserRuntime(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> rest(data + 1, data + size);
  tables::TinyRecord record;
  record.record = false;
  switch (data[0] % 4) {
    case 0: {
      C_Lex lexer;
      lexer.SetThrowing(false);
      if (lexer.LoadTable(rest.data(), rest.size())) ScanSampleLines(lexer);
      break;
    }
    case 1: {
      TbYaccTable check;
      check.SetThrowing(false);
      if (!check.Load(rest.data(), rest.size())) break;
      tables::C_TinyParser parser(&record, rest);
      for (const std::string& line : tables::SampleLines()) parser.ParseString(line.c_str());
      break;
    }
    case 3:
      TranslateScriptLines(rest);
      break;
    default: {
      tables::C_TinyParser parser(&record);
      size_t start = 0;
      while (start < rest.size()) {
        size_t end = start;
        while (end < rest.size() && rest[end] != '\n') ++end;
        if (end < rest.size()) ++end;  // the line keeps its LF
        parser.ParseString(reinterpret_cast<const char*>(rest.data() + start), end - start);
        start = end;
      }
      break;
    }
  }
  Check(C_LexLexeme::Pool().FreeBlocks() == C_LexLexeme::Pool().TotalBlocks());
  Check(C_YaccStackElement::Pool().FreeBlocks() == C_YaccStackElement::Pool().TotalBlocks());
  return 0;
}

}  // namespace fuzz

// The play-by-index files: a program plays an audio equation by its index,
// so the build numbers the project's equations in an index include file
// ("PlayByIndex.ini") and, with the play-by-index table switched on, writes
// the address tables of the equations in internal ROM
// ("PlayByIndexInternal.asm") and in external SPI flash
// ("PlayByIndexExternal.asm"). A K630 program's "main.asm" gets an INCLUDE
// line for the index file.
//
// The texts are formed here from plain entries, so that they can be
// compared byte for byte; the build object gathers the entries from the
// resource manager (CollectPlayByIndexEntries) and hands the results on.
// Every file goes through a temporary file renamed over the target, so a
// failed write leaves no half table behind. Names are copied into the
// texts, never used as formats.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class I_VaResMgr;

constexpr const char kPlayByIndexIniName[] = "PlayByIndex.ini";
constexpr const char kPlayByIndexIncName[] = "PlayByIndex.inc";
constexpr const char kPlayByIndexInternalName[] = "PlayByIndexInternal.asm";
constexpr const char kPlayByIndexExternalName[] = "PlayByIndexExternal.asm";

// Resource format code of the EVO voices (resource kind 2).
constexpr int32_t kPlayByIndexEvoFormat = 45;

// One equation of a table: its name as the resource manager holds it and
// its channel flags (bit 0/1 speech channels, bit 2/3 EVO channels, bit 4
// a melody).
struct PlayByIndexEntry {
  std::string name;
  uint8_t flags = 0;
};

// The equations in the order of the resource manager's list.
struct PlayByIndexEntries {
  std::vector<PlayByIndexEntry> internal;
  std::vector<PlayByIndexEntry> external;
};

// The flag that one equation item adds: a melody (kind 3) bit 4; a voice
// (kind 2) by its channel, 0 or 1 the first bit and 2 the second, of the
// EVO pair for format 45 and of the speech pair otherwise. Anything else
// adds nothing.
uint8_t PlayByIndexItemFlag(int32_t kind, int32_t formatCode, int32_t channel);

// Walks the manager's equation list from its head; each equation's items
// are looked up by resource id (the resource list is read once). An
// equation whose location is 1 goes to the external list.
PlayByIndexEntries CollectPlayByIndexEntries(I_VaResMgr& manager);

// The three texts, exactly as written.
std::string FormatPlayByIndexIndex(const PlayByIndexEntries& entries);
std::string FormatPlayByIndexInternal(const std::vector<PlayByIndexEntry>& internal);
std::string FormatPlayByIndexExternal(const std::vector<PlayByIndexEntry>& external);

// What the writer hands back.
struct PlayByIndexOutputs {
  std::string indexPath;          // written
  std::string internalTablePath;  // empty when not written
  std::string externalTablePath;  // empty when not written
  int32_t externalTableSize = 0;  // 5 bytes an external equation
  bool over256 = false;           // more than 256 equations in all
};

class C_PlayByIndexFiles {
 public:
  // folder: the intermediate folder (with or without a trailing
  // separator); mode: the project mode (0 and 2 write the index file).
  // fileError receives the text of a file that cannot be written.
  C_PlayByIndexFiles(std::string folder, int32_t mode,
                     std::function<void(const std::string&)> fileError);

  // Removes the table sources of earlier builds (every file of the folder
  // whose name holds "PlayByIndexExternal" or "PlayByIndexInternal") and
  // the mode's index file ("PlayByIndex.ini" in mode 0, "PlayByIndex.inc"
  // in mode 2). Read-only files go too.
  void Clean() const;

  // Cleans, then writes the index file and, with the switch on, the
  // internal table and (when there are external equations or the project
  // has external storage) the external table. False, after fileError,
  // when a file cannot be written.
  bool Write(const PlayByIndexEntries& entries, bool tablesOn, bool externalStorage,
             PlayByIndexOutputs* out) const;

  std::string PathOf(const char* name) const { return m_folder + name; }

 private:
  bool WriteFile(const std::string& path, const std::string& text) const;

  std::string m_folder;
  int32_t m_mode;
  std::function<void(const std::string&)> m_fileError;
};

// Adds "\tINCLUDE\t\tPlayByIndex.ini" after every line of the file that
// holds both "CHIP" and "K630", unless a line already includes the index
// file (any case). The file keeps its line ends; it is replaced through a
// temporary file, and only when a line was added. 1 on success or when
// nothing is to be done; 0 after fileError when it cannot be read or
// written.
int32_t InsertPlayByIndexInclude(const std::string& mainAsm,
                                 const std::function<void(const std::string&)>& fileError);

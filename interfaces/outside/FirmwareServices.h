// The chip family's firmware-library services: the synthesis service
// ("ZSynK640x.dll"), the RAM-variable services ("Ramplan640D.dll",
// "Ramplan640H.dll", "RamplanK720H.dll", "Ramplan.dll"), the Flexpin
// utility ("FlexpinUtil.dll"), the CueWeave builder ("PFWizardK640x.dll")
// and the package service ("Bundlekit.Dll"). Both sides include this one
// header: the build library loads the services through it, the stand-ins in
// outside/ implement it.
//
// Every library exports
//   CreateServiceInstance(kind, out)  kind 1: non-zero with a new service in
//                                     *out; any other kind, or a null out,
//                                     gives 0 and *out untouched;
//   GetLiveServiceCount()             the number of objects the library has
//                                     handed out and that are not released
//                                     yet (services and packages), so that a
//                                     caller can see every release.
//
// Layout rules (as for every interface that crosses a library boundary):
// operations stand in slot order, numbered from 0; a slot nobody uses is
// still declared (FIRMWARE_UNUSED_SLOT, answering 0) so that the later
// numbers keep their places. No virtual destructor: objects go through
// their release operation. Integers keep their widths; texts are
// NUL-terminated, single-byte; paths accept "\" and "/".
#pragma once
#include "platform/Window.h"

#include <cstdint>

class I_ModuleStatInfoMgr;

#define FIRMWARE_UNUSED_SLOT(n) \
  virtual intptr_t UnusedSlot##n() { return 0; }

// ---- Entries -----------------------------------------------------------------

// The same form as the chip-information service's entry (ChipInfo.h).
using PFN_CreateServiceInstance = int32_t (*)(int32_t kind, void** out);
using PFN_GetLiveServiceCount = int32_t (*)();
constexpr const char* kCreateServiceInstanceName = "CreateServiceInstance";
constexpr const char* kGetLiveServiceCountName = "GetLiveServiceCount";
constexpr int32_t kServiceKindCreate = 1;

constexpr const char* kZSynLibraryName = "ZSynK640x.dll";
constexpr const char* kRamplan640DLibraryName = "Ramplan640D.dll";
constexpr const char* kRamplan640HLibraryName = "Ramplan640H.dll";
constexpr const char* kRamplanK720HLibraryName = "RamplanK720H.dll";
constexpr const char* kRamplanLibraryName = "Ramplan.dll";
constexpr const char* kFlexpinLibraryName = "FlexpinUtil.dll";
constexpr const char* kCueWeaveBuilderLibraryName = "PFWizardK640x.dll";
constexpr const char* kBundlekitLibraryName = "Bundlekit.Dll";

// The chip text handed to the services' operation 1 is the chip name,
// optionally followed by "-" and the chip's variant text ("K640L330-A").
// Every service looks the chip up by the part before the first "-" in the
// chip table ("Partfacts.cfg" beside the service library) and refuses a
// chip the table does not hold.

// ---- Synthesis service ("ZSynK640x.dll") ------------------------------------

// The callback the build hands the synthesis service (operation 12): id 0
// with a non-null out asks for the address of the current mask-option data
// (answer 1); any other call answers 0.
using PFN_ZSynEvent = int32_t (*)(uint32_t id, void** out, int32_t value);

// The refresh callback the build hands the synthesis service (operation 5)
// and the CueWeave builder (operation 7): a service calls it when what it
// gave the build has changed (a new module list), so that the build shows its program information again. It answers
// 1; it may be called while the service is inside one of its operations.
using PFN_ServiceRefresh = int32_t (*)();

class I_ZSynService {
 public:
  virtual void Release() = 0;  // 0
  // 1: non-zero when the chip of the chip text is in the chip table; the
  // service then serves that chip. The owner window receives the service's
  // output lines.
  virtual int32_t Open(platform::HWND owner, const char* chipText) = 0;
  // 2: the modules of the synthesis library that the project's program
  // takes, their names joined with ',' into `buffer` of `size` bytes (the
  // NUL included). `valueA` and `valueB` are the host's, passed on;
  // `libraryNames` the project's library files joined with ','; then the
  // chip's configuration ini, the project type, the system clock (Hz), the
  // project file and 1 for a CueWeave project. Non-zero on success; 0,
  // with an empty text when the buffer has room for it, when the service is
  // not open, the configuration ini does not exist or the names do not fit.
  virtual int32_t GenerateModules(int32_t valueA, int32_t valueB, char* buffer, uint32_t size,
                                  const char* libraryNames, const char* configIni,
                                  int32_t projectType, int32_t systemClock,
                                  const char* projectPath, int32_t cueWeave) = 0;
  // 3: copies the configuration file `source` to `destination` (through a
  // temporary file beside it; an existing destination survives a failed
  // copy). Non-zero on success, 0 when the service is not open, the source
  // does not exist or the copy fails.
  virtual int32_t CopyConfigFile(I_ModuleStatInfoMgr* hub, const char* source,
                                 const char* destination) = 0;
  // 4: the file name of the synthesis library to use: the CueWeave
  // settings' `SynthesisLibrary` (hub id 3) when it names one, else the
  // chip's default synthesis library (the first the chip table lists).
  // Empty when the service is not open. The text stays the service's and
  // lives until the next call or the release.
  virtual const char* GetLibraryFileName(I_ModuleStatInfoMgr* hub) = 0;
  // 5: keeps the refresh callback (null clears it), called after each
  // successful operation 2; 1.
  virtual int32_t SetRefreshCallback(PFN_ServiceRefresh callback) = 0;
  FIRMWARE_UNUSED_SLOT(6)
  FIRMWARE_UNUSED_SLOT(7)
  FIRMWARE_UNUSED_SLOT(8)
  FIRMWARE_UNUSED_SLOT(9)
  FIRMWARE_UNUSED_SLOT(10)
  FIRMWARE_UNUSED_SLOT(11)
  // 12: keeps the callback (null clears it); 1.
  virtual int32_t SetEventCallback(PFN_ZSynEvent callback) = 0;

 protected:
  ~I_ZSynService() = default;
};

// ---- RAM-variable services (the four "Ramplan*" libraries) ------------------

// The RAM section of the project's "Configuration.ini" (the chip
// configuration ini that the synthesis service copies into the project):
//
//   [RamVariables]
//   Var1 = NAME, SIZE          ; a variable in the chip's "RAM" range
//   Var2 = NAME, SIZE, PAGE0   ; a variable in the chip's "PAGE0" range
//   ...                        ; numbered from 1 up to the first missing key
//
// NAME is an assembler symbol (a letter or "_", then letters, digits or
// "_", at most 31 characters, each name once); SIZE a number of bytes,
// 1 to 65535 (decimal, "0x1F" or "1Fh"). The variables are laid out in key
// order from the first address of their range (ranges as the chip table
// gives them). A PAGE0 variable goes to the "RAM" range instead while the
// page-0 user RAM is disabled (operation 4 with 0), and always on a chip
// without a "PAGE0" range. A missing section, no variable, a bad line, or
// variables that do not fit their range make the configuration malformed.
constexpr const char* kRamConfigSection = "RamVariables";
constexpr const char* kRamConfigKeyPrefix = "Var";
constexpr const char* kRamConfigPage0Mark = "PAGE0";

// "RamVar.ini", written by operation 0 (through a temporary file):
//
//   [RamVar]
//   NAME = 0x0200        ; each variable's address, in layout order
//   [RamUse]
//   Page0Bytes = ...     ; bytes placed in the "PAGE0" range
//   RamBytes = ...       ; bytes placed in the "RAM" range
//   StackBytes = ...     ; the library's stack RAM (operation 2)
constexpr const char* kRamVarSection = "RamVar";
constexpr const char* kRamUseSection = "RamUse";

class I_RamplanService {
 public:
  // 0: reads the RAM section of `configIni`, lays the variables out for the
  // chip and writes `ramVarIni`. Answers the bytes the library places in
  // the "RAM" range, which come before the user RAM (0 when the layout
  // places none there). 0 and nothing written when the chip is unknown, the
  // configuration is missing or malformed, or the write fails.
  virtual uint16_t PlanRamVariables(const char* configIni, const char* ramVarIni,
                                    int32_t reserved, const char* chipName) = 0;
  virtual void Release() = 0;  // 1
  // 2: the library's stack RAM in bytes; 1.
  virtual int32_t SetStackRam(uint16_t bytes) = 0;
  FIRMWARE_UNUSED_SLOT(3)
  // 4: 1 when page-0 user RAM is enabled, else 0; 1.
  virtual int32_t SetPage0UserRam(int32_t enabled) = 0;
  FIRMWARE_UNUSED_SLOT(5)
  FIRMWARE_UNUSED_SLOT(6)
  FIRMWARE_UNUSED_SLOT(7)
  FIRMWARE_UNUSED_SLOT(8)
  // 9, 10: the figures of the last good operation 0 (0 before one): the
  // bytes placed in page 0, and the bytes placed elsewhere with the stack.
  // The build stores them as `FWLibUsedPage0RamSize` and
  // `FWLibUsedNonPage0RamSize`.
  virtual int32_t GetPage0RamUsed() = 0;
  virtual int32_t GetNonPage0RamUsed() = 0;

 protected:
  ~I_RamplanService() = default;
};

// ---- Flexpin utility ("FlexpinUtil.dll") ------------------------------------

// Project type codes the utility accepts (2: a CueWeave project).
constexpr int32_t kFlexpinMaxTypeCode = 2;
// The system clock range, in Hz.
constexpr uint32_t kFlexpinMinClock = 1000000;
constexpr uint32_t kFlexpinMaxClock = 12000000;

class I_FlexpinService {
 public:
  virtual void Release() = 0;  // 0
  // 1: non-zero when the chip of the chip text is in the chip table.
  virtual int32_t Open(platform::HWND owner, const char* chipText) = 0;
  FIRMWARE_UNUSED_SLOT(2)
  // 3: writes the hub's Flexpin pin map (hub id 8) as assembler source:
  // "NAME EQU value" lines (through a temporary file). 0, nothing written,
  // when the service is not open, the type code is not 0 to
  // kFlexpinMaxTypeCode, the clock is outside kFlexpinMinClock to
  // kFlexpinMaxClock, the path is empty or its folder does not exist, the
  // hub has no pin map, or the write fails.
  virtual int32_t WritePinMapSource(int32_t typeCode, I_ModuleStatInfoMgr* hub, uint32_t clockHz,
                                    const char* outputPath) = 0;
  // 4: closes what operation 1 opened (the service stays usable for a new
  // Open).
  virtual void Close() = 0;
  // 5: a value the host forwards; `text` and `second` are the caller's
  // buffers of `size` bytes (the service writes NUL-terminated texts).
  virtual int32_t Forward(int32_t value, char* second, char* text, uint32_t size) = 0;
  // 6: opens the service's own settings page (headless: a line naming it).
  virtual int32_t OpenPage(int32_t flags) = 0;
  FIRMWARE_UNUSED_SLOT(7)
  FIRMWARE_UNUSED_SLOT(8)
  // 9: looks at one line of tool output: 1 taken (operation 16 follows), 0
  // stop here, any other value: not the service's line.
  virtual int32_t HandleToolMessage(char* buffer, const char* line, uint32_t size) = 0;
  FIRMWARE_UNUSED_SLOT(10)
  FIRMWARE_UNUSED_SLOT(11)
  FIRMWARE_UNUSED_SLOT(12)
  FIRMWARE_UNUSED_SLOT(13)
  FIRMWARE_UNUSED_SLOT(14)
  FIRMWARE_UNUSED_SLOT(15)
  // 16: ends the handling of a line that operation 9 took.
  virtual int32_t EndToolMessage(int32_t value) = 0;

 protected:
  ~I_FlexpinService() = default;
};

// ---- CueWeave builder ("PFWizardK640x.dll") --------------------------------

// Every occurrence of the marker in a CueWeave template is replaced by the
// chip text given to operation 1.
constexpr const char* kCueWeaveChipMarker = "$(CHIP)";

class I_CueWeaveBuilder {
 public:
  virtual void Release() = 0;  // 0
  // 1: non-zero when the chip of the chip text is in the chip table.
  virtual int32_t Open(platform::HWND owner, const char* chipText) = 0;
  // 2: the modules the CueWeave kernel adds for the project's libraries
  // (joined with ','), as the synthesis service's operation 2 writes them;
  // 0 when the service is not open or the names do not fit.
  virtual int32_t GenerateModules(int32_t valueA, int32_t valueB, char* buffer, uint32_t size,
                                  const char* libraryNames) = 0;
  // 3: writes the project file `projectFile` from `templatePath` (through a
  // temporary file). Non-zero on success; 0, nothing written, when the
  // service is not open, the template does not exist or the write fails.
  virtual int32_t MakeProjectFile(I_ModuleStatInfoMgr* hub, const char* templatePath,
                                  const char* projectFile, int32_t reserved) = 0;
  // 4, 5, 6: as the Flexpin utility's operations 4 to 6; operation 5 gets
  // only the text buffer.
  virtual void Close() = 0;
  virtual int32_t Forward(int32_t value, char* text, uint32_t size) = 0;
  virtual int32_t OpenPage(int32_t flags) = 0;
  // 7: keeps the refresh callback (null clears it), called after each
  // successful operation 2; with it come the project's CueWeave text file
  // and the name of the project's internal source folder. 1.
  virtual int32_t SetRefreshCallback(PFN_ServiceRefresh callback, const char* textFile,
                                     const char* folder) = 0;
  // 8: looks at one line of tool output; 0 when the line is not the
  // service's (the build then looks for the error's file reference), else
  // the service wrote the line's file name into the buffer.
  virtual int32_t HandleToolMessage(char* buffer, const char* line, uint32_t size) = 0;

 protected:
  ~I_CueWeaveBuilder() = default;
};

// ---- Package service ("Bundlekit.Dll") --------------------------------------

// Size of the buffers that entry operations 3 and 4 fill.
constexpr uint32_t kBundleTextSize = 260;
// A package holds at most this many entries (indexes are 16-bit).
constexpr int32_t kBundleMaxEntries = 65535;

// One entry of an open package; it stays the package's and lives until the
// next GetEntry or the package's Close.
class I_BundleEntry {
 public:
  FIRMWARE_UNUSED_SLOT(0)
  FIRMWARE_UNUSED_SLOT(1)
  FIRMWARE_UNUSED_SLOT(2)
  // 3: the entry's name (a plain file name) into the buffer of `size`
  // bytes; 1, or 0 with an empty text when it does not fit.
  virtual int32_t GetFileName(char* buffer, uint32_t size) = 0;
  // 4: the full path from which the entry was packed, the same way.
  virtual int32_t GetOriginalPath(char* buffer, uint32_t size) = 0;

 protected:
  ~I_BundleEntry() = default;
};

// A package (a zip archive). Entry names are plain file names; an added
// file whose name is already taken gets a unique one ("name~2.ext", ...).
class I_BundlePackage {
 public:
  // 0: starts a new package at `path`, written to a temporary file beside
  // it that Close puts in its place; 1, or 0 (nothing started).
  virtual int32_t Create(const char* path) = 0;
  // 1: opens an existing package for reading; 1, or 0 when it is missing
  // or damaged.
  virtual int32_t Open(const char* path) = 0;
  // 2 (with 0): closes the package and releases the object. 1 when a
  // package being created was written and put in place (or one opened for
  // reading was closed); 0 when the write failed, the previous file at the
  // path then unchanged.
  virtual int32_t Close(int32_t reserved) = 0;
  // 3: the number of entries of the open package (0 when none is open).
  virtual int32_t GetEntryCount() = 0;
  FIRMWARE_UNUSED_SLOT(4)
  FIRMWARE_UNUSED_SLOT(5)
  // 6: adds an existing file to the package being created, its name as the
  // entry name and its full path as the entry's comment; 1, or 0.
  virtual int32_t AddFile(const char* path) = 0;
  FIRMWARE_UNUSED_SLOT(7)
  FIRMWARE_UNUSED_SLOT(8)
  // 9: the entry of that index, or null.
  virtual I_BundleEntry* GetEntry(uint16_t index) = 0;
  // 10: extracts the entry into `folder` under its plain name (an existing
  // file there is replaced); 1, or 0 for a bad index, a name that is not a
  // plain file name ("/", "\" or ".."), or a failed write.
  virtual int32_t ExtractEntry(uint16_t index, const char* folder) = 0;

 protected:
  ~I_BundlePackage() = default;
};

class I_BundlekitService {
 public:
  virtual void Release() = 0;  // 0
  FIRMWARE_UNUSED_SLOT(1)
  // 2 (with 1): a new package object, released by its Close; null for any
  // other argument.
  virtual I_BundlePackage* NewPackage(int32_t kind) = 0;

 protected:
  ~I_BundlekitService() = default;
};

// The parameter block of the assembler entry `RunAsm`, and the records it
// reaches: the one declaration that the build library (which fills the
// block for each source file and reads the results back), the script
// translator and the assembler stand-in all include.
//
// Field order and integer widths are those of the record's definition;
// pointers and handles are native (64-bit), so the offsets differ from a
// 32-bit build and are pinned below, so that any change is a deliberate one.
//
// Ownership: the caller owns the block and everything its pointers reach,
// for the whole call. The two OUT lists point into the translator library's
// own static storage: the caller never frees them, and copies what it needs
// before the next call and before it unloads the library.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

// The project-information hub of the build (declared with the project
// model); the translator reaches the project's section managers through it.
class I_ModuleStatInfoMgr;

// Longest texts the caller may store (the fields keep a NUL and one spare
// byte): a chip name of at most 18 characters, paths of at most 254.
constexpr size_t kAsmChipNameMax = 18;
constexpr size_t kAsmPathMax = 254;

// hostFlags: the paths object's value, plus this bit when the assembler is
// to leave source-line information out of its output.
constexpr uint32_t kAsmFlagNoSourceLines = 0x20000000u;

// AsmOptionsRecord::folderFlags.
constexpr uint32_t kAsmFolderExternalSource = 0x1;       // in the external folder only: lookup mode 4
constexpr uint32_t kAsmFolderExternalSubProject = 0x2;   // no instrument definitions or labels

// The assembler-options record: built and refreshed by the build options
// before each assembly, completed per source file by the build object. The
// options object owns it and its define text.
struct AsmOptionsRecord {
  uint32_t upListFile;          // 1: write the program's list file
  uint32_t listWithRefTable;    // 1: list file with reference table
  char* defineText;             // predefined names joined with ','; null when none
  uint32_t pitchUpperBound;
  uint32_t pitchLowerBound;
  uint32_t systemClock;         // Hz
  uint8_t unused1[16];
  I_ModuleStatInfoMgr* projectData;  // the project-information hub, or null
  void* ownedBlock;             // owned by the options object; not read by the translator
  uint8_t unused2[8];
  void* resourceManager;        // the build's resource-manager service, or null
  uint32_t secondSystemClock;   // Hz
  uint32_t folderFlags;         // kAsmFolder... bits
  uint32_t cueWeaveFlag;        // 1: CueWeave project with external resources
};
static_assert(offsetof(AsmOptionsRecord, upListFile) == 0);
static_assert(offsetof(AsmOptionsRecord, listWithRefTable) == 4);
static_assert(offsetof(AsmOptionsRecord, defineText) == 8);
static_assert(offsetof(AsmOptionsRecord, pitchUpperBound) == 16);
static_assert(offsetof(AsmOptionsRecord, pitchLowerBound) == 20);
static_assert(offsetof(AsmOptionsRecord, systemClock) == 24);
static_assert(offsetof(AsmOptionsRecord, projectData) == 48);
static_assert(offsetof(AsmOptionsRecord, ownedBlock) == 56);
static_assert(offsetof(AsmOptionsRecord, resourceManager) == 72);
static_assert(offsetof(AsmOptionsRecord, secondSystemClock) == 80);
static_assert(offsetof(AsmOptionsRecord, folderFlags) == 84);
static_assert(offsetof(AsmOptionsRecord, cueWeaveFlag) == 88);
static_assert(sizeof(AsmOptionsRecord) == 96);

// Where a definition was met during a run, and the running entry total of
// its tables. The translator writes the line and the total.
struct AsmDefinitionPlace {
  char file[260];
  int32_t line;         // line of the last DW/DB line of such a table
  int32_t entryCount;   // running total of the table entries
};

// The table-count record: the build keeps it as its build statistics
// record for the whole build ("UserCmd", then "Instrument"). Only its
// integers are written by the translator; the file texts are the build's.
struct TableCountRecord {
  AsmDefinitionPlace userCmd;      // COMMAND_ADDR_TABLE blocks
  AsmDefinitionPlace instrument;   // INSTRUMENT_LIST_TABLE(_LOW) blocks
};
static_assert(offsetof(TableCountRecord, userCmd.line) == 0x104);
static_assert(offsetof(TableCountRecord, userCmd.entryCount) == 0x108);
static_assert(offsetof(TableCountRecord, instrument.line) == 0x210);
static_assert(offsetof(TableCountRecord, instrument.entryCount) == 0x214);
static_assert(sizeof(TableCountRecord) == 0x218);

// What the block's context field points to: one per build, kept by the
// build object.
struct AsmContext {
  AsmOptionsRecord* options;      // may be null: no predefined names, no project data
  TableCountRecord* tableCounts;  // may be null: counts are not kept
};
static_assert(offsetof(AsmContext, options) == 0);
static_assert(offsetof(AsmContext, tableCounts) == 8);
static_assert(sizeof(AsmContext) == 16);

struct AsmParamBlock {
  platform::HWND hwndOwner;   // receives every output line
  char chipName[20];          // e.g. "K720L330"
  char projectPath[256];      // the build's text; not read by the translator
  char sourcePath[256];       // the script; empty when the caller has none
  char objectPath[256];       // the object to make; the translator copies an enciphered source here
  char* searchFolders;        // include folders joined with ','; caller's new[] text or null
  int32_t errorBudget;        // errors that may still be reported
  int32_t warningBudget;      // warnings that may still be reported
  const char* includeList;    // OUT: include files opened, joined with ','
  const char* dependencyList; // OUT: sound, instrument and data files used, joined with ','
  uint32_t hostFlags;         // the paths object's value | kAsmFlagNoSourceLines
  uint8_t reserved[524];      // nobody writes or reads it
  AsmContext* asmContext;     // may be null
  uint32_t projectValue;      // the project object's value; not read by the translator
};
static_assert(offsetof(AsmParamBlock, hwndOwner) == 0);
static_assert(offsetof(AsmParamBlock, chipName) == 8);
static_assert(offsetof(AsmParamBlock, projectPath) == 28);
static_assert(offsetof(AsmParamBlock, sourcePath) == 284);
static_assert(offsetof(AsmParamBlock, objectPath) == 540);
static_assert(offsetof(AsmParamBlock, searchFolders) == 800);
static_assert(offsetof(AsmParamBlock, errorBudget) == 808);
static_assert(offsetof(AsmParamBlock, warningBudget) == 812);
static_assert(offsetof(AsmParamBlock, includeList) == 816);
static_assert(offsetof(AsmParamBlock, dependencyList) == 824);
static_assert(offsetof(AsmParamBlock, hostFlags) == 832);
static_assert(offsetof(AsmParamBlock, reserved) == 836);
static_assert(offsetof(AsmParamBlock, asmContext) == 1360);
static_assert(offsetof(AsmParamBlock, projectValue) == 1368);
static_assert(sizeof(AsmParamBlock) == 1376);

// The entries of an assembler library, looked up by name.
using RunAsmFn = int (*)(AsmParamBlock* block);               // "RunAsm"
using CollectResourceInfoFn = int (*)(AsmParamBlock* block);  // "CollectResourceInfo"
using AsmStopFn = void (*)(int32_t reason);                   // "Stop"

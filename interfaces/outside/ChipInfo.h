// The chip-information service: every interface of it, numbered slot by slot.
//
// The outside library Partfacts ("Partfacts.so" beside the build library,
// with its chip table "Partfacts.cfg") answers every chip-specific question
// of the system. Both sides of the boundary include this one header: the
// build library and the script translator call through it, the stand-in in
// outside/Partfacts implements it.
//
// Layout rules (see the project's ABI notes):
// - Each interface is an abstract class whose virtual functions stand in slot
//   order. Slot numbers are part of the contract, so a slot that nobody uses
//   is still declared (CHIPINFO_UNUSED_SLOT, answering 0) to keep the later
//   numbers where they belong. Tests check the numbers.
// - No virtual destructor (it would take two slots under the g++ ABI).
//   Objects are released through their release slot where they have one;
//   everything else (interfaces of an item, lists, texts) stays owned by
//   the object that handed it out and lives as long as that object.
// - Integers are 32-bit; handles and pointers are native.
#pragma once
#include "common/CUElementList.h"
#include "common/CUList.h"
#include "common/CUStringList.h"

#include <cstdint>

class I_ModuleStatInfoMgr;

#define CHIPINFO_UNUSED_SLOT(n) \
  virtual intptr_t UnusedSlot##n() { return 0; }

// ---- Entries of the library ------------------------------------------------

// Requests of GetServiceInstance.
constexpr int32_t kPartfactsRequestService = 8;       // (8, cfg path, null, &I_ChipInfoService*)
constexpr int32_t kPartfactsRequestItemProperty = 9;  // (9, property file, chip name, &I_ItemProperty*)
constexpr int32_t kPartfactsRequestIniFile = 11;      // (11, ini path, null, &I_CUIniFile*)

// GetServiceInstance(request, path, argument, out): non-zero with an object
// in *out, 0 without. The argument is pointer-sized because request 9
// carries the chip name in it. What request 8 hands out is one service for
// the whole process, never released by its users; what requests 9 and 11
// hand out belongs to the library's cache and is never freed by the caller.
using PFN_GetServiceInstance = int32_t (*)(int32_t request, const char* path, const char* argument,
                                           void** out);
// CreateServiceInstance(1, out): non-zero with a new service in *out; the
// caller then hands the path of "Partfacts.cfg" to slot 2 and releases the
// service through slot 1 when done.
using PFN_CreateServiceInstance = int32_t (*)(int32_t kind, void** out);

constexpr const char* kPartfactsLibraryName = "Partfacts.dll";
constexpr const char* kPartfactsConfigName = "Partfacts.cfg";

// Interface ids of a chip item's query (slot 1).
constexpr int32_t kChipPinInfoId = 3;  // I_ChipPinInfo
constexpr int32_t kChipInfoId = 4;     // I_ChipInfo
constexpr int32_t kChipInfo2Id = 7;    // I_ChipInfo2

// ---- Small records handed out in lists --------------------------------------

// One reserved address range of a chip's program ROM. A range is usable
// when both ends are not negative and End - Start + 1 > 0.
class I_ChipAddrRange {
 public:
  virtual int32_t GetStart() = 0;  // 0
  virtual int32_t GetEnd() = 0;    // 1

 protected:
  ~I_ChipAddrRange() = default;
};

// One group of I/O pins: consecutive pin numbers on one port. A group runs
// upwards when FirstPin <= LastPin, downwards otherwise; the bit number moves
// the same way from FirstBit to LastBit. Only the low 8 bits of the bit
// numbers and the low 16 bits of the pin numbers carry meaning.
class I_ChipPinGroup {
 public:
  virtual const char* GetPortName() = 0;  // 0
  virtual uint32_t GetFirstBit() = 0;     // 1
  virtual uint32_t GetLastBit() = 0;      // 2
  virtual uint32_t GetFirstPin() = 0;     // 3
  virtual uint32_t GetLastPin() = 0;      // 4
  // 1 when the group is preferred for direct triggers and mode pins.
  virtual int32_t GetPreferred() = 0;     // 5

 protected:
  ~I_ChipPinGroup() = default;
};

// One range of the chip's RAM, first and last address included.
class I_ChipRamRange {
 public:
  virtual const char* GetName() = 0;       // 0
  virtual uint32_t GetFirstAddress() = 0;  // 1
  virtual uint32_t GetLastAddress() = 0;   // 2

 protected:
  ~I_ChipRamRange() = default;
};

// One optional function of the script kernel: it is on when its mask bit is
// set in the project's "OptionalFunctionFlag". Kind 1 counts into the
// kernel's RAM, kind 2 into the optional-function RAM.
class I_ChipOptionalFunction {
 public:
  virtual const char* GetName() = 0;   // 0
  virtual uint32_t GetMaskBit() = 0;   // 1 (the bit's value, e.g. 0x200)
  virtual uint32_t GetRamSize() = 0;   // 2
  virtual int32_t GetKind() = 0;       // 3

 protected:
  ~I_ChipOptionalFunction() = default;
};

using I_ChipAddrRangeList = I_CUList<I_ChipAddrRange>;
using I_ChipPinGroupList = I_CUList<I_ChipPinGroup>;
using I_ChipRamRangeList = I_CUList<I_ChipRamRange>;
using I_ChipOptionalFunctionList = I_CUList<I_ChipOptionalFunction>;
using I_ChipTypeCodeList = I_CUElementList<uint32_t>;

// The firmware library's RAM for the project (RAM used, and the extra RAM
// that lies in the range of the Flexpin RAM location).
class I_ChipLibRecord {
 public:
  virtual uint32_t GetRamUsed() = 0;   // 0
  virtual uint32_t GetExtraRam() = 0;  // 1

 protected:
  ~I_ChipLibRecord() = default;
};

// The resource formats of a synthesis library, or of a resource class:
// what I_ChipInfo slots 35 and 36 hand out.
class I_ChipSynthFormats {
 public:
  virtual uint32_t GetSpeechChannelCount() = 0;            // 0
  virtual uint32_t GetMidiChannelCount() = 0;              // 1
  virtual I_CUStringList* GetAudioExtensions() = 0;        // 2
  virtual I_CUStringList* GetMidiExtensions() = 0;         // 3
  virtual I_CUStringList* GetOtherExtensions() = 0;        // 4
  // The resource type codes that a speech channel accepts, in order of
  // preference; null for a channel without a list of its own.
  virtual I_ChipTypeCodeList* GetChannelTypeCodes(int32_t channel) = 0;  // 5

 protected:
  ~I_ChipSynthFormats() = default;
};

// Flags of a synthesis library (I_ChipSynthLibInfo slot 11).
constexpr uint32_t kSynthLibNeedsIdt = 0x2;   // an instrument table file is needed
constexpr uint32_t kSynthLibFourMidi = 0x4;   // "FOURMIDI"
constexpr uint32_t kSynthLibTwoMidi = 0x10;   // "TWOMIDI"

// A synthesis library that a chip accepts (I_ChipInfo slot 55).
class I_ChipSynthLibInfo {
 public:
  virtual uint32_t GetBzCount() = 0;     // 0: number of buzzer outputs
  virtual uint32_t GetBzMSwitch() = 0;   // 1: 1 when the BZ_M output exists
  virtual const char* GetFileName() = 0; // 2: the library file name, e.g. "ZSynK640x.lib"
  virtual uint32_t GetRamUsed() = 0;     // 3: RAM the library takes
  CHIPINFO_UNUSED_SLOT(4)
  CHIPINFO_UNUSED_SLOT(5)
  CHIPINFO_UNUSED_SLOT(6)
  CHIPINFO_UNUSED_SLOT(7)
  CHIPINFO_UNUSED_SLOT(8)
  CHIPINFO_UNUSED_SLOT(9)
  CHIPINFO_UNUSED_SLOT(10)
  virtual uint32_t GetFlags() = 0;       // 11: kSynthLib* bits

 protected:
  ~I_ChipSynthLibInfo() = default;
};

// ---- Interface 3: pin counts ------------------------------------------------

// The chip has GetInputPinCount() + GetIoPinCount() + GetOutputPinCount()
// pins, numbered from 0; ports are blocks of the input or output block size.
class I_ChipPinInfo {
 public:
  virtual uint32_t GetInputPinCount() = 0;    // 0
  virtual uint32_t GetIoPinCount() = 0;       // 1
  virtual uint32_t GetOutputPinCount() = 0;   // 2
  virtual uint32_t GetInputBlockSize() = 0;   // 3
  virtual uint32_t GetOutputBlockSize() = 0;  // 4

 protected:
  ~I_ChipPinInfo() = default;
};

// ---- Interface 4: chip information -------------------------------------------

// Lists and texts stay owned by the chip item and live as long as it does.
class I_ChipInfo {
 public:
  CHIPINFO_UNUSED_SLOT(0)
  CHIPINFO_UNUSED_SLOT(1)
  CHIPINFO_UNUSED_SLOT(2)
  CHIPINFO_UNUSED_SLOT(3)
  CHIPINFO_UNUSED_SLOT(4)
  CHIPINFO_UNUSED_SLOT(5)
  CHIPINFO_UNUSED_SLOT(6)
  CHIPINFO_UNUSED_SLOT(7)
  CHIPINFO_UNUSED_SLOT(8)
  CHIPINFO_UNUSED_SLOT(9)
  // The value the equation parser gets as its options 2, 3 and 6.
  virtual int32_t GetEquationOption() = 0;                          // 10
  // Lower and upper volume limit of the audio-equation checker; 1.
  virtual int32_t GetVolumeLimits(int32_t* lower, int32_t* upper) = 0;  // 11
  // The chip's RAM in bytes, which is also the end of RAM (one past the
  // last usable address).
  virtual uint32_t GetRamSize() = 0;                                // 12
  CHIPINFO_UNUSED_SLOT(13)
  CHIPINFO_UNUSED_SLOT(14)
  // Pin groups by use (never null; empty when the chip has none).
  virtual I_ChipPinGroupList* GetKeyInputGroups() = 0;    // 15
  virtual I_ChipPinGroupList* GetKeyOutputGroups() = 0;   // 16
  virtual I_ChipPinGroupList* GetAdcGroups() = 0;         // 17
  virtual I_ChipPinGroupList* GetInputGroups() = 0;       // 18 direct triggers, mode pins
  virtual I_ChipPinGroupList* GetOutputGroups() = 0;      // 19 outputs, volume-meter LEDs
  CHIPINFO_UNUSED_SLOT(20)
  CHIPINFO_UNUSED_SLOT(21)
  CHIPINFO_UNUSED_SLOT(22)
  virtual I_ChipPinGroupList* GetSynthPinGroups() = 0;    // 23 firmware pins of the synthesis library
  virtual I_ChipPinGroupList* GetSharedPinGroups() = 0;   // 24
  virtual I_ChipPinGroupList* GetStoragePinGroups() = 0;  // 25
  // RAM ranges in address order (never null).
  virtual I_ChipRamRangeList* GetRamRanges() = 0;         // 26
  // The named RAM location whose range also holds the library extra RAM
  // and the Flexpin stack: 1 with name and address, 0 when the chip has none.
  virtual int32_t GetFlexpinRamLocation(const char** name, uint32_t* address) = 0;  // 27
  virtual I_ChipLibRecord* GetLibraryRecord() = 0;        // 28 (null: none)
  virtual I_ChipOptionalFunctionList* GetOptionalFunctions() = 0;  // 29 (never null)
  CHIPINFO_UNUSED_SLOT(30)
  CHIPINFO_UNUSED_SLOT(31)
  CHIPINFO_UNUSED_SLOT(32)
  virtual I_CUStringList* GetSpeechChannelNames() = 0;    // 33
  virtual I_CUStringList* GetMidiChannelNames() = 0;      // 34
  // The formats of the project's synthesis library; null when the chip
  // supports none. The hub may be null.
  virtual I_ChipSynthFormats* GetSynthFormats(I_ModuleStatInfoMgr* hub) = 0;  // 35
  // The extension lists of a resource class; null for a class the chip
  // does not have.
  virtual I_ChipSynthFormats* GetResClass(uint32_t classCode) = 0;  // 36
  virtual const char* GetDefaultSpeechChannel() = 0;      // 37 first default text
  virtual const char* GetDefaultMidiChannel() = 0;        // 38 second default text
  // Accepted extensions (with their dots) by class.
  virtual I_CUStringList* GetAudioExtensions() = 0;       // 39
  virtual I_CUStringList* GetMidiExtensions() = 0;        // 40
  virtual I_CUStringList* GetOtherExtensions() = 0;       // 41
  CHIPINFO_UNUSED_SLOT(42)
  // RAM figures of the script kernel, in bytes.
  virtual uint32_t GetKernelRam() = 0;                    // 43
  virtual uint32_t GetInputScanRam() = 0;                 // 44
  virtual uint32_t GetKeyInputPortRam() = 0;              // 45 a trigger or mode pin on a key-input port
  CHIPINFO_UNUSED_SLOT(46)
  CHIPINFO_UNUSED_SLOT(47)
  virtual uint32_t GetKeyOutputPortRam() = 0;             // 48 ... on a key-output port
  // File name of the family's equation parser library; null when none.
  virtual const char* GetParserLibrary() = 0;             // 49
  CHIPINFO_UNUSED_SLOT(50)
  CHIPINFO_UNUSED_SLOT(51)
  virtual uint32_t GetKeyScanBaseRam() = 0;               // 52
  virtual uint32_t GetKeyScanRamPerOutput() = 0;          // 53
  virtual uint32_t GetRandomRangeRam() = 0;               // 54 per random range
  // The synthesis library of that file name (name and extension, without
  // regard to case; the extension may be left out); null when the chip does
  // not accept it.
  virtual I_ChipSynthLibInfo* FindSynthLibrary(const char* fileName) = 0;  // 55
  // Sound settings handed to the resource manager.
  virtual uint32_t GetMaxSampleRate() = 0;                               // 56 value A
  virtual int32_t GetChannelCounts(uint32_t* speech, uint32_t* midi) = 0;  // 57 pair
  virtual uint32_t GetDefaultVelocity() = 0;                             // 58 value B
  CHIPINFO_UNUSED_SLOT(59)
  // Line prefixes of the in-circuit emulator's I/O map file.
  virtual const char* GetIceKeyPrefix() = 0;              // 60
  virtual const char* GetIceTriggerPrefix() = 0;          // 61
  virtual const char* GetIceOutputPrefix() = 0;           // 62
  // RAM of the random-range variables (counted once when any is used).
  virtual uint32_t GetRandomRangeVarRam() = 0;            // 63

 protected:
  ~I_ChipInfo() = default;
};

// ---- Interface 7: further texts -----------------------------------------------

class I_ChipInfo2 {
 public:
  CHIPINFO_UNUSED_SLOT(0)
  CHIPINFO_UNUSED_SLOT(1)
  // Channel names of type-45 (EVO) files.
  virtual I_CUStringList* GetEvoChannelNames() = 0;  // 2
  // The equation manager's third default text.
  virtual const char* GetDefaultText3() = 0;         // 3

 protected:
  ~I_ChipInfo2() = default;
};

// ---- The chip item ------------------------------------------------------------

class I_ChipItem {
 public:
  // Each caller releases the item it found.
  virtual void Release() = 0;                                    // 0
  // Non-zero and the interface in *out for ids 3, 4 and 7 when the chip
  // has it; 0 and null otherwise. The interface lives as long as the item.
  virtual int32_t QueryInterface(int32_t id, void** out) = 0;    // 1
  virtual const char* GetName() = 0;                             // 2
  CHIPINFO_UNUSED_SLOT(3)
  CHIPINFO_UNUSED_SLOT(4)
  CHIPINFO_UNUSED_SLOT(5)
  // The ROM tail that an OTP part keeps for itself: where it begins and its
  // size (size 0 for a mask-ROM part). The pre-code image is the ROM size
  // less that size.
  virtual int32_t GetRomTail(uint32_t* start, uint32_t* size) = 0;  // 6
  CHIPINFO_UNUSED_SLOT(7)
  // Where the program ROM begins, as high and low 16-bit halves of the
  // ROM offset.
  virtual int32_t GetProgramStart(uint32_t* high, uint32_t* low) = 0;  // 8
  // First address of the external ROM as (bank, offset).
  virtual int32_t GetFirstExtAddress(uint32_t* bank, uint32_t* offset) = 0;  // 9
  CHIPINFO_UNUSED_SLOT(10)
  CHIPINFO_UNUSED_SLOT(11)
  CHIPINFO_UNUSED_SLOT(12)
  CHIPINFO_UNUSED_SLOT(13)
  CHIPINFO_UNUSED_SLOT(14)
  CHIPINFO_UNUSED_SLOT(15)
  CHIPINFO_UNUSED_SLOT(16)
  CHIPINFO_UNUSED_SLOT(17)
  CHIPINFO_UNUSED_SLOT(18)
  virtual uint32_t GetChipId() = 0;                              // 19
  virtual uint32_t GetRomSize() = 0;                             // 20
  // External ROM size; 0 when the chip has no external ROM.
  virtual uint32_t GetExtRomSize() = 0;                          // 21
  CHIPINFO_UNUSED_SLOT(22)
  CHIPINFO_UNUSED_SLOT(23)
  virtual uint32_t GetBankCount() = 0;                           // 24
  virtual uint32_t GetExtBankCount() = 0;                        // 25
  // First / last address of an internal bank (0, 1, ...) or an external
  // bank (its bank number, from the first external bank on); 1, or 0 for a
  // bank the chip does not have.
  virtual int32_t GetBankFirstAddress(uint32_t bank, uint32_t* address) = 0;  // 26
  virtual int32_t GetBankLastAddress(uint32_t bank, uint32_t* address) = 0;   // 27
  CHIPINFO_UNUSED_SLOT(28)
  // Reserved ranges of the program ROM; null when the chip has none.
  virtual I_ChipAddrRangeList* GetReservedRanges() = 0;          // 29

 protected:
  ~I_ChipItem() = default;
};

// ---- The service ---------------------------------------------------------------

// Tool libraries that the service names per chip (service slot 60).
enum E_ChipTool : uint32_t {
  kChipToolAssembler = 0,
  kChipToolLinker = 1,
  kChipToolPack = 2,
  kChipToolOptions = 3,
  kChipToolMaskOption = 4,
  kChipToolClock = 5,
  kChipToolRamPlan = 6,
};

// Relations of GetRelatedChips (service slot 4).
constexpr int32_t kChipRelSameBody = 1;     // chips built on the same body
constexpr int32_t kChipRelOtpMaskRom = 2;   // the OTP part and its mask-ROM part
constexpr int32_t kChipRelIncludeSelf = 2;  // flag: the chip itself heads the list

class I_ChipInfoService {
 public:
  CHIPINFO_UNUSED_SLOT(0)
  // Destroys a service made by CreateServiceInstance. The request-8 service
  // is shared by the whole process and ignores it.
  virtual void Release() = 0;                                    // 1
  // Reads the chip table at that path; 1, or 0 when it cannot be read.
  virtual int32_t Initialize(const char* configPath) = 0;        // 2
  // The item of a chip name (without regard to case), or null for a chip
  // that the table does not hold. The caller releases it.
  virtual I_ChipItem* FindChipItem(const char* chipName) = 0;    // 3
  // Appends the names of the chips related to a chip: `relations` is a mask
  // of kChipRel* relations, `flags` may hold kChipRelIncludeSelf. Returns
  // the number of names appended (0 for an unknown chip).
  virtual int32_t GetRelatedChips(const char* chipName, I_CUStringList* list, int32_t relations,
                                  int32_t flags) = 0;            // 4
  CHIPINFO_UNUSED_SLOT(5)
  CHIPINFO_UNUSED_SLOT(6)
  CHIPINFO_UNUSED_SLOT(7)
  CHIPINFO_UNUSED_SLOT(8)
  CHIPINFO_UNUSED_SLOT(9)
  CHIPINFO_UNUSED_SLOT(10)
  CHIPINFO_UNUSED_SLOT(11)
  CHIPINFO_UNUSED_SLOT(12)
  CHIPINFO_UNUSED_SLOT(13)
  CHIPINFO_UNUSED_SLOT(14)
  CHIPINFO_UNUSED_SLOT(15)
  CHIPINFO_UNUSED_SLOT(16)
  CHIPINFO_UNUSED_SLOT(17)
  CHIPINFO_UNUSED_SLOT(18)
  CHIPINFO_UNUSED_SLOT(19)
  CHIPINFO_UNUSED_SLOT(20)
  CHIPINFO_UNUSED_SLOT(21)
  CHIPINFO_UNUSED_SLOT(22)
  CHIPINFO_UNUSED_SLOT(23)
  CHIPINFO_UNUSED_SLOT(24)
  CHIPINFO_UNUSED_SLOT(25)
  CHIPINFO_UNUSED_SLOT(26)
  CHIPINFO_UNUSED_SLOT(27)
  CHIPINFO_UNUSED_SLOT(28)
  CHIPINFO_UNUSED_SLOT(29)
  CHIPINFO_UNUSED_SLOT(30)
  CHIPINFO_UNUSED_SLOT(31)
  CHIPINFO_UNUSED_SLOT(32)
  CHIPINFO_UNUSED_SLOT(33)
  CHIPINFO_UNUSED_SLOT(34)
  CHIPINFO_UNUSED_SLOT(35)
  CHIPINFO_UNUSED_SLOT(36)
  CHIPINFO_UNUSED_SLOT(37)
  CHIPINFO_UNUSED_SLOT(38)
  CHIPINFO_UNUSED_SLOT(39)
  CHIPINFO_UNUSED_SLOT(40)
  CHIPINFO_UNUSED_SLOT(41)
  CHIPINFO_UNUSED_SLOT(42)
  CHIPINFO_UNUSED_SLOT(43)
  CHIPINFO_UNUSED_SLOT(44)
  CHIPINFO_UNUSED_SLOT(45)
  // Number of chips in the table.
  virtual uint32_t GetChipCount() = 0;                           // 46
  // Writes the names of up to `maxCount` chips (0: all) from the listing
  // start (slot 48) into the buffer, joined by ",", NUL-terminated. Every
  // name has at most 19 characters, so the text never takes more than
  // GetChipCount() x 20 bytes. Returns the number of names written.
  virtual uint32_t ListChipNames(uint32_t maxCount, uint32_t reserved, char* buffer) = 0;  // 47
  // Sets the index of the first chip that slot 47 lists; 1, or 0 (start
  // left as it was) for an index beyond the table.
  virtual int32_t SetListStart(uint32_t index) = 0;              // 48
  CHIPINFO_UNUSED_SLOT(49)
  CHIPINFO_UNUSED_SLOT(50)
  CHIPINFO_UNUSED_SLOT(51)
  CHIPINFO_UNUSED_SLOT(52)
  CHIPINFO_UNUSED_SLOT(53)
  CHIPINFO_UNUSED_SLOT(54)
  CHIPINFO_UNUSED_SLOT(55)
  CHIPINFO_UNUSED_SLOT(56)
  CHIPINFO_UNUSED_SLOT(57)
  CHIPINFO_UNUSED_SLOT(58)
  CHIPINFO_UNUSED_SLOT(59)
  // The texts below are copied into the caller's buffer (at most size - 1
  // characters, NUL-terminated); the result is the length of the whole
  // text, 0 when the chip or the value is unknown. A result not below
  // `size` means the text was cut.
  // File name of one of the chip's tool libraries (E_ChipTool).
  virtual uint32_t GetToolLibrary(const char* chipName, uint32_t tool, char* buffer,
                                  uint32_t size) = 0;            // 60
  CHIPINFO_UNUSED_SLOT(61)
  // Option string handed to the chip's pre-code converter.
  virtual uint32_t GetPrecodeOption(const char* chipName, char* buffer, uint32_t size) = 0;  // 62
  // Family token ("R720", "K640H", ...).
  virtual uint32_t GetFamily(const char* chipName, char* buffer, uint32_t size) = 0;  // 63
  // The chip ID; 0 for an unknown chip.
  virtual uint32_t GetChipId(const char* chipName) = 0;          // 64
  CHIPINFO_UNUSED_SLOT(65)
  // 1 for an OTP part, 0 for a mask-ROM part, -1 for an unknown chip.
  virtual int32_t IsOtpPart(const char* chipName) = 0;           // 66
  CHIPINFO_UNUSED_SLOT(67)
  CHIPINFO_UNUSED_SLOT(68)
  CHIPINFO_UNUSED_SLOT(69)
  CHIPINFO_UNUSED_SLOT(70)
  CHIPINFO_UNUSED_SLOT(71)
  // The mask-ROM part of an OTP part, or the OTP part of a mask-ROM part.
  virtual uint32_t GetCounterpart(const char* chipName, char* buffer, uint32_t size) = 0;  // 72

 protected:
  ~I_ChipInfoService() = default;
};

// The pin model of one chip for one project: the state of every I/O pin,
// the port table of the chip's I/O map file, the pins the firmware keeps,
// the automatic pin assignment of a CueWeave project, and the RAM budget of
// the script features.
//
// The build makes one on its stack, loads it with the chip name and the
// project information hub, asks its questions and destroys it. Loading
// reads the chip's pin groups and RAM figures from the chip-information
// service, the ports from "IOMap.ini" (or "K640H001_IOMap.ini" for the
// K640H chips) beside the build library, runs one assignment pass and, when
// the project has no pin map of the user's own, writes what the pass placed
// into the CueWeave information's user-defined lists, so that the script
// translator, the pin-map files and the next build see one pin map.
//
// Until a Load succeeds (and after one fails) every query answers 0 or an
// empty text: callers of the build do not check Load before asking.
//
// Ownership: the model owns the chip item (released at the next Load and in
// the destructor), its arrays, lists, port table and the user-defined map.
// The hub and its section managers are the hub's.
//
// Pin-assignment code: PFPinAssign.cpp; RAM budget: PFRamBudget.cpp.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/outside/ChipInfo.h"
#include "project/CWUserDefPinMapping.h"

#include <cstdint>
#include <vector>

class I_ModuleStatInfoMgr;
class I_CueWeaveInfoMgr2;
class I_SynthLibConfigInfoMgr;
class I_FlexpinPinMapInfoMgr;

// Pin states; the bits double as masks.
enum E_PinState : uint32_t {
  kPinFree = 0,
  kPinKeyInput = 1,
  kPinKeyOutput = 2,
  kPinMode = 4,
  kPinDirectTrigger = 8,
  kPinOutput = 16,
  kPinAdc = 32,
  kPinVolumeMeter = 64,
  kPinReserved = 128,  // kept by the firmware, never assigned
  kPinShared = 256,    // usable only as a last resort
};

// The in-circuit emulator's I/O map file, written in the internal output
// folder.
constexpr const char* kIceIoMapFileName = "ICEIOMap.ini";

// At most this many pins: pin numbers are 16-bit values of the chip data.
constexpr uint32_t kMaxChipPins = 65536;

// One group of consecutive pins on one port, as the chip data gives it
// (low 8 bits of the bits, low 16 bits of the pin numbers).
struct S_PinGroupFacts {
  C_CUString port;
  int32_t firstBit = 0, lastBit = 0;
  int32_t firstPin = 0, lastPin = 0;
  bool preferred = false;

  int32_t Count() const { return (firstPin <= lastPin ? lastPin - firstPin : firstPin - lastPin) + 1; }
  int32_t PinAt(int32_t k) const { return firstPin <= lastPin ? firstPin + k : firstPin - k; }
  int32_t BitAt(int32_t k) const { return firstBit <= lastBit ? firstBit + k : firstBit - k; }
};
using C_PinGroups = std::vector<S_PinGroupFacts>;

class C_PFPinMapping {
 public:
  // `pinMapFile`: where the model's pin map is written (the in-circuit
  // emulator's I/O map file, which C_PFPinMappingR720 writes); null or
  // empty when the caller writes none.
  explicit C_PFPinMapping(const char* pinMapFile = nullptr);
  virtual ~C_PFPinMapping();
  C_PFPinMapping(const C_PFPinMapping&) = delete;
  C_PFPinMapping& operator=(const C_PFPinMapping&) = delete;

  // Where the chip data comes from: the given service (tests), or null for
  // the Partfacts library through the loader (the start). Not owned.
  void SetChipService(I_ChipInfoService* service) { m_service = service; }
  // The folder of the I/O map files; empty (the start) is the build
  // library's own folder.
  void SetLibraryFolder(const char* folder) { m_libraryFolder = folder ? folder : ""; }

  // Loads the model for the chip (trimmed and upper-cased) and the hub.
  // 1 for a known chip with pin data, whatever the assignment pass found
  // (GetAssignResult tells); 0 with GetErrorText for an unknown chip, a
  // chip without pin and chip information, or one with more than
  // kMaxChipPins pins.
  int Load(const char* chipName, I_ModuleStatInfoMgr* hub);
  int IsLoaded() const { return m_loaded ? 1 : 0; }
  const char* GetErrorText() const { return m_errorText.c_str(); }
  const char* GetPinMapFile() const { return m_pinMapFile.c_str(); }
  const char* GetChipName() const { return m_chipName.c_str(); }
  I_ModuleStatInfoMgr* GetHub() const { return m_hub; }
  I_ChipInfo* GetChipInfo() const { return m_chipInfo; }
  I_ChipItem* GetChipItem() const { return m_chipItem; }

  // The I/O map file: 1 when it was read and named at least one port, 0
  // when it was missing or named none (every port then has position 0).
  int HasIOMap() const { return m_hasIOMap ? 1 : 0; }
  const char* GetIOMapPath() const { return m_ioMapPath.c_str(); }
  const C_IoPortTable& GetPortTable() const { return m_ports; }
  I_CUStringList* GetPortNames() { return &m_portNames; }
  // The position of a port of the table, or -1 for a port it does not hold.
  int32_t GetPortPosition(const char* port) const;
  // The I/O map file for this chip: "IOMap.ini", or "K640H001_IOMap.ini"
  // for a chip item whose id masked with 0x0FFFF000 is 0x06406000.
  static const char* IOMapFileName(I_ChipItem* item);

  // ---- Automatic assignment (PFPinAssign.cpp) ----
  // One pass; 1 when every requested pin got a place.
  int AssignPins(int strict, int triggersLast);
  // Writes what the last pass placed into the CueWeave information's
  // user-defined lists. Each list holds an entry for every pin the settings
  // ask for (a key for each input and output pair, up to kMaxPinMapKeys),
  // also after a pass that could not place them all: an unplaced pin has
  // what its query left, port position 0 for a port not in the table.
  void StoreAssignment();
  // The last pass: 1 when it placed everything; otherwise 0 with the state
  // of the kind that failed (E_PinState) in *failedKind. 0 when unloaded.
  int GetAssignResult(uint32_t* failedKind) const;
  // The chip pins the last pass gave the script (key-matrix, mode,
  // direct-trigger, output, ADC and volume-meter pins); reserved, shared
  // and free pins are not counted. 0 when unloaded.
  int32_t CountAssignedPins() const;
  // The common search: the n-th pin (from 0) of the groups whose state
  // shares a bit with the mask. 1 with its port, bit, state and pin number
  // (each out place may be null); 0 with an empty port, bit 0, state 0 and
  // pin -1.
  int FindPin(const C_PinGroups& groups, int32_t n, uint32_t mask, C_CUString* port, int32_t* bit,
              uint32_t* state = nullptr, int32_t* pin = nullptr) const;

  // ---- Pin queries: 1 with the pin, 0 with empty names and 0 values ----
  // Key n of the key matrix: key order, input and output port and bit.
  int GetKeyPins(int32_t n, int32_t* keyOrder, C_CUString* inputPort, C_CUString* outputPort,
                 int32_t* inputBit, int32_t* outputBit) const;
  int GetDirectTriggerPin(int32_t n, C_CUString* port, int32_t* bit) const;
  int GetModePin(int32_t n, C_CUString* port, int32_t* bit) const;
  // Output pins first, then the volume-meter pins.
  int GetOutputPin(int32_t n, C_CUString* port, int32_t* bit) const;
  int GetAdcPin(int32_t n, C_CUString* port, int32_t* bit) const;
  int GetVolumeMeterPin(int32_t n, C_CUString* port, int32_t* bit) const;
  // Without a user-defined map: index + 1 (the output left alone). With
  // one: the low 16 bits of key scan entry `index` (0 outside the order),
  // and in *code the input bit (bits 0-7) and input port (bits 16-23).
  int32_t GetKeyEntry(int32_t index, uint32_t* code) const;
  // 1 without a user-defined map; the distinct key-scan ports of the user
  // map with one.
  int32_t GetKeyScanPortCount() const;

  int32_t GetPinCount() const { return static_cast<int32_t>(m_states.size()); }
  // The state of a pin; 0 outside 0 .. pin count - 1.
  uint32_t GetPinState(int32_t pin) const;
  int32_t GetSharedMark(int32_t pin) const;
  I_CUStringList* GetReservedPinNames() { return &m_reservedNames; }
  int IsUserDefined() const { return m_userDefined ? 1 : 0; }

  // ---- RAM budget (PFRamBudget.cpp); figures are bytes ----
  int32_t GetCueWeaveRam(int32_t keyScanPorts) const;
  // The kernel RAM alone (part 1 of GetCueWeaveRam).
  int32_t GetKernelRam() const;
  int32_t GetOptionalFunctionRam() const;
  // RAM left to the user program; may be negative.
  int32_t GetFreeRamSize(int32_t keyScanPorts, int withFlexpin) const;
  // The user RAM of bank 0, 1, ...: 1 with the range's name, its first and
  // last address and the first and last user RAM index; 0 when the bank
  // holds none (outputs 0, 0, 0, 0 and -1). Out places may be null.
  int GetUserRamRange(int32_t bank, C_CUString* rangeName, int32_t* firstAddress,
                      int32_t* lastAddress, int32_t* firstIndex, int32_t* lastIndex) const;
  int32_t GetRamBankCount() const;
  int32_t GetFirmwareRamMark() const;

 protected:
  // Chip family tests on the held (upper-cased) chip name.
  bool NameStartsWith(const char* prefix) const;
  bool IsListedFamily() const;
  bool IsR390P() const { return NameStartsWith("R390P"); }
  bool IsR840Family() const { return NameStartsWith("R840") || NameStartsWith("K840"); }
  bool IsK640OrK720L() const { return NameStartsWith("K640") || NameStartsWith("K720L"); }
  bool IsK640H() const;
  bool IsPagedFamily() const;
  bool IsPagedLayout() const;

  I_CueWeaveInfoMgr2* CueWeave() const { return m_cueWeave; }

 private:
  void Unload();
  bool ReadIOMap(const char* path);
  C_PinGroups Groups(I_ChipPinGroupList* list) const;
  const C_PinGroups& InputGroupsFor(uint32_t kind) const;

  // ---- the pass (PFPinAssign.cpp) ----
  struct S_Need;
  void ReserveFirmwarePins();
  void ReservePin(int32_t pin, const char* label);
  void ReserveGroup(const S_PinGroupFacts& group);
  void ReserveR390P();
  void ReserveSynthGroups();
  void ReserveStoragePins();
  void MarkSharedPins();
  int32_t InputBlockSize(const S_PinGroupFacts& group) const;
  bool PortAccepts(int32_t pin, int32_t block, uint32_t mask) const;
  bool ModeBlockFree(int32_t pin, int32_t block) const;
  bool IsSharedPort(const C_CUString& port) const;
  bool PlaceAdc(int32_t& need);
  void PlaceInGroups(const C_PinGroups& groups, uint32_t kind, int32_t& need, bool preferredOnly);
  int32_t RelocateToShared(int32_t pin) const;
  bool SharedFallback(uint32_t kind, int32_t& need, int32_t walks, int32_t* volumeNeed = nullptr);
  bool KeyFallbackK640(uint32_t kind, int32_t& need);
  bool PlaceModePins(int32_t& need);
  bool PlaceDirectTriggers(int32_t& need);
  bool PlaceKeyInputs(int32_t& need);
  bool PlaceKeyOutputs(int32_t& need);
  bool PlaceKeyInputsBestFit(int32_t& need);
  bool PlaceKeyOutputsSweeps(int32_t& need);
  bool PlaceOutputs(int32_t& outputs, int32_t& volumeMeters);
  bool StateIn(int32_t pin, uint32_t mask) const;
  int FindKeyPin(uint32_t kind, int32_t n, C_CUString* port, int32_t* bit) const;
  int FindKeyPinByPort(const C_PinGroups& groups, uint32_t kind, int32_t n, C_CUString* port,
                       int32_t* bit) const;
  int AutoKeyPins(int32_t n, int32_t* keyOrder, C_CUString* inputPort, C_CUString* outputPort,
                  int32_t* inputBit, int32_t* outputBit) const;
  int AutoOutputPin(int32_t n, C_CUString* port, int32_t* bit) const;

  // ---- RAM helpers (PFRamBudget.cpp) ----
  int32_t InputScanRam() const;
  int32_t KeyScanRam(int32_t keyScanPorts) const;
  int32_t OptionalKind1Ram() const;
  int32_t LibraryRamUsed() const;
  int32_t LibraryExtraRam() const;
  int32_t SynthesisRamUsed() const;
  int32_t FlexpinUsedRam() const;
  int32_t FlexpinUsedStack() const;
  int32_t UserPage0Size() const;
  bool Page0SplitOn() const;
  int PagedRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last, int32_t* firstIndex,
                 int32_t* lastIndex) const;
  int SplitRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last,
                 int32_t* firstIndex, int32_t* lastIndex) const;
  int SingleRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last,
                  int32_t* firstIndex, int32_t* lastIndex) const;
  int BankRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last, int32_t* firstIndex,
                int32_t* lastIndex) const;

  int32_t m_strict = 0;
  C_CUString m_chipName;
  I_ChipInfo* m_chipInfo = nullptr;
  I_ModuleStatInfoMgr* m_hub = nullptr;
  int32_t m_userDefined = 0;
  C_CWUserDefPinMapping m_userMap;
  I_ChipItem* m_chipItem = nullptr;
  I_ChipPinInfo* m_pinInfo = nullptr;
  I_SynthLibConfigInfoMgr* m_synth = nullptr;
  I_CueWeaveInfoMgr2* m_cueWeave = nullptr;
  I_FlexpinPinMapInfoMgr* m_flexpin = nullptr;
  C_IoPortTable m_ports;
  C_CUString m_pinMapFile;
  std::vector<uint32_t> m_states;
  std::vector<int32_t> m_sharedMarks;
  uint32_t m_firstPortAddress = 0;
  C_CUStringList m_reservedNames;
  C_CUStringList m_portNames;

  I_ChipInfoService* m_service = nullptr;
  C_CUString m_libraryFolder;
  C_CUString m_errorText;
  C_CUString m_ioMapPath;
  bool m_loaded = false;
  bool m_hasIOMap = false;
  int m_assignResult = 0;
  uint32_t m_failedKind = 0;
  // The chip's pin groups, copied once per Load (pins outside the chip
  // are skipped wherever a group is walked).
  C_PinGroups m_keyInputGroups, m_keyOutputGroups, m_adcGroups, m_inputGroups, m_outputGroups,
      m_synthGroups, m_sharedGroups, m_storageGroups;
};

// The user-defined pin map of a CueWeave project: the user's own lists in
// the CueWeave information that say on which port and bit every key,
// direct trigger, mode pin and output pin lies. When the project's
// "UserDefinedPinInfo" is set, the pin mapping (PFPinMapping.h) answers its
// key, trigger, mode and output queries from here.
//
// The lists store ports by position (their index in the I/O map file's
// "IOPort" list); the port table turns a position back into a name.
//
// Ownership: the object owns only its key scan order and its chip name. The
// chip item, its interfaces, the CueWeave information and the port table
// belong to the pin mapping and the hub, and must outlive the next Init.
#pragma once
#include "common/CUString.h"
#include "interfaces/outside/ChipInfo.h"
#include "project/CueWeaveInfoMgr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One port of the I/O map file. The position is kept as a field of its
// own: the code's upper 16 bits give it only while every port's register
// address lies at or above the first port's.
struct S_IoPort {
  uint32_t code = 0;     // position x 65536 + (address - first port's address), 32-bit
  int32_t position = 0;  // index in "IOPort", counted from 0
};
// Port name (compared byte by byte, with case) to port.
using C_IoPortTable = std::map<std::string, S_IoPort>;

// At most this many keys of a key matrix are ever looked at (inputs x
// outputs beyond it are ignored), so that counts read from a project file
// cannot size a table of billions of entries.
constexpr int64_t kMaxPinMapKeys = 65536;

class C_CWUserDefPinMapping {
 public:
  C_CWUserDefPinMapping() = default;
  virtual ~C_CWUserDefPinMapping() = default;
  C_CWUserDefPinMapping(const C_CWUserDefPinMapping&) = delete;
  C_CWUserDefPinMapping& operator=(const C_CWUserDefPinMapping&) = delete;

  // Keeps the chip name (null: empty) and the chip item; 0 when the item
  // lacks interface 3 or 4 (nothing else changes). Otherwise keeps the
  // CueWeave information and the port table, reads the seven pin counts and
  // builds the key scan order afresh; 1.
  int Init(I_CueWeaveInfoMgr2* cueWeave, I_ChipItem* item, const C_IoPortTable* ports,
           const char* chipName);
  // Forgets everything Init kept (the pin mapping calls it when a load
  // fails, so that nothing answers from a chip item that is gone).
  void Reset();

  // The name of the port at that position: "%s" for bit -1, else "%s.%d".
  // 1; 0 with the text left as it was when no port has that position.
  int FormatPortLabel(int32_t position, int32_t bit, C_CUString& text) const;

  // The queries clear their outputs first (empty names, 0 values) and
  // return 1 when the user list has the entry, 0 when it does not.
  // Key-matrix entry `index`: key order, input and output port names,
  // input and output bits.
  int GetKeyPins(int32_t index, int32_t* keyOrder, C_CUString* inputPort, C_CUString* outputPort,
                 int32_t* inputBit, int32_t* outputBit) const;
  int GetDirectTriggerPin(int32_t index, C_CUString* port, int32_t* bit) const;
  int GetModePin(int32_t index, C_CUString* port, int32_t* bit) const;
  int GetOutputPin(int32_t index, C_CUString* port, int32_t* bit) const;
  // Number of distinct input port positions among key entries 0 .. I-1.
  int32_t GetKeyScanPortCount() const;

  // Entry k of the key scan order, 0 outside it.
  uint32_t GetKeyScanEntry(int32_t k) const;
  int32_t GetKeyScanEntryCount() const { return static_cast<int32_t>(m_keyScanOrder.size()); }

 private:
  int GetPinInfo(int (I_CueWeaveInfoMgr2::*getter)(int32_t, int32_t*, int32_t*), int32_t index,
                 C_CUString* port, int32_t* bit) const;
  void BuildKeyScanOrder();

  I_ChipItem* m_chipItem = nullptr;
  I_ChipPinInfo* m_pinInfo = nullptr;
  I_ChipInfo* m_chipInfo = nullptr;
  I_CueWeaveInfoMgr2* m_cueWeave = nullptr;
  const C_IoPortTable* m_ports = nullptr;
  std::vector<uint32_t> m_keyScanOrder;
  int32_t m_keyInputs = 0, m_keyOutputs = 0, m_adcPins = 0, m_modePins = 0, m_directTriggers = 0,
          m_outputPins = 0, m_volumeMeterPins = 0;
  C_CUString m_chipName;
};

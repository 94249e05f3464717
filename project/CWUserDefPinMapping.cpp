/*
 * Answers pin queries for a CueWeave project by reading the user's pin lists through the CueWeave
 * information and turning stored port positions into names from the port table. Init must succeed
 * first: it stores the borrowed pointers and pin counts, then builds the key scan order from them.
 * The key, trigger, mode and output queries go back to the lists on each call, while the scan
 * entries come from the vector built in Init. Reset drops the pointers, after which those queries
 * return 0.
 */
#include "project/CWUserDefPinMapping.h"

#include "common/PartfactsLoader.h"

#include <algorithm>
#include <set>

int C_CWUserDefPinMapping::Init(I_CueWeaveInfoMgr2* cueWeave, I_ChipItem* item,
                                const C_IoPortTable* ports, const char* chipName) {
  m_chipName = chipName ? chipName : "";
  m_chipItem = item;
  I_ChipPinInfo* pinInfo = QueryServiceInterface3(item);
  I_ChipInfo* chipInfo = pinInfo ? QueryServiceInterface4(item) : nullptr;
  if (!pinInfo || !chipInfo) return 0;
  m_pinInfo = pinInfo;
  m_chipInfo = chipInfo;
  m_cueWeave = cueWeave;
  m_ports = ports;
  // Without CueWeave information the counts become 0 and Init still returns 1; the scan order is
  // then empty.
  m_keyInputs = cueWeave ? cueWeave->GetKeyMatrixInputPinNum() : 0;
  m_keyOutputs = cueWeave ? cueWeave->GetKeyMatrixOutputPinNum() : 0;
  m_adcPins = cueWeave ? cueWeave->GetADCPinNum() : 0;
  m_modePins = cueWeave ? cueWeave->GetModePinNum() : 0;
  m_directTriggers = cueWeave ? cueWeave->GetDirectTriggerNum() : 0;
  m_outputPins = cueWeave ? cueWeave->GetOutputPinNum() : 0;
  m_volumeMeterPins = cueWeave ? cueWeave->GetVolumeMeterPinNum() : 0;
  // Must come last, since it reads the CueWeave pointer and the key counts stored above.
  BuildKeyScanOrder();
  return 1;
}

void C_CWUserDefPinMapping::Reset() {
  m_chipItem = nullptr;
  m_pinInfo = nullptr;
  m_chipInfo = nullptr;
  m_cueWeave = nullptr;
  m_ports = nullptr;
  m_keyScanOrder.clear();
  m_keyInputs = m_keyOutputs = m_adcPins = m_modePins = m_directTriggers = m_outputPins =
      m_volumeMeterPins = 0;
}

// The key scan visits the matrix output line by output line; within a line
// the keys go in ascending order of their entry (input port, then input bit,
// then key order). The order is rebuilt from scratch at every Init, so that
// loading a project twice gives one order, not two.
void C_CWUserDefPinMapping::BuildKeyScanOrder() {
  m_keyScanOrder.clear();
  if (!m_cueWeave || m_keyInputs <= 0 || m_keyOutputs <= 0) return;
  for (int64_t line = 0; line < m_keyOutputs; ++line) {
    if ((line + 1) * m_keyInputs > kMaxPinMapKeys) break;
    std::vector<uint32_t> entries;
    for (int64_t column = 0; column < m_keyInputs; ++column) {
      // An entry the user list does not hold counts as all zero.
      int32_t keyOrder = 0, port = 0, pin = 0;
      m_cueWeave->GetUserDefinedKeyMatrixInfo(static_cast<int32_t>(line * m_keyInputs + column),
                                              &keyOrder, &port, &pin);
      // Unsigned 32-bit wrap-around drops the output halves of port and pin and leaves the input
      // port's low 8 bits on top. Port 0x00010002, pin 0x00040003 and key order 5 give 0x02030005.
      uint32_t entry = (static_cast<uint32_t>(port) * 256u + static_cast<uint32_t>(pin)) * 65536u +
                       static_cast<uint32_t>(keyOrder);
      entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end());
    m_keyScanOrder.insert(m_keyScanOrder.end(), entries.begin(), entries.end());
  }
}

// The table is keyed by name, so a position needs a linear search. A port "PB" at position 2 gives
// "PB.5" for bit 5.
int C_CWUserDefPinMapping::FormatPortLabel(int32_t position, int32_t bit, C_CUString& text) const {
  if (!m_ports) return 0;
  for (const auto& [name, port] : *m_ports) {
    if (port.position != position) continue;
    if (bit == -1) {
      text.Format("%s", name.c_str());
    } else {
      text.Format("%s.%d", name.c_str(), bit);
    }
    return 1;
  }
  return 0;
}

int C_CWUserDefPinMapping::GetKeyPins(int32_t index, int32_t* keyOrder, C_CUString* inputPort,
                                      C_CUString* outputPort, int32_t* inputBit,
                                      int32_t* outputBit) const {
  if (keyOrder) *keyOrder = 0;
  if (inputPort) inputPort->Empty();
  if (outputPort) outputPort->Empty();
  if (inputBit) *inputBit = 0;
  if (outputBit) *outputBit = 0;
  int32_t order = 0, port = 0, pin = 0;
  if (!m_cueWeave || !m_cueWeave->GetUserDefinedKeyMatrixInfo(index, &order, &port, &pin)) return 0;
  // Both words hold the input side in the low 16 bits and the output side in the high 16. Unsigned
  // copies keep the right shift from spreading a sign bit: 0x00010002 gives input 2, output 1.
  uint32_t portWord = static_cast<uint32_t>(port), pinWord = static_cast<uint32_t>(pin);
  if (keyOrder) *keyOrder = order;
  // A position missing from the port table leaves the name empty, yet the query still returns 1.
  if (inputPort) FormatPortLabel(static_cast<int32_t>(portWord & 0xFFFF), -1, *inputPort);
  if (outputPort) FormatPortLabel(static_cast<int32_t>(portWord >> 16), -1, *outputPort);
  if (inputBit) *inputBit = static_cast<int32_t>(pinWord & 0xFFFF);
  if (outputBit) *outputBit = static_cast<int32_t>(pinWord >> 16);
  return 1;
}

// Shared body of the three single-pin queries, which differ only in the list getter passed in.
// Unlike key entries, position and pin are used whole, not split into halves.
int C_CWUserDefPinMapping::GetPinInfo(int (I_CueWeaveInfoMgr2::*getter)(int32_t, int32_t*,
                                                                        int32_t*),
                                      int32_t index, C_CUString* port, int32_t* bit) const {
  if (port) port->Empty();
  if (bit) *bit = 0;
  int32_t position = 0, pin = 0;
  if (!m_cueWeave || !(m_cueWeave->*getter)(index, &position, &pin)) return 0;
  if (port) FormatPortLabel(position, -1, *port);
  if (bit) *bit = pin;
  return 1;
}

int C_CWUserDefPinMapping::GetDirectTriggerPin(int32_t index, C_CUString* port,
                                               int32_t* bit) const {
  return GetPinInfo(&I_CueWeaveInfoMgr2::GetUserDefinedDirectTriggerInfo, index, port, bit);
}

int C_CWUserDefPinMapping::GetModePin(int32_t index, C_CUString* port, int32_t* bit) const {
  return GetPinInfo(&I_CueWeaveInfoMgr2::GetUserDefinedModePinInfo, index, port, bit);
}

int C_CWUserDefPinMapping::GetOutputPin(int32_t index, C_CUString* port, int32_t* bit) const {
  return GetPinInfo(&I_CueWeaveInfoMgr2::GetUserDefinedOutputPinInfo, index, port, bit);
}

// Reads just the first output line's entries and masks off the output port. Inputs at positions 2,
// 2 and 3 count as 2; missing entries are skipped here, not taken as zero.
int32_t C_CWUserDefPinMapping::GetKeyScanPortCount() const {
  if (!m_cueWeave) return 0;
  std::set<uint32_t> ports;
  for (int32_t i = 0; i < m_keyInputs && i < kMaxPinMapKeys; ++i) {
    int32_t port = 0;
    if (m_cueWeave->GetUserDefinedKeyMatrixInfo(i, nullptr, &port, nullptr)) {
      ports.insert(static_cast<uint32_t>(port) & 0xFFFF);
    }
  }
  return static_cast<int32_t>(ports.size());
}

// A stored entry can itself be 0, so use GetKeyScanEntryCount to find the end.
uint32_t C_CWUserDefPinMapping::GetKeyScanEntry(int32_t k) const {
  if (k < 0 || static_cast<size_t>(k) >= m_keyScanOrder.size()) return 0;
  return m_keyScanOrder[static_cast<size_t>(k)];
}

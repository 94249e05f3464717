// The synthesis-library configuration: construction, the accessors with
// their range checks, and the stop-mode copy and compare. Save and Load of
// the section are in SynthLibConfigInfoSection.cpp.
#include "project/SynthLibConfig.h"

#include <algorithm>

namespace {

// An index of a fixed array, compared unsigned so that a negative index
// counts as too large.
bool InRange(int32_t index, int32_t size) {
  // One comparison covers both ends: -1 becomes 4294967295 and fails against any array size, and
  // an index equal to the size fails as well.
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(size);
}

// The counts that SetStopModeEntryCount and SetLFFCEventCount accept.
bool IsListCount(int32_t count) { return count >= 0 && count <= kSynthMaxListCount; }

}  // namespace

// The initialisers in the class have already run at this point, so the body only fills the arrays
// that must not start as zeros.
C_SynthLibConfigInfoMgr::C_SynthLibConfigInfoMgr() {
  // Integer division makes a rising ramp: index 0 gives 0, index 1 gives 127 / 15 = 8, index 2
  // gives 254 / 15 = 16. Multiplying before dividing matters, as 127 / 15 taken first would make
  // each step exactly 8.
  for (int32_t i = 0; i < kLevelVelocityCount; ++i) m_LevelVelocity[i] = (127 * i) / 15;
  for (int32_t& channel : m_MidiChannelNum) channel = 4;
  // Port 0 and pin 0 are valid assignments, so an unassigned key needs a negative value. Left at
  // zero, every key would be counted by GetTouchKeyCount from the start.
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    m_TouchKeyIndexPort[key] = -1;
    m_TouchKeyIndexPin[key] = -1;
  }
  // Modes use the same -1 mark, which GetTouchKeyMode hands to the caller as it is.
  for (int32_t mode = 0; mode < kTouchKeyModeCount; ++mode) {
    m_TouchKeyModePort[mode] = -1;
    m_TouchKeyModePin[mode] = -1;
  }
}

// The format lists, strings and vectors release themselves. Pointers that the getters gave out
// lead into this object and end with it.
C_SynthLibConfigInfoMgr::~C_SynthLibConfigInfoMgr() = default;

// ---- Format lists ----------------------------------------------------------

int C_SynthLibConfigInfoMgr::ClearSpeechFormats(uint16_t channel) {
  // The channel is unsigned, so the upper bound is the only check needed: a caller's -1 arrives as
  // 65535 and is refused.
  if (channel >= kSynthChannelCount) return 0;
  m_SpeechFormats[channel].RemoveAll();
  return 1;
}

int C_SynthLibConfigInfoMgr::AddSpeechFormat(uint16_t channel, E_ResType type) {
  if (channel >= kSynthChannelCount) return 0;
  // In range, the answer is the list's own, so a 0 can come from the channel check or from Add.
  return m_SpeechFormats[channel].Add(type);
}

I_CUElementList<E_ResType>* C_SynthLibConfigInfoMgr::GetSpeechFormatList(uint16_t channel) {
  // The caller gets the live list, not a copy: whatever it changes there is changed in the
  // configuration.
  return channel < kSynthChannelCount ? &m_SpeechFormats[channel] : nullptr;
}

int C_SynthLibConfigInfoMgr::ClearMelodyFormats(uint16_t channel) {
  if (channel >= kSynthChannelCount) return 0;
  // Speech and melody lists are separate arrays, so clearing a channel here leaves its speech
  // formats in place.
  m_MelodyFormats[channel].RemoveAll();
  return 1;
}

int C_SynthLibConfigInfoMgr::AddMelodyFormat(uint16_t channel, E_InstrumentType type) {
  if (channel >= kSynthChannelCount) return 0;
  return m_MelodyFormats[channel].Add(type);
}

I_CUElementList<E_InstrumentType>* C_SynthLibConfigInfoMgr::GetMelodyFormatList(
    uint16_t channel) {
  return channel < kSynthChannelCount ? &m_MelodyFormats[channel] : nullptr;
}

// ---- Paired values ---------------------------------------------------------

void C_SynthLibConfigInfoMgr::SetLibUsedRAM(uint16_t before, uint16_t after) {
  m_LibUsedRAMBeforeUserRAM = before;
  m_LibUsedRAMAfterUserRAM = after;
}

void C_SynthLibConfigInfoMgr::GetLibUsedRAM(uint16_t* before, uint16_t* after) {
  // A caller that wants one half of the pair passes null for the other; the same holds for the LCD
  // size and the flash protection range below.
  if (before) *before = m_LibUsedRAMBeforeUserRAM;
  if (after) *after = m_LibUsedRAMAfterUserRAM;
}

void C_SynthLibConfigInfoMgr::SetLCDSize(int32_t width, int32_t height) {
  m_LCDWIDTH = width;
  m_LCDHIGH = height;
}

void C_SynthLibConfigInfoMgr::GetLCDSize(int32_t* width, int32_t* height) {
  if (width) *width = m_LCDWIDTH;
  if (height) *height = m_LCDHIGH;
}

void C_SynthLibConfigInfoMgr::SetSPIFlashBlockProtection(int32_t startAddr, int32_t size) {
  // Storing a range does not switch the protection on; the enable value is a field of its own.
  m_SPIFlashBlockProtectionStartAddr = startAddr;
  m_SPIFlashBlockProtectionSize = size;
}

void C_SynthLibConfigInfoMgr::GetSPIFlashBlockProtection(int32_t* startAddr, int32_t* size) {
  if (startAddr) *startAddr = m_SPIFlashBlockProtectionStartAddr;
  if (size) *size = m_SPIFlashBlockProtectionSize;
}

// ---- Indexed values --------------------------------------------------------

int C_SynthLibConfigInfoMgr::SetLevelVelocity(int32_t index, int32_t value) {
  // The check comes before the write, so a refused index leaves the whole table as it was. The
  // value itself is stored unchecked.
  if (!InRange(index, kLevelVelocityCount)) return 0;
  m_LevelVelocity[index] = value;
  return 1;
}

int32_t C_SynthLibConfigInfoMgr::GetLevelVelocity(int32_t index) {
  // A 0 may also be a stored value, as it is for index 0 after construction, so it does not prove
  // that the index was refused.
  return InRange(index, kLevelVelocityCount) ? m_LevelVelocity[index] : 0;
}

int C_SynthLibConfigInfoMgr::SetMidiChannelNum(int32_t index, int32_t value) {
  if (!InRange(index, kMidiChannelNumCount)) return 0;
  m_MidiChannelNum[index] = value;
  return 1;
}

int32_t C_SynthLibConfigInfoMgr::GetMidiChannelNum(int32_t index) {
  // In-range entries start at 4, but an index out of range still gives 0.
  return InRange(index, kMidiChannelNumCount) ? m_MidiChannelNum[index] : 0;
}

int C_SynthLibConfigInfoMgr::SetMidiFixCHPolyphonyNum(int32_t index, int32_t value) {
  if (!InRange(index, kMidiFixChannelCount)) return 0;
  m_MidiFixCHPolyphonyNum[index] = value;
  return 1;
}

int32_t C_SynthLibConfigInfoMgr::GetMidiFixCHPolyphonyNum(int32_t index) {
  return InRange(index, kMidiFixChannelCount) ? m_MidiFixCHPolyphonyNum[index] : 0;
}

// ---- Touch keys ------------------------------------------------------------

int32_t C_SynthLibConfigInfoMgr::GetTouchKeyCount() {
  int32_t count = 0;
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    // The count is worked out on each call and nothing caches it. A key counts when both halves
    // are set: port 0 with pin 3 does, port 2 with pin -1 does not.
    if (m_TouchKeyIndexPort[key] >= 0 && m_TouchKeyIndexPin[key] >= 0) ++count;
  }
  return count;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyThreshold(int32_t key, int32_t value, int32_t group) {
  if (!InRange(key, kTouchKeyCount) || !InRange(group, kTouchKeyGroupCount)) return 0;
  // The array is indexed by group first and key second, the reverse of the parameter order.
  m_TouchKeyThreshold[group][key] = value;
  return 1;
}

int32_t C_SynthLibConfigInfoMgr::GetTouchKeyThreshold(int32_t key, int32_t group) {
  // The refusal value here is -1, because 0 is what every threshold starts with.
  if (!InRange(key, kTouchKeyCount) || !InRange(group, kTouchKeyGroupCount)) return -1;
  return m_TouchKeyThreshold[group][key];
}

int C_SynthLibConfigInfoMgr::SetTouchKeyIndex(int32_t key, int32_t /*set*/, int32_t port,
                                              int32_t pin) {
  if (!InRange(key, kTouchKeyCount)) return 0;
  // The pair is stored unchecked, so a negative port or pin makes the key unassigned again.
  m_TouchKeyIndexPort[key] = port;
  m_TouchKeyIndexPin[key] = pin;
  return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyIndex(int32_t key, int32_t /*set*/, int32_t* port,
                                              int32_t* pin) {
  if (!InRange(key, kTouchKeyCount)) return 0;
  // The outputs are written for an unassigned key too, and then carry its negative values; only a
  // key out of range leaves them untouched.
  if (port) *port = m_TouchKeyIndexPort[key];
  if (pin) *pin = m_TouchKeyIndexPin[key];
  // The answer uses the same test as GetTouchKeyCount, so the keys that answer 1 here are exactly
  // those counted there. Keep the two tests in step.
  return m_TouchKeyIndexPort[key] >= 0 && m_TouchKeyIndexPin[key] >= 0 ? 1 : 0;
}

int C_SynthLibConfigInfoMgr::SetTouchKeyMode(int32_t mode, int32_t port, int32_t pin) {
  if (!InRange(mode, kTouchKeyModeCount)) return 0;
  m_TouchKeyModePort[mode] = port;
  m_TouchKeyModePin[mode] = pin;
  return 1;
}

int C_SynthLibConfigInfoMgr::GetTouchKeyMode(int32_t mode, int32_t* port, int32_t* pin) {
  if (!InRange(mode, kTouchKeyModeCount)) return 0;
  if (port) *port = m_TouchKeyModePort[mode];
  if (pin) *pin = m_TouchKeyModePin[mode];
  // Unlike GetTouchKeyIndex, this answers 1 for an unassigned mode as well, so the caller has to
  // look at the port and pin for negative values.
  return 1;
}

// ---- Stop mode -------------------------------------------------------------

StopModeEntry* C_SynthLibConfigInfoMgr::FindStopModeEntry(int32_t path, int32_t entry) {
  // The entry is checked against the current count, so index 3 is refused while there are 3
  // entries. Checking the path first keeps the array access below inside its bounds.
  if (!InRange(path, kStopModePathCount) || !InRange(entry, GetStopModeEntryCount())) {
    return nullptr;
  }
  return &m_StopModeEntries[path][static_cast<size_t>(entry)];
}

int32_t C_SynthLibConfigInfoMgr::GetStopModeEntryCount() {
  // The first path's list speaks for both. This holds only as long as the lists are resized
  // together, as SetStopModeEntryCount does.
  return static_cast<int32_t>(m_StopModeEntries[0].size());
}

int C_SynthLibConfigInfoMgr::SetStopModeEntryCount(int32_t count) {
  // Checking before the cast is essential: a negative count converted to size_t would ask for an
  // enormous list.
  if (!IsListCount(count)) return 0;
  for (std::vector<StopModeEntry>& entries : m_StopModeEntries) {
    // Resizing keeps the entries that fit: going from 4 to 2 drops the last two of each path, and
    // going back to 4 adds fresh ones, not the dropped ones. Entry pointers obtained earlier must
    // not be used afterwards.
    entries.resize(static_cast<size_t>(count));
  }
  return 1;
}

int C_SynthLibConfigInfoMgr::GetStopModeBPPortPin(int32_t path, int32_t entry, int32_t* port,
                                                  int32_t* pin) {
  const StopModeEntry* found = FindStopModeEntry(path, entry);
  // On refusal the outputs keep what the caller put there, so callers that ignore the answer
  // should preset them.
  if (!found) return 0;
  if (port) *port = found->Port;
  if (pin) *pin = found->Pin;
  return 1;
}

int C_SynthLibConfigInfoMgr::SetStopModeBPPortPin(int32_t path, int32_t entry, int32_t port,
                                                  int32_t pin) {
  StopModeEntry* found = FindStopModeEntry(path, entry);
  if (!found) return 0;
  found->Port = port;
  found->Pin = pin;
  return 1;
}

// Mode, Type, Level and WkEn: the getter gives 0 and the setter stores
// nothing for a path or entry out of range (a null entry here).
namespace {

// The pointer to member lets four getters share one null check. It can select only int32_t fields
// of the entry.
int32_t ReadStopModeField(const StopModeEntry* entry, int32_t StopModeEntry::*field) {
  return entry ? entry->*field : 0;
}

int WriteStopModeField(StopModeEntry* entry, int32_t StopModeEntry::*field, int32_t value) {
  // The null check must come first, since FindStopModeEntry answers null for every index it
  // refuses.
  if (!entry) return 0;
  entry->*field = value;
  return 1;
}

}  // namespace

int32_t C_SynthLibConfigInfoMgr::GetStopModeBPMode(int32_t path, int32_t entry) {
  return ReadStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::Mode);
}

int C_SynthLibConfigInfoMgr::SetStopModeBPMode(int32_t path, int32_t entry, int32_t value) {
  return WriteStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::Mode, value);
}

int32_t C_SynthLibConfigInfoMgr::GetStopModeBPType(int32_t path, int32_t entry) {
  return ReadStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::Type);
}

int C_SynthLibConfigInfoMgr::SetStopModeBPType(int32_t path, int32_t entry, int32_t value) {
  return WriteStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::Type, value);
}

int32_t C_SynthLibConfigInfoMgr::GetStopModeBPLevel(int32_t path, int32_t entry) {
  return ReadStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::Level);
}

int C_SynthLibConfigInfoMgr::SetStopModeBPLevel(int32_t path, int32_t entry, int32_t value) {
  return WriteStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::Level, value);
}

int32_t C_SynthLibConfigInfoMgr::GetStopModeBPWkEn(int32_t path, int32_t entry) {
  return ReadStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::WkEn);
}

int C_SynthLibConfigInfoMgr::SetStopModeBPWkEn(int32_t path, int32_t entry, int32_t value) {
  return WriteStopModeField(FindStopModeEntry(path, entry), &StopModeEntry::WkEn, value);
}

int32_t C_SynthLibConfigInfoMgr::GetStopModePath(int32_t path) {
  // The path value is separate from the path's entries and can be read and set even when the entry
  // count is 0.
  return InRange(path, kStopModePathCount) ? m_StopModePath[path] : 0;
}

int C_SynthLibConfigInfoMgr::SetStopModePath(int32_t path, int32_t value) {
  if (!InRange(path, kStopModePathCount)) return 0;
  m_StopModePath[path] = value;
  return 1;
}

// ---- LED flash-frequency check ---------------------------------------------

int C_SynthLibConfigInfoMgr::SetLFFC_LightOnTh(int32_t value) {
  // 255 is the highest value taken; 256 is refused and the old threshold stays.
  if (value > 255) return 0;
  m_LFFC_LightOnTh = value;
  return 1;
}

int C_SynthLibConfigInfoMgr::SetLFFC_LightOffTh(int32_t value) {
  // 0 is the lowest value taken; -1 is refused and the old threshold stays.
  if (value < 0) return 0;
  m_LFFC_LightOffTh = value;
  return 1;
}

LFFCEvent* C_SynthLibConfigInfoMgr::FindLFFCEvent(int32_t event) {
  if (!InRange(event, GetLFFCEventCount())) return nullptr;
  // The pointer leads into the vector, so it is good only until the next SetLFFCEventCount, which
  // may move the events.
  return &m_LFFCEvents[static_cast<size_t>(event)];
}

int32_t C_SynthLibConfigInfoMgr::GetLFFCEventCount() {
  return static_cast<int32_t>(m_LFFCEvents.size());
}

int C_SynthLibConfigInfoMgr::SetLFFCEventCount(int32_t count) {
  if (!IsListCount(count)) return 0;
  // The first events survive a change of count as far as they fit; added ones start with the
  // defaults of LFFCEvent.
  m_LFFCEvents.resize(static_cast<size_t>(count));
  return 1;
}

int C_SynthLibConfigInfoMgr::GetLFFCEvent(int32_t event, int32_t* mainIndex, int32_t* subIndex,
                                          int32_t* count, const int32_t** breakpoints) {
  const LFFCEvent* found = FindLFFCEvent(event);
  if (!found) return 0;
  if (mainIndex) *mainIndex = found->MainIndex;
  if (subIndex) *subIndex = found->SubIndex;
  // The clamp keeps a caller that loops up to the count inside the fixed breakpoint array,
  // whatever the event holds.
  if (count) *count = std::clamp(found->BPCount, 0, kLFFCMaxBreakpoints);
  // This is the event's own array, not a copy. It shows later changes to the event and must not be
  // kept across a change of the event count.
  if (breakpoints) *breakpoints = found->Breakpoints;
  return 1;
}

int C_SynthLibConfigInfoMgr::SetLFFCEvent(int32_t event, int32_t mainIndex, int32_t subIndex,
                                          int32_t count, const int32_t* breakpoints) {
  LFFCEvent* found = FindLFFCEvent(event);
  if (!found) return 0;
  // A count outside the limits is adjusted, not refused: -2 is stored as 0, and one above the
  // maximum is stored as kLFFCMaxBreakpoints.
  const int32_t stored = std::clamp(count, 0, kLFFCMaxBreakpoints);
  // This is tested before the first field is written, so a refused call leaves the event whole. A
  // null array is accepted when the stored count is 0.
  if (stored > 0 && !breakpoints) return 0;
  found->MainIndex = mainIndex;
  found->SubIndex = subIndex;
  found->BPCount = stored;
  // Breakpoints past the count are zero, as in a new event, so that two
  // events set alike are alike.
  for (int32_t i = 0; i < kLFFCMaxBreakpoints; ++i) {
    // Because of the conditional, the caller's array is read only below the stored count and may
    // be shorter than the event's.
    found->Breakpoints[i] = i < stored ? breakpoints[i] : 0;
  }
  return 1;
}

// ---- Copy and compare of the stop-mode configuration -----------------------

int CopySynthLibConfig(I_SynthLibConfigInfoMgr* source, I_SynthLibConfigInfoMgr* target) {
  if (!source || !target) return 0;
  const int32_t count = source->GetStopModeEntryCount();
  // The target needs its new size before the loops, because its setters refuse entries beyond the
  // current count.
  target->SetStopModeEntryCount(count);
  for (int32_t path = 0; path < kStopModePathCount; ++path) {
    for (int32_t entry = 0; entry < count; ++entry) {
      // Both paths go entry by entry through the interface, so source and target can be any
      // implementation of it.
      int32_t port = 0, pin = 0;
      source->GetStopModeBPPortPin(path, entry, &port, &pin);
      target->SetStopModeBPPortPin(path, entry, port, pin);
      target->SetStopModeBPMode(path, entry, source->GetStopModeBPMode(path, entry));
      target->SetStopModeBPType(path, entry, source->GetStopModeBPType(path, entry));
      target->SetStopModeBPLevel(path, entry, source->GetStopModeBPLevel(path, entry));
      target->SetStopModeBPWkEn(path, entry, source->GetStopModeBPWkEn(path, entry));
    }
    // The path value is copied outside the entry loop, so it reaches the target even when there
    // are no entries.
    target->SetStopModePath(path, source->GetStopModePath(path));
  }
  return 1;
}

int CompareSynthLibConfig(I_SynthLibConfigInfoMgr* first, I_SynthLibConfigInfoMgr* second) {
  if (!first || !second) return 1;
  const int32_t count = first->GetStopModeEntryCount();
  // Equal counts are needed before the loops: with 2 against 3 entries, a walk over the first two
  // could otherwise report a match.
  if (count != second->GetStopModeEntryCount()) return 1;
  for (int32_t path = 0; path < kStopModePathCount; ++path) {
    for (int32_t entry = 0; entry < count; ++entry) {
      int32_t port1 = 0, pin1 = 0, port2 = 0, pin2 = 0;
      first->GetStopModeBPPortPin(path, entry, &port1, &pin1);
      second->GetStopModeBPPortPin(path, entry, &port2, &pin2);
      if (port1 != port2 || pin1 != pin2) return 1;
      if (first->GetStopModeBPMode(path, entry) != second->GetStopModeBPMode(path, entry) ||
          first->GetStopModeBPType(path, entry) != second->GetStopModeBPType(path, entry) ||
          first->GetStopModeBPLevel(path, entry) != second->GetStopModeBPLevel(path, entry) ||
          first->GetStopModeBPWkEn(path, entry) != second->GetStopModeBPWkEn(path, entry)) {
        return 1;
      }
    }
    if (first->GetStopModePath(path) != second->GetStopModePath(path)) return 1;
  }
  // Only the stop-mode part has been compared; two configurations that differ in, say, LCD size
  // still give 0.
  return 0;
}

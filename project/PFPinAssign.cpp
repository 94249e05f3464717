// The automatic I/O pin assignment of C_PFPinMapping: one pass places the
// pins a CueWeave project asks for (ADC, mode, direct-trigger, key-matrix,
// output and volume-meter pins) on the chip's pin groups, after the pins
// the firmware keeps; the queries find the n-th pin of a kind again; and
// StoreAssignment writes the result into the project's user-defined lists.
//
// Pin numbers from the chip data are checked against the chip's pin count
// wherever a group is walked, and a block size of 0 counts as 1, so that
// no chip description can make the pass index outside its arrays.
#include "interfaces/hub/ExtStorageSettings.h"
#include "project/ModuleStatInfoMgr.h"
#include "project/PFPinMapping.h"

#include <algorithm>
#include <initializer_list>
#include <strings.h>

namespace {

// Roles that may stand side by side in one block. PortAccepts passes a block when each of its pins
// is free or holds a role from the mask. A reserved pin therefore closes its block to inputs but,
// being listed in kOutputMask, not to outputs. kPinShared is named in neither mask.
constexpr uint32_t kInputMask = kPinKeyInput | kPinMode | kPinDirectTrigger | kPinAdc;  // 45
constexpr uint32_t kOutputMask =
    kPinKeyOutput | kPinOutput | kPinVolumeMeter | kPinReserved;                       // 210
// The input roles without kPinMode: what may stand on the other pins of a block whose first pin
// becomes a mode pin.
constexpr uint32_t kModeBlockMask = kPinKeyInput | kPinDirectTrigger | kPinAdc;         // 41

// The placing steps compare what is left with exactly 0, so a count of -1 let through would make
// PlaceAdc report a failure although no pin was asked for.
int32_t Clamp(int32_t count) { return count < 0 ? 0 : count; }

}  // namespace

// A pin outside the chip gives false. The fallbacks can therefore ask about pin p + 1 or p - 1 at
// the ends of the chip, and FindPin can index m_states after a true answer.
bool C_PFPinMapping::StateIn(int32_t pin, uint32_t mask) const {
  if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) return false;
  return (m_states[static_cast<size_t>(pin)] & mask) != 0;
}

// ---- Reserving firmware pins ---------------------------------------------------------

void C_PFPinMapping::ReservePin(int32_t pin, const char* label) {
  // A pin number outside the chip is dropped together with its label. Otherwise the old state is
  // overwritten, a shared mark included.
  if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) return;
  m_states[static_cast<size_t>(pin)] = kPinReserved;
  m_reservedNames.Add(label);
}

void C_PFPinMapping::ReserveGroup(const S_PinGroupFacts& group) {
  C_CUString label;
  for (int32_t k = 0; k < group.Count(); ++k) {
    label.Format("%s.%d", group.port.c_str(), group.BitAt(k));
    ReservePin(group.PinAt(k), label.c_str());
  }
}

void C_PFPinMapping::MarkSharedPins() {
  for (const S_PinGroupFacts& group : m_sharedGroups) {
    for (int32_t k = 0; k < group.Count(); ++k) {
      int32_t pin = group.PinAt(k);
      if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) continue;
      m_states[static_cast<size_t>(pin)] = kPinShared;
      // The state is lost once a later step reserves or assigns the pin; this second mark stays
      // set for the rest of the pass.
      m_sharedMarks[static_cast<size_t>(pin)] = 1;
    }
  }
}

void C_PFPinMapping::ReserveR390P() {
  m_reservedNames.RemoveAll();
  // On this chip the firmware keeps the shared groups outright. ReserveFirmwarePins does not call
  // MarkSharedPins for the family, so no pin carries the shared state and the shared fallbacks
  // find nothing to take.
  if (strcasecmp(m_chipName.c_str(), "R390P116") == 0) {
    for (const S_PinGroupFacts& group : m_sharedGroups) ReserveGroup(group);
  }
  int32_t options = m_cueWeave ? m_cueWeave->GetOptionalFunctionFlag() : 0;
  if (options & 0x200) {
    static const char* const kLabels[] = {"BP1.0", "BP1.1", "BP1.2", "BP1.3"};
    // Pin 8 + i belongs to label i, so pin 10 is BP1.2. The labels are spelled out because these
    // pins are not taken from a group.
    for (int32_t i = 0; i < 4; ++i) ReservePin(8 + i, kLabels[i]);
    ReservePin(22, "BP2.6");
    ReservePin(23, "BP2.7");
  }
  bool sim = m_synth && m_synth->GetEnableSIM() != 0;
  int32_t simType = m_synth ? m_synth->GetSIMType() : 0;
  uint16_t chipSelect = m_synth ? m_synth->GetExtMemoryChipSelectPinNum() : 0;
  // Condition i decides about synth group i. The first three exclude each other, the fourth is
  // independent. SIM on with type 0 and chip-select pin 5 makes only the second of those three
  // true.
  bool conditions[4] = {sim && simType == 0 && chipSelect == 0, sim && simType == 0 && chipSelect != 0,
                        sim && simType != 0, m_synth && m_synth->GetEnableStdSPI() != 0};
  if (!(conditions[0] || conditions[1] || conditions[2] || conditions[3])) return;
  for (size_t i = 0; i < m_synthGroups.size(); ++i) {
    // Groups from index 4 on have no condition of their own: they are reserved as soon as any of
    // the four holds, which the return above has made sure of.
    if (i >= 4 || conditions[i]) ReserveGroup(m_synthGroups[i]);
  }
}

void C_PFPinMapping::ReserveSynthGroups() {
  if (!m_synth || m_synth->GetEnableSIM() == 0) return;
  bool listed = IsListedFamily();
  int32_t simType = m_synth->GetSIMType();
  uint16_t chipSelect = m_synth->GetExtMemoryChipSelectPinNum();
  for (size_t i = 0; i < m_synthGroups.size(); ++i) {
    // In the listed families group 1 needs type 0 with a chip-select pin and group 2 a type other
    // than 0, so the two are never reserved together, and type 0 with chip select 0 reserves
    // neither. Other chips reserve every group once SIM is on.
    if (listed && i == 1 && !(simType == 0 && chipSelect != 0)) continue;
    if (listed && i == 2 && simType == 0) continue;
    ReserveGroup(m_synthGroups[i]);
  }
}

// The external-storage pins of the R840 and K840 chips: one extra pin named
// by the host's settings (input-group index and bit), then the storage
// groups when the project uses external storage.
void C_PFPinMapping::ReserveStoragePins() {
  if (m_storageGroups.empty()) return;
  I_ExtStorageSettings* settings = nullptr;
  void* face = nullptr;
  // Two queries lead to the settings: the hub gives the storage manager, and that gives the
  // settings object. If either fails, settings stays null and the defaults below hold: the groups
  // may be reserved, and there is no extra pin.
  if (m_hub && m_hub->QueryInterface(kHubExtStorage, &face) && face) {
    void* object = nullptr;
    if (static_cast<I_ExtStorageInfoMgr*>(face)->QueryInterface(kExtStorageSettingsId, &object)) {
      settings = static_cast<I_ExtStorageSettings*>(object);
    }
  }
  int32_t reserveGroups = 1, extraPin = 0;
  if (settings) {
    settings->GetSetting(kExtStorageReserveGroups, &reserveGroups);
    settings->GetSetting(kExtStorageExtraPin, &extraPin);
  }
  if (settings && extraPin != 0) {
    int32_t code = 0;
    settings->GetSetting(kExtStorageExtraPinCode, &code);
    // The upper 16 bits are the input-group index, the lower 16 the bit. Shifting as unsigned
    // keeps a negative code from filling the index with sign bits.
    uint32_t portIndex = static_cast<uint32_t>(code) >> 16;
    int32_t bit = static_cast<int32_t>(static_cast<uint32_t>(code) & 0xFFFF);
    // An index past the input groups is replaced by group 1, bit 3, and the host's setting is
    // updated to match: 65539 is 1 * 65536 + 3. With fewer than two groups the next test still
    // fails and no extra pin is reserved.
    if (portIndex >= m_inputGroups.size()) {
      portIndex = 1;
      bit = 3;
      settings->SetSetting(kExtStorageExtraPinCode, 65539);
    }
    if (portIndex < m_inputGroups.size()) {
      const S_PinGroupFacts& group = m_inputGroups[portIndex];
      // The pin is counted in ports of the group's width. A bit outside the
      // group (the setting comes from the host, up to 65,535) or a
      // downward group would name a pin of some other port, or none.
      int32_t width = group.lastBit - group.firstBit + 1;
      // With bits 0 to 7, index 1 and bit 3 give pin 8 * 1 + 3 = 11. The product is formed in 64
      // bits so that it reaches the range test without overflowing.
      int64_t pin = int64_t{width} * portIndex + bit;
      if (width > 0 && bit >= group.firstBit && bit <= group.lastBit && pin >= 0 &&
          pin < static_cast<int64_t>(m_states.size())) {
        C_CUString label;
        label.Format("%s.%d", group.port.c_str(), bit);
        ReservePin(static_cast<int32_t>(pin), label.c_str());
      }
    }
  }
  // The storage flag: set by the build engine when the project's resources
  // go to external storage.
  if (m_cueWeave && m_cueWeave->GetExtraValue3() != 0 && reserveGroups == 1) {
    for (const S_PinGroupFacts& group : m_storageGroups) ReserveGroup(group);
  }
}

void C_PFPinMapping::ReserveFirmwarePins() {
  if (IsR390P()) {
    ReserveR390P();
    return;
  }
  // Shared marks must come before the reservations, which overwrite them: a pin in both a shared
  // and a synth group ends up reserved. The other way round the mark would hand a firmware pin to
  // the fallbacks. A strict pass sets no marks, so those pins start out free like the rest.
  if (!m_strict) MarkSharedPins();
  ReserveSynthGroups();
  if (IsR840Family()) ReserveStoragePins();
}

// ---- Ports and blocks ---------------------------------------------------------------------

int32_t C_PFPinMapping::InputBlockSize(const S_PinGroupFacts& group) const {
  int32_t f = group.firstPin, l = group.lastPin;
  // This test has to stay ahead of the K720 prefix test, which a K720L name would pass as well.
  // Groups within pins 24 to 31 have blocks of 2, the others blocks of 4.
  if (IsK640OrK720L()) return (f >= 24 && l <= 31) ? 2 : 4;
  if (NameStartsWith("K720")) {
    if (f >= 24 && l <= 31) return 2;
    if (f >= 16 && l <= 23) return 4;
    return 1;
  }
  if (NameStartsWith("K630")) return 1;
  uint32_t block = m_pinInfo ? m_pinInfo->GetInputBlockSize() : 1;
  // Callers compute pin % block, so a 0 from the chip data must not get through.
  return static_cast<int32_t>(std::clamp<uint32_t>(block, 1, kMaxChipPins));
}

// Looks at the whole block around the pin: pin 13 with block size 4 checks pins 12 to 15. A mask
// of 0 accepts only a block that is entirely free.
bool C_PFPinMapping::PortAccepts(int32_t pin, int32_t block, uint32_t mask) const {
  int32_t start = pin - pin % block;
  for (int32_t q = start; q < start + block && static_cast<size_t>(q) < m_states.size(); ++q) {
    uint32_t state = m_states[static_cast<size_t>(q)];
    if (state != 0 && (state & ~mask) != 0) return false;
  }
  return true;
}

// Starts at pin + 1 because the caller has already found the pin itself free and at the start of
// its block. For pin 8 and block size 4 it checks pins 9 to 11.
bool C_PFPinMapping::ModeBlockFree(int32_t pin, int32_t block) const {
  for (int32_t q = pin + 1; q < pin + block && static_cast<size_t>(q) < m_states.size(); ++q) {
    uint32_t state = m_states[static_cast<size_t>(q)];
    if (state != 0 && (state & ~kModeBlockMask) != 0) return false;
  }
  return true;
}

bool C_PFPinMapping::IsSharedPort(const C_CUString& port) const {
  for (const S_PinGroupFacts& group : m_sharedGroups) {
    if (strcasecmp(group.port.c_str(), port.c_str()) == 0) return true;
  }
  return false;
}

// Gives the lowest shared pin, or the given pin when none is left, so the result can be used as an
// index either way.
int32_t C_PFPinMapping::RelocateToShared(int32_t pin) const {
  for (size_t q = 0; q < m_states.size(); ++q) {
    if (m_states[q] == kPinShared) return static_cast<int32_t>(q);
  }
  return pin;
}

// ---- Placing pins ----------------------------------------------------------------------------

bool C_PFPinMapping::PlaceAdc(int32_t& need) {
  for (const S_PinGroupFacts& group : m_adcGroups) {
    for (int32_t k = 0; k < group.Count() && need > 0; ++k) {
      int32_t pin = group.PinAt(k);
      if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) continue;
      uint32_t& state = m_states[static_cast<size_t>(pin)];
      // ADC pins take shared pins at once, without waiting for a fallback, and no block rule
      // applies to them. Since they are placed first, later kinds have to fit around them.
      if (state != kPinFree && state != kPinShared) continue;
      state = kPinAdc;
      --need;
    }
  }
  return need == 0;
}

// The general rule (and the mode-pin rule) over a list of groups.
void C_PFPinMapping::PlaceInGroups(const C_PinGroups& groups, uint32_t kind, int32_t& need,
                                   bool preferredOnly) {
  uint32_t mask = kind == kPinKeyOutput ? kOutputMask : kInputMask;
  // Only triggers and key inputs may move to a shared pin, and never in a strict pass, where no
  // pin is marked shared.
  bool mayRelocate = !m_strict && (kind == kPinDirectTrigger || kind == kPinKeyInput);
  for (const S_PinGroupFacts& group : groups) {
    if (need <= 0) return;
    if (preferredOnly && !group.preferred) continue;
    int32_t block = InputBlockSize(group);
    bool sharedPort = mayRelocate && IsSharedPort(group.port);
    for (int32_t k = 0; k < group.Count() && need > 0; ++k) {
      int32_t pin = group.PinAt(k);
      if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) continue;
      if (m_states[static_cast<size_t>(pin)] != kPinFree) continue;
      if (kind == kPinMode) {
        // Only the first pin of a block can become a mode pin, so a block gets at most one here.
        if (pin % block != 0 || !ModeBlockFree(pin, block)) continue;
      } else if (!PortAccepts(pin, block, mask)) {
        continue;
      }
      int32_t target = pin;
      // The last pin needed would open a block that is still entirely free. In a port with shared
      // pins the lowest shared pin is used instead, so the block stays whole for later kinds: with
      // block size 4, pins 8 to 11 free and one key input left, pin 8 remains free.
      if (sharedPort && need == 1 && pin % block == 0 && PortAccepts(pin, block, 0)) {
        target = RelocateToShared(pin);
      }
      m_states[static_cast<size_t>(target)] = kind;
      --need;
    }
  }
}

// The last resort: pins marked shared, in order of pin number. Chips that
// pass the K640-or-K720L test take a shared pin only where its group of
// four pins can take it (the neighbour rules below).
bool C_PFPinMapping::SharedFallback(uint32_t kind, int32_t& need, int32_t walks,
                                    int32_t* volumeNeed) {
  bool k640 = IsK640OrK720L();
  auto left = [&] { return need + (volumeNeed ? *volumeNeed : 0); };
  // The states the other pin of the upper pair may have. For mode pins the set leaves out kPinMode
  // itself: once pin 10 has become a mode pin, pin 11 is refused, so the pair never gets two of
  // them here.
  uint32_t neighbours = kind == kPinMode          ? (kPinKeyInput | kPinDirectTrigger | kPinShared)
                        : kind == kPinDirectTrigger ? (kPinKeyInput | kPinMode | kPinDirectTrigger |
                                                       kPinShared)
                                                    : (kPinKeyOutput | kPinOutput | kPinShared);
  // Further walks matter only under the neighbour rules, where a refused pin may be asked again;
  // without them the first walk takes every shared pin it needs. A count of 0, as when no group is
  // preferred, skips the fallback.
  for (int32_t walk = 0; walk < walks && left() > 0; ++walk) {
    for (size_t q = 0; q < m_states.size() && left() > 0; ++q) {
      if (m_states[q] != kPinShared) continue;
      int32_t p = static_cast<int32_t>(q);
      if (k640) {
        // On these chips more than four triggers or outputs left over are not spread over shared
        // pins at all. The test comes before any pin is taken, so a false result changes nothing.
        // Mode pins have no such limit, and volume meters are not counted.
        if (kind == kPinDirectTrigger && need > 4) return false;
        if (kind == kPinOutput && need > 4) return false;
        int32_t m = p % 4;
        // The first two pins of a group of four are taken freely; the third looks at the fourth
        // and the fourth at the third. In the group 8 to 11, pin 10 needs a fitting state on pin
        // 11.
        bool take = m <= 1 || (m == 2 && StateIn(p + 1, neighbours)) ||
                    (m == 3 && StateIn(p - 1, neighbours));
        if (!take) continue;
      }
      if (kind == kPinOutput) {
        // Outputs come before volume meters: with 1 output and 2 meters left, the first shared pin
        // becomes the output and the next two the meters. volumeNeed is read only once need is 0,
        // and then the loop condition has shown that it is not null.
        m_states[q] = need > 0 ? kPinOutput : kPinVolumeMeter;
        --(need > 0 ? need : *volumeNeed);
      } else {
        m_states[q] = kind;
        --need;
      }
    }
  }
  return true;
}

bool C_PFPinMapping::KeyFallbackK640(uint32_t kind, int32_t& need) {
  // As in SharedFallback, more than four pins are refused before any is taken. True means only
  // that the search ran, so callers test need as well.
  if (need > 4) return false;
  int32_t count = static_cast<int32_t>(m_states.size());
  if (need < 2) {
    uint32_t below = kind == kPinKeyInput ? (kPinKeyInput | kPinMode | kPinDirectTrigger)
                                          : (kPinKeyOutput | kPinOutput | kPinShared);
    for (int32_t p = 0; p < count && need > 0; ++p) {
      if (m_states[static_cast<size_t>(p)] != kPinShared) continue;
      // A single pin goes to the lowest shared pin that fits. Only the fourth pin of a group asks
      // for a neighbour, the one below it.
      if (p % 4 <= 2 || StateIn(p - 1, below)) {
        m_states[static_cast<size_t>(p)] = kind;
        --need;
      }
    }
    return true;
  }
  uint32_t set = kind == kPinKeyInput ? (kPinKeyInput | kPinMode | kPinDirectTrigger | kPinShared)
                                      : (kPinKeyOutput | kPinOutput | kPinShared);
  // Two to four pins are taken from the top down, which keeps upper pairs together. With pins 8 to
  // 11 shared and 2 needed, pin 11 goes first because pin 10 is still shared, then pin 10 because
  // pin 11 now holds the same kind.
  for (int32_t p = count - 1; p >= 0 && need > 0; --p) {
    if (m_states[static_cast<size_t>(p)] != kPinShared) continue;
    int32_t m = p % 4;
    if (m <= 1 || (m == 2 && StateIn(p + 1, set)) || (m == 3 && StateIn(p - 1, set))) {
      m_states[static_cast<size_t>(p)] = kind;
      --need;
    }
  }
  return true;
}

bool C_PFPinMapping::PlaceModePins(int32_t& need) {
  if (need <= 0) return true;
  int32_t preferred = static_cast<int32_t>(
      std::count_if(m_inputGroups.begin(), m_inputGroups.end(), [](auto& g) { return g.preferred; }));
  // The search widens step by step: free pins in preferred groups, shared pins, free pins in all
  // groups, shared pins again. The result of SharedFallback can be ignored because it never
  // returns false for mode pins.
  PlaceInGroups(m_inputGroups, kPinMode, need, true);
  if (need > 0 && !m_strict) SharedFallback(kPinMode, need, preferred);
  if (need > 0) {
    PlaceInGroups(m_inputGroups, kPinMode, need, false);
    if (need > 0 && !m_strict) {
      SharedFallback(kPinMode, need, static_cast<int32_t>(m_inputGroups.size()));
    }
  }
  return need == 0;
}

bool C_PFPinMapping::PlaceDirectTriggers(int32_t& need) {
  if (need <= 0) return true;
  int32_t preferred = static_cast<int32_t>(
      std::count_if(m_inputGroups.begin(), m_inputGroups.end(), [](auto& g) { return g.preferred; }));
  PlaceInGroups(m_inputGroups, kPinDirectTrigger, need, true);
  // A false here ends the placement at once, before the groups that are not preferred have been
  // tried.
  if (need > 0 && !m_strict && !SharedFallback(kPinDirectTrigger, need, preferred)) return false;
  if (need > 0) {
    PlaceInGroups(m_inputGroups, kPinDirectTrigger, need, false);
    if (need > 0 && !m_strict &&
        !SharedFallback(kPinDirectTrigger, need, static_cast<int32_t>(m_inputGroups.size()))) {
      return false;
    }
  }
  return need == 0;
}

bool C_PFPinMapping::PlaceKeyInputs(int32_t& need) {
  if (need <= 0) return true;
  if (IsR840Family()) {
    // The result is not needed: whatever could not be placed is still in need, and the fallback
    // below goes on from there.
    PlaceKeyInputsBestFit(need);
  } else {
    PlaceInGroups(m_keyInputGroups, kPinKeyInput, need, false);
  }
  if (need > 0 && !m_strict) {
    if (IsK640OrK720L()) return KeyFallbackK640(kPinKeyInput, need) && need == 0;
    SharedFallback(kPinKeyInput, need, 1);
  }
  return need == 0;
}

bool C_PFPinMapping::PlaceKeyOutputs(int32_t& need) {
  if (need <= 0) return true;
  if (IsR840Family()) {
    PlaceKeyOutputsSweeps(need);
  } else {
    PlaceInGroups(m_keyOutputGroups, kPinKeyOutput, need, false);
  }
  if (need > 0 && !m_strict) {
    if (IsK640OrK720L()) return KeyFallbackK640(kPinKeyOutput, need) && need == 0;
    SharedFallback(kPinKeyOutput, need, 1);
  }
  return need == 0;
}

// R840 and K840: the key-matrix inputs go to the combination of key-input
// groups that leaves the fewest free pins over.
bool C_PFPinMapping::PlaceKeyInputsBestFit(int32_t& need) {
  const C_PinGroups& groups = m_keyInputGroups;
  std::vector<int32_t> freePins(groups.size(), 0);
  for (size_t g = 0; g < groups.size(); ++g) {
    int32_t count = 0;
    bool holdsOutput = false;
    for (int32_t k = 0; k < groups[g].Count(); ++k) {
      int32_t pin = groups[g].PinAt(k);
      if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) continue;
      uint32_t state = m_states[static_cast<size_t>(pin)];
      if (state == kPinFree) ++count;
      if (state == kPinKeyOutput) holdsOutput = true;
    }
    // A group that holds a key output counts as having no free pins, so the walk below does not
    // add it to a combination.
    freePins[g] = holdsOutput ? 0 : count;
  }
  int32_t best = 4096;
  std::vector<size_t> bestCombination;
  size_t groupCount = groups.size();
  // Every group starts combinations, one without free pins too (the
  // combination's pins then all come from the groups added after it): ties
  // in the excess keep the first combination of this walk.
  for (size_t s = 0; s < groupCount && best != 0; ++s) {
    // For each first group s, later groups are added in order until the need is covered, then the
    // walk restarts behind the second member. With 3, 4 and 2 free pins and 5 needed, groups 0 and
    // 1 leave 2 over; the restart finds groups 0 and 2, which leave none, and that ends the
    // search. Not every subset is tried.
    size_t next = s + 1;
    for (;;) {
      std::vector<size_t> combination{s};
      int32_t sum = freePins[s];
      for (size_t j = next; sum < need && j < groupCount; ++j) {
        if (freePins[j] == 0) continue;
        combination.push_back(j);
        sum += freePins[j];
      }
      // Starting still further on could only reach fewer pins, so this first group is finished.
      if (sum < need) break;
      if (sum - need < best) {
        best = sum - need;
        bestCombination = combination;
      }
      // The first group is enough by itself; there is no second member to move past.
      if (combination.size() == 1) break;
      next = combination[1] + 1;
    }
  }
  for (size_t g : bestCombination) {
    for (int32_t k = 0; k < groups[g].Count() && need > 0; ++k) {
      int32_t pin = groups[g].PinAt(k);
      if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) continue;
      // Groups are filled in the order of the combination, so any excess stays free in the last
      // one.
      if (m_states[static_cast<size_t>(pin)] != kPinFree) continue;
      m_states[static_cast<size_t>(pin)] = kPinKeyInput;
      --need;
    }
  }
  return need == 0;
}

// R840 and K840: the key-matrix outputs go, sweep by sweep, to the group
// that leaves the fewest candidate pins unused.
bool C_PFPinMapping::PlaceKeyOutputsSweeps(int32_t& need) {
  uint32_t chipBlock = m_pinInfo ? m_pinInfo->GetInputBlockSize() : 1;
  int32_t block = static_cast<int32_t>(std::clamp<uint32_t>(chipBlock, 1, kMaxChipPins));
  bool found = true;
  while (need > 0 && found) {
    found = false;
    // The starting value 4 is also a limit: a group that would leave more than four candidates
    // over cannot win. When no group wins, the sweeps end and the rest stays in need for the
    // caller's fallback.
    int32_t bestLeftover = 4, winnerRemaining = need;
    std::vector<int32_t> winnerPins;
    for (const S_PinGroupFacts& group : m_keyOutputGroups) {
      std::vector<int32_t> candidates;
      bool holdsInput = false;
      for (int32_t k = 0; k < group.Count(); ++k) {
        int32_t pin = group.PinAt(k);
        if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) continue;
        uint32_t state = m_states[static_cast<size_t>(pin)];
        if (state == kPinKeyInput) holdsInput = true;
        if (state == kPinFree && PortAccepts(pin, block, kOutputMask)) candidates.push_back(pin);
      }
      // Key inputs are placed before this runs, and a group that received one is left out as a
      // whole, even if it has free pins.
      if (holdsInput || candidates.empty()) continue;
      int32_t count = static_cast<int32_t>(candidates.size());
      int32_t taken = std::min(count, need);
      int32_t leftover = count - taken, remaining = need - taken;
      bool wins = false;
      // Against a best value of 4 any smaller leftover wins; later a smaller one must also finish
      // the need. For groups of 4 and 3 candidates and 6 pins needed, the first sweep takes the 4
      // (nothing left over, 2 to go). The second takes 2 of the 3.
      if (leftover < bestLeftover) {
        wins = bestLeftover == 4 || remaining == 0;
      } else if (leftover == bestLeftover) {
        wins = remaining < winnerRemaining;
      }
      if (wins) {
        found = true;
        bestLeftover = leftover;
        winnerRemaining = remaining;
        winnerPins = candidates;
      }
    }
    for (int32_t pin : winnerPins) {
      if (need <= 0) break;
      m_states[static_cast<size_t>(pin)] = kPinKeyOutput;
      --need;
    }
  }
  return need == 0;
}

bool C_PFPinMapping::PlaceOutputs(int32_t& outputs, int32_t& volumeMeters) {
  if (outputs <= 0 && volumeMeters <= 0) return true;
  uint32_t chipBlock = m_pinInfo ? m_pinInfo->GetOutputBlockSize() : 1;
  int32_t block = static_cast<int32_t>(std::clamp<uint32_t>(chipBlock, 1, kMaxChipPins));
  for (const S_PinGroupFacts& group : m_outputGroups) {
    for (int32_t k = 0; k < group.Count() && outputs + volumeMeters > 0; ++k) {
      int32_t pin = group.PinAt(k);
      if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) continue;
      if (m_states[static_cast<size_t>(pin)] != kPinFree || !PortAccepts(pin, block, kOutputMask)) {
        continue;
      }
      // Both kinds share one walk, with outputs first, so the volume meters follow the outputs in
      // group order. AutoOutputPin depends on the two states being kept apart.
      if (outputs > 0) {
        m_states[static_cast<size_t>(pin)] = kPinOutput;
        --outputs;
      } else {
        m_states[static_cast<size_t>(pin)] = kPinVolumeMeter;
        --volumeMeters;
      }
    }
  }
  if (outputs + volumeMeters > 0 && !m_strict &&
      !SharedFallback(kPinOutput, outputs, 1, &volumeMeters)) {
    return false;
  }
  return outputs == 0 && volumeMeters == 0;
}

// Runs one complete pass from cleared states. The result is 1, or 0 with the kind that did not fit
// in m_failedKind; that stays 0 when no chip data is loaded. After a failure the pins placed so
// far keep their states.
int C_PFPinMapping::AssignPins(int strict, int triggersLast) {
  m_failedKind = 0;
  if (!m_loaded) return 0;
  m_strict = strict;
  std::fill(m_states.begin(), m_states.end(), 0);
  std::fill(m_sharedMarks.begin(), m_sharedMarks.end(), 0);
  m_reservedNames.RemoveAll();
  // Must run before any placing, because reserving overwrites a pin's state without looking at it.
  ReserveFirmwarePins();

  I_CueWeaveInfoMgr2* cw = m_cueWeave;
  int32_t adc = cw ? Clamp(cw->GetADCPinNum()) : 0;
  int32_t mode = cw ? Clamp(cw->GetModePinNum()) : 0;
  int32_t triggers = cw ? Clamp(cw->GetDirectTriggerNum()) : 0;
  int32_t keyInputs = cw ? Clamp(cw->GetKeyMatrixInputPinNum()) : 0;
  int32_t keyOutputs = cw ? Clamp(cw->GetKeyMatrixOutputPinNum()) : 0;
  int32_t outputs = cw ? Clamp(cw->GetOutputPinNum()) : 0;
  int32_t volumeMeters = cw ? Clamp(cw->GetVolumeMeterPinNum()) : 0;

  auto fail = [this](uint32_t kind) {
    m_failedKind = kind;
    return 0;
  };
  if (!PlaceAdc(adc)) return fail(kPinAdc);
  if (!PlaceModePins(mode)) return fail(kPinMode);
  // With triggersLast the key matrix chooses its pins first and the triggers take what remains;
  // otherwise the triggers go first. The volume-meter and output pins come last in both cases.
  if (!triggersLast && !PlaceDirectTriggers(triggers)) return fail(kPinDirectTrigger);
  if (!PlaceKeyInputs(keyInputs)) return fail(kPinKeyInput);
  if (!PlaceKeyOutputs(keyOutputs)) return fail(kPinKeyOutput);
  if (triggersLast && !PlaceDirectTriggers(triggers)) return fail(kPinDirectTrigger);
  // PlaceOutputs counts both arguments down, so an output still missing is what tells the two
  // failures apart.
  if (!PlaceOutputs(outputs, volumeMeters)) return fail(outputs > 0 ? kPinOutput : kPinVolumeMeter);
  return 1;
}

// ---- Queries --------------------------------------------------------------------------------

int C_PFPinMapping::FindPin(const C_PinGroups& groups, int32_t n, uint32_t mask, C_CUString* port,
                            int32_t* bit, uint32_t* state, int32_t* pinNumber) const {
  // The results are reset before anything can fail, so a caller that ignores a 0 still has an
  // empty port, bit 0 and pin -1.
  if (port) port->Empty();
  if (bit) *bit = 0;
  if (state) *state = 0;
  if (pinNumber) *pinNumber = -1;
  if (n < 0) return 0;
  int32_t seen = 0;
  for (const S_PinGroupFacts& group : groups) {
    for (int32_t k = 0; k < group.Count(); ++k) {
      int32_t pin = group.PinAt(k);
      if (!StateIn(pin, mask)) continue;
      // n counts from 0 over all groups, in group order: with two matching pins in the first
      // group, n = 2 is the first match in the second.
      if (seen++ != n) continue;
      if (port) *port = group.port;
      if (bit) *bit = group.BitAt(k);
      if (state) *state = m_states[static_cast<size_t>(pin)];
      if (pinNumber) *pinNumber = pin;
      return 1;
    }
  }
  return 0;
}

// R840 and K840 with more than four pins of a kind: the n-th pin counts
// port by port, the ports with the most pins of the kind first.
int C_PFPinMapping::FindKeyPinByPort(const C_PinGroups& groups, uint32_t kind, int32_t n,
                                     C_CUString* port, int32_t* bit) const {
  struct S_Entry {
    C_CUString port;
    int32_t count;
  };
  std::vector<S_Entry> entries;
  for (const S_PinGroupFacts& group : groups) {
    int32_t count = 0;
    for (int32_t k = 0; k < group.Count(); ++k) count += StateIn(group.PinAt(k), kind) ? 1 : 0;
    if (count > 0) entries.push_back({group.port, count});
  }
  // The sort is stable, so ports with equal counts keep their group order and the numbering stays
  // the same from call to call.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const S_Entry& a, const S_Entry& b) { return a.count > b.count; });
  std::vector<C_CUString> ordered;
  int32_t total = 0;
  for (const S_Entry& entry : entries) {
    if (std::find(ordered.begin(), ordered.end(), entry.port) != ordered.end()) continue;
    ordered.push_back(entry.port);
    // Ports that end before pin n are skipped. With counts 2 and 4 the port with 4 comes first; n
    // = 5 passes it (4 <= 5) and becomes pin 5 - 4 = 1 of the port with 2.
    if (total + entry.count <= n) {
      total += entry.count;
      continue;
    }
    for (const S_PinGroupFacts& group : groups) {
      if (group.port == entry.port) return FindPin(C_PinGroups{group}, n - total, kind, port, bit);
    }
  }
  // No port reaches pin n. The search over no groups resets the results and returns 0.
  return FindPin(C_PinGroups{}, 0, kind, port, bit);
}

int C_PFPinMapping::FindKeyPin(uint32_t kind, int32_t n, C_CUString* port, int32_t* bit) const {
  const C_PinGroups& groups = kind == kPinKeyInput ? m_keyInputGroups : m_keyOutputGroups;
  int32_t count = 0;
  if (m_cueWeave) {
    count = kind == kPinKeyInput ? m_cueWeave->GetKeyMatrixInputPinNum()
                                 : m_cueWeave->GetKeyMatrixOutputPinNum();
  }
  // The choice rests on the count the project asks for, not on the pins placed, so every n of one
  // assignment is numbered the same way.
  if (IsR840Family() && count > 4) return FindKeyPinByPort(groups, kind, n, port, bit);
  return FindPin(groups, n, kind, port, bit);
}

int C_PFPinMapping::AutoKeyPins(int32_t n, int32_t* keyOrder, C_CUString* inputPort,
                                C_CUString* outputPort, int32_t* inputBit,
                                int32_t* outputBit) const {
  if (keyOrder) *keyOrder = 0;
  if (inputPort) inputPort->Empty();
  if (outputPort) outputPort->Empty();
  if (inputBit) *inputBit = 0;
  if (outputBit) *outputBit = 0;
  int32_t inputs = m_cueWeave ? m_cueWeave->GetKeyMatrixInputPinNum() : 0;
  int32_t outputs = m_cueWeave ? m_cueWeave->GetKeyMatrixOutputPinNum() : 0;
  // Rejects counts of 0 before they are used as divisors below; the 64-bit product keeps large
  // counts from overflowing.
  if (!m_loaded || inputs <= 0 || outputs <= 0 || n < 0 ||
      int64_t{n} >= int64_t{inputs} * outputs) {
    return 0;
  }
  // Set before the pins are looked up, so a key without pins still reports its order.
  // StoreAssignment writes that order out.
  if (keyOrder) *keyOrder = n + 1;
  C_CUString inPort, outPort;
  int32_t inBit = 0, outBit = 0;
  // Inputs change fastest. With 4 inputs and 3 outputs, key 6 has input 6 % 4 = 2, output 6 / 4 =
  // 1 and order 7. The local variables keep a key with only one pin found from giving half a
  // result.
  int found = FindKeyPin(kPinKeyInput, n % inputs, &inPort, &inBit) &&
              FindKeyPin(kPinKeyOutput, n / inputs, &outPort, &outBit);
  if (!found) return 0;
  if (inputPort) *inputPort = inPort;
  if (outputPort) *outputPort = outPort;
  if (inputBit) *inputBit = inBit;
  if (outputBit) *outputBit = outBit;
  return 1;
}

int C_PFPinMapping::AutoOutputPin(int32_t n, C_CUString* port, int32_t* bit) const {
  int32_t outputs = m_cueWeave ? Clamp(m_cueWeave->GetOutputPinNum()) : 0;
  // Volume meters are numbered after the outputs the project asks for: with 3 outputs, n = 4 is
  // the volume meter with index 1.
  if (n < outputs) return FindPin(m_outputGroups, n, kPinOutput, port, bit);
  return FindPin(m_outputGroups, n - outputs, kPinVolumeMeter, port, bit);
}

// ---- Writing the assignment ----------------------------------------------------------------

void C_PFPinMapping::StoreAssignment() {
  // Reads the states that AssignPins left behind, so it belongs after a pass and before the
  // CueWeave counts change: the lists are sized by the current counts.
  if (!m_loaded || !m_cueWeave) return;
  I_CueWeaveInfoMgr2* cw = m_cueWeave;
  auto position = [this](const C_CUString& port) {
    int32_t found = GetPortPosition(port.c_str());
    return found < 0 ? 0 : found;
  };

  C_CUElementList<int32_t> orders, ports, pins;
  int64_t keys = int64_t{Clamp(cw->GetKeyMatrixInputPinNum())} * Clamp(cw->GetKeyMatrixOutputPinNum());
  for (int32_t n = 0; n < std::min(keys, kMaxPinMapKeys); ++n) {
    int32_t order = 0, inBit = 0, outBit = 0;
    C_CUString inPort, outPort;
    // A key the pass did not place is written too, with what the query
    // left (its order, no ports, bits 0).
    AutoKeyPins(n, &order, &inPort, &outPort, &inBit, &outBit);
    int32_t in = GetPortPosition(inPort.c_str()), out = GetPortPosition(outPort.c_str());
    orders.Add(order);
    // Output position in the upper half, input position in the lower: output 1 and input 2 give
    // 65538. If either port is unknown, the whole entry is 0. Bits are packed the same way, so
    // output bit 3 and input bit 5 give 196613.
    ports.Add(in < 0 || out < 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(out) * 65536u + in));
    pins.Add(static_cast<int32_t>(static_cast<uint32_t>(outBit) * 65536u + static_cast<uint32_t>(inBit)));
  }
  cw->SetUserDefinedKeyMatrixInfo(&orders, &ports, &pins);

  // Every other list: (port position, bit) of each of its pins; one the
  // pass did not place has what the query left (position 0 for a port
  // not in the table), so that the list keeps every entry.
  auto collect = [&](int32_t count, auto find, auto store) {
    C_CUElementList<int32_t> positions, bits;
    for (int32_t i = 0; i < count; ++i) {
      C_CUString port;
      int32_t bit = 0;
      find(i, &port, &bit);
      positions.Add(position(port));
      bits.Add(bit);
    }
    (cw->*store)(&positions, &bits);
  };
  collect(Clamp(cw->GetADCPinNum()),
          [this](int32_t i, C_CUString* p, int32_t* b) { return GetAdcPin(i, p, b); },
          &I_CueWeaveInfoMgr2::SetUserDefinedADCPinInfo);
  collect(Clamp(cw->GetModePinNum()),
          [this](int32_t i, C_CUString* p, int32_t* b) {
            return FindPin(m_inputGroups, i, kPinMode, p, b);
          },
          &I_CueWeaveInfoMgr2::SetUserDefinedModePinInfo);
  collect(Clamp(cw->GetDirectTriggerNum()),
          [this](int32_t i, C_CUString* p, int32_t* b) {
            return FindPin(m_inputGroups, i, kPinDirectTrigger, p, b);
          },
          &I_CueWeaveInfoMgr2::SetUserDefinedDirectTriggerInfo);
  // Outputs and volume meters share one list, outputs first, in the numbering of AutoOutputPin.
  collect(Clamp(cw->GetOutputPinNum()) + Clamp(cw->GetVolumeMeterPinNum()),
          [this](int32_t i, C_CUString* p, int32_t* b) { return AutoOutputPin(i, p, b); },
          &I_CueWeaveInfoMgr2::SetUserDefinedOutputPinInfo);
}

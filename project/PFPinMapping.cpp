/*
 * Builds the pin model of one chip and answers pin questions from it. Load drops the old state,
 * finds the chip through the service, copies its pin groups, reads the port table from the I/O map
 * file, then runs the assignment pass, which is defined elsewhere in the class. The later queries
 * depend on m_loaded and m_userDefined: with a user-defined map the key, trigger, mode and output
 * queries go to m_userMap, otherwise the groups are searched by pin state. A failed Load leaves
 * the cleared state behind, so queries can still be called.
 */
#include "project/PFPinMapping.h"

#include "common/CUIniFile.h"
#include "common/CUMsgHandler.h"
#include "common/CUUtil.h"
#include "common/PartfactsLoader.h"
#include "project/ModuleStatInfoMgr.h"

#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kRegisterSection = "Register Mapping";

// Text made only of blanks gives an empty string, and after that test the second search must
// succeed. For " P1 " first is 1 and last is 2, so two characters are kept.
C_CUString TrimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return C_CUString();
  size_t last = text.find_last_not_of(" \t");
  return C_CUString(text.substr(first, last - first + 1));
}

// The cast goes through void*, so nothing checks the type: the id passed must be the one that
// belongs to T. A null hub or a refused id gives null, which leaves that section manager unset.
template <typename T>
T* HubFace(I_ModuleStatInfoMgr* hub, int32_t id) {
  void* face = nullptr;
  if (!hub || !hub->QueryInterface(id, &face)) return nullptr;
  return static_cast<T*>(face);
}

}  // namespace

C_PFPinMapping::C_PFPinMapping(const char* pinMapFile) : m_pinMapFile(pinMapFile ? pinMapFile : "") {}

C_PFPinMapping::~C_PFPinMapping() { Unload(); }

// Only the chip item is released; the pin and chip information obtained from it are just dropped.
// The user map is reset first because Load gave it the item and the address of m_ports. The chip
// service and library folder survive, so they can be set before Load.
void C_PFPinMapping::Unload() {
  m_userMap.Reset();
  if (m_chipItem) m_chipItem->Release();
  m_chipItem = nullptr;
  m_chipInfo = nullptr;
  m_pinInfo = nullptr;
  m_hub = nullptr;
  m_synth = nullptr;
  m_cueWeave = nullptr;
  m_flexpin = nullptr;
  m_userDefined = 0;
  m_states.clear();
  m_sharedMarks.clear();
  m_reservedNames.RemoveAll();
  m_keyInputGroups.clear();
  m_keyOutputGroups.clear();
  m_adcGroups.clear();
  m_inputGroups.clear();
  m_outputGroups.clear();
  m_synthGroups.clear();
  m_sharedGroups.clear();
  m_storageGroups.clear();
  m_ports.clear();
  m_portNames.RemoveAll();
  m_hasIOMap = false;
  m_ioMapPath.Empty();
  m_loaded = false;
  m_assignResult = 0;
  m_failedKind = 0;
}

// The mask ignores the top 4 and the low 12 bits of the id: 0x16406123 becomes 0x06406000 and
// matches. A null item gets the general file name.
const char* C_PFPinMapping::IOMapFileName(I_ChipItem* item) {
  bool k640h = item && (item->GetChipId() & 0x0FFFF000u) == 0x06406000u;
  return k640h ? "K640H001_IOMap.ini" : "IOMap.ini";
}

int C_PFPinMapping::Load(const char* chipName, I_ModuleStatInfoMgr* hub) {
  Unload();
  m_errorText.Empty();
  C_CUString name = chipName ? chipName : "";
  name.TrimLeft(" \t\n");
  name.TrimRight(" \t\n");
  name.MakeUpper();

  I_ChipInfoService* service = m_service ? m_service : C_PartfactsLoader().GetInstance();
  if (!service) {
    m_errorText.Format("Cannot reach the chip-information service for chip %s", name.c_str());
    return 0;
  }
  I_ChipItem* item = service->FindChipItem(name.c_str());
  if (!item) {
    m_errorText.Format("Unknown chip %s: the chip table has no such chip", name.c_str());
    return 0;
  }
  // From here each failure must release the item itself, because m_chipItem does not hold it yet
  // and Unload would not see it.
  I_ChipPinInfo* pinInfo = QueryServiceInterface3(item);
  I_ChipInfo* chipInfo = pinInfo ? QueryServiceInterface4(item) : nullptr;
  if (!pinInfo || !chipInfo) {
    item->Release();
    m_errorText.Format("Chip %s has no pin data (pin and chip information)", name.c_str());
    return 0;
  }
  // The first operand is widened, so the additions run in 64 bits and large counts cannot wrap
  // round to a small total that passes the limit.
  uint64_t pins = uint64_t{pinInfo->GetInputPinCount()} + pinInfo->GetIoPinCount() +
                  pinInfo->GetOutputPinCount();
  if (pins > kMaxChipPins) {
    item->Release();
    m_errorText.Format("Chip %s gives %llu pins; at most %u are supported", name.c_str(),
                       static_cast<unsigned long long>(pins), kMaxChipPins);
    return 0;
  }
  // Members are set only after the last check that can fail; from here on Unload owns the release
  // of the item.
  m_chipItem = item;
  m_pinInfo = pinInfo;
  m_chipInfo = chipInfo;
  m_chipName = name;
  m_hub = hub;
  m_synth = HubFace<I_SynthLibConfigInfoMgr>(hub, kHubSynthLibConfig);
  m_cueWeave = HubFace<I_CueWeaveInfoMgr2>(hub, kHubCueWeaveInfo2);
  m_flexpin = HubFace<I_FlexpinPinMapInfoMgr>(hub, kHubFlexpinPinMap);
  // Both arrays are indexed by pin number and start at 0, which is kPinFree.
  m_states.assign(pins, 0);
  m_sharedMarks.assign(pins, 0);
  m_keyInputGroups = Groups(chipInfo->GetKeyInputGroups());
  m_keyOutputGroups = Groups(chipInfo->GetKeyOutputGroups());
  m_adcGroups = Groups(chipInfo->GetAdcGroups());
  m_inputGroups = Groups(chipInfo->GetInputGroups());
  m_outputGroups = Groups(chipInfo->GetOutputGroups());
  m_synthGroups = Groups(chipInfo->GetSynthPinGroups());
  m_sharedGroups = Groups(chipInfo->GetSharedPinGroups());
  m_storageGroups = Groups(chipInfo->GetStoragePinGroups());

  C_CUString folder = m_libraryFolder;
  if (folder.empty()) GetModuleDirectory(folder, 1);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += "/";
  m_ioMapPath = folder + IOMapFileName(item);
  // A missing map file does not fail the load; it only leaves the port table empty and m_hasIOMap
  // false.
  m_hasIOMap = ReadIOMap(m_ioMapPath.c_str());

  // The user map receives a pointer to m_ports, so the port table is filled before this call.
  m_userMap.Init(m_cueWeave, item, &m_ports, m_chipName.c_str());
  m_userDefined = m_cueWeave ? m_cueWeave->GetUserDefinedPinInfo() : 0;
  m_loaded = true;
  // One pass only: a repeated pass with the same inputs gives the same
  // states and would list the reserved labels twice.
  m_assignResult = AssignPins(0, 0);
  // Skipped when the project has its own pin map, so that this call does not replace the user's
  // lists with the result of the pass.
  if (m_userDefined == 0) StoreAssignment();
  return 1;
}

// The port table: the first port of "IOPort" has code 0, port i the code
// i x 65536 + (its address - the first port's address), in 32 bits, and
// position i. A file that is missing or names no port leaves the table
// empty: every pin then goes to position 0.
bool C_PFPinMapping::ReadIOMap(const char* path) {
  m_ports.clear();
  m_portNames.RemoveAll();
  m_firstPortAddress = 0;
  C_CUIniFile ini;
  if (!FileExists(path) || !ini.LoadFile(path)) return false;
  const char* value = ini.GetString(kRegisterSection, "IOPort", CHECK_NONE, REPORT_SILENT);
  std::string list = value ? value : "";
  std::vector<C_CUString> names;
  size_t start = 0;
  // The list ends at its first empty field.
  while (start <= list.size() && names.size() < 0x10000) {
    // Commas and semicolons both separate: "P0, P1;P2,,P3" gives P0, P1 and P2, then stops at the
    // empty field. A trailing separator leaves start equal to the size, where substr is still
    // valid and returns an empty field.
    size_t end = list.find_first_of(",;", start);
    C_CUString field = TrimBlanks(list.substr(start, end == std::string::npos ? end : end - start));
    if (field.empty()) break;
    names.push_back(field);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    m_portNames.Add(names[i].c_str());
    const char* text = ini.GetString(kRegisterSection, names[i].c_str(), CHECK_NONE, REPORT_SILENT);
    uint32_t address = 0;
    // A port with no readable address stays in the table with address 0, so the positions of the
    // ports after it do not shift.
    if (!text || !ParseNumber(TrimBlanks(text).c_str(), &address)) address = 0;
    if (i == 0) m_firstPortAddress = address;
    S_IoPort port;
    port.position = static_cast<int32_t>(i);
    // With a first address of 0x80, port 2 at 0x84 gets 2 x 65536 + 4 = 0x20004. The arithmetic is
    // unsigned, so an address below the first borrows from the upper half: port 1 at 0x7F gets
    // 0xFFFF. The limit of 0x10000 names keeps i x 65536 within 32 bits.
    port.code = static_cast<uint32_t>(i) * 65536u - m_firstPortAddress + address;
    // A name given twice keeps its last position.
    m_ports[names[i]] = port;
  }
  return !names.empty();
}

// Copies the facts, so later walks need no calls into the chip data. A null list gives no groups
// and null entries are skipped.
C_PinGroups C_PFPinMapping::Groups(I_ChipPinGroupList* list) const {
  C_PinGroups groups;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    I_ChipPinGroup* group = list->GetAt(i);
    if (!group) continue;
    S_PinGroupFacts facts;
    const char* port = group->GetPortName();
    facts.port = port ? port : "";
    // First may be greater than last, here and for the pins; the order is kept because PinAt and
    // BitAt count downwards for such groups.
    facts.firstBit = static_cast<int32_t>(group->GetFirstBit() & 0xFF);
    facts.lastBit = static_cast<int32_t>(group->GetLastBit() & 0xFF);
    facts.firstPin = static_cast<int32_t>(group->GetFirstPin() & 0xFFFF);
    facts.lastPin = static_cast<int32_t>(group->GetLastPin() & 0xFFFF);
    facts.preferred = group->GetPreferred() == 1;
    groups.push_back(facts);
  }
  return groups;
}

int32_t C_PFPinMapping::GetPortPosition(const char* port) const {
  auto found = m_ports.find(port ? port : "");
  return found == m_ports.end() ? -1 : found->second.position;
}

uint32_t C_PFPinMapping::GetPinState(int32_t pin) const {
  // The 0 returned for a pin outside the chip equals kPinFree, so a caller that must tell the two
  // apart has to check the pin count.
  if (pin < 0 || static_cast<size_t>(pin) >= m_states.size()) return 0;
  return m_states[static_cast<size_t>(pin)];
}

int32_t C_PFPinMapping::GetSharedMark(int32_t pin) const {
  if (pin < 0 || static_cast<size_t>(pin) >= m_sharedMarks.size()) return 0;
  return m_sharedMarks[static_cast<size_t>(pin)];
}

int C_PFPinMapping::GetAssignResult(uint32_t* failedKind) const {
  if (failedKind) *failedKind = m_loaded ? m_failedKind : 0;
  return m_loaded ? m_assignResult : 0;
}

int32_t C_PFPinMapping::CountAssignedPins() const {
  if (!m_loaded) return 0;
  constexpr uint32_t kScriptKinds = kPinKeyInput | kPinKeyOutput | kPinMode | kPinDirectTrigger |
                                    kPinOutput | kPinAdc | kPinVolumeMeter;
  int32_t count = 0;
  for (uint32_t state : m_states) {
    // A pin counts once however many bits it has: kPinShared with kPinOutput (272) counts,
    // kPinShared alone (256) does not.
    if (state & kScriptKinds) ++count;
  }
  return count;
}

// ---- Chip families ---------------------------------------------------------------

bool C_PFPinMapping::NameStartsWith(const char* prefix) const {
  // Compares only the length of the prefix, ignoring case. A name shorter than the prefix fails,
  // because its end differs from the prefix's next character.
  return strncasecmp(m_chipName.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The prefixes are specific: "R720D" matches but plain "R720" or "R720B" does not, while "K640"
// takes in each longer name that begins with it.
bool C_PFPinMapping::IsListedFamily() const {
  static const char* const kPrefixes[] = {"R720D", "R720C", "R720L", "R830C", "R640D", "R640C",
                                          "R640J", "K640",  "K720",  "K630"};
  for (const char* prefix : kPrefixes) {
    if (NameStartsWith(prefix)) return true;
  }
  return false;
}

// Tests the chip id, not the name, with the same mask and value as IOMapFileName; change both
// together.
bool C_PFPinMapping::IsK640H() const {
  return m_chipItem && (m_chipItem->GetChipId() & 0x0FFFF000u) == 0x06406000u;
}

// ---- Pin queries ----------------------------------------------------------------------

int C_PFPinMapping::GetKeyPins(int32_t n, int32_t* keyOrder, C_CUString* inputPort,
                               C_CUString* outputPort, int32_t* inputBit,
                               int32_t* outputBit) const {
  // Unload clears m_userDefined, so an unloaded model takes the automatic path, where the groups
  // are empty.
  if (m_loaded && m_userDefined) {
    return m_userMap.GetKeyPins(n, keyOrder, inputPort, outputPort, inputBit, outputBit);
  }
  return AutoKeyPins(n, keyOrder, inputPort, outputPort, inputBit, outputBit);
}

int C_PFPinMapping::GetDirectTriggerPin(int32_t n, C_CUString* port, int32_t* bit) const {
  if (m_loaded && m_userDefined) return m_userMap.GetDirectTriggerPin(n, port, bit);
  return FindPin(m_inputGroups, n, kPinDirectTrigger, port, bit);
}

int C_PFPinMapping::GetModePin(int32_t n, C_CUString* port, int32_t* bit) const {
  if (m_loaded && m_userDefined) return m_userMap.GetModePin(n, port, bit);
  // Mode pins and direct triggers are searched in the same input groups; only the state mask
  // separates them.
  return FindPin(m_inputGroups, n, kPinMode, port, bit);
}

int C_PFPinMapping::GetOutputPin(int32_t n, C_CUString* port, int32_t* bit) const {
  if (m_loaded && m_userDefined) return m_userMap.GetOutputPin(n, port, bit);
  return AutoOutputPin(n, port, bit);
}

int C_PFPinMapping::GetAdcPin(int32_t n, C_CUString* port, int32_t* bit) const {
  // ADC and volume-meter pins have no user-map branch: they are found by pin state even when the
  // project has its own map.
  return FindPin(m_adcGroups, n, kPinAdc, port, bit);
}

int C_PFPinMapping::GetVolumeMeterPin(int32_t n, C_CUString* port, int32_t* bit) const {
  return FindPin(m_outputGroups, n, kPinVolumeMeter, port, bit);
}

int32_t C_PFPinMapping::GetKeyEntry(int32_t index, uint32_t* code) const {
  if (!m_loaded) return 0;
  // Both early returns leave *code untouched, so a caller that reads it must set it beforehand.
  if (!m_userDefined) return index + 1;
  uint32_t entry = m_userMap.GetKeyScanEntry(index);
  // Entry 0x05030007 returns 7 and gives code 0x050003: bits 16-23 move down to bits 0-7, and bits
  // 24-31 move to bits 16-23.
  if (code) *code = ((entry >> 16) & 0xFFu) | (((entry >> 24) & 0xFFu) << 16);
  return static_cast<int32_t>(entry & 0xFFFFu);
}

int32_t C_PFPinMapping::GetKeyScanPortCount() const {
  if (!m_loaded) return 0;
  return m_userDefined ? m_userMap.GetKeyScanPortCount() : 1;
}

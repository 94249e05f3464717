// The CueWeave information manager: accessors of its lists and the section
// "CueWeaveInfo".
#include "project/CueWeaveInfoMgr.h"

#include "common/CUMsgHandler.h"
#include "common/CUUtil.h"
#include "platform/Path.h"
#include "project/SDSVersion.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

// Maps between the settings held in memory and the keys of one ini section, and supplies the list
// accessors behind the manager's interface. Templates do the shared work: setters build list items
// from parallel input lists, and getters read one item by index. Save writes the version stamp,
// then walks the members through step methods that stop at the first failed write, and last hands
// the same ini to the synthesis-library configuration. Load reads the same keys back with a
// default for each number, bounding the counts that drive its loops. Both directions share the key
// names and builders below, so a key changed on one side must change on the other.
constexpr const char* kSection = "CueWeaveInfo";

// The first three are passed whole to the ini's string-list calls. The others are stems: the
// value/name and pin lists append "Num" for their count and a number from 1 for each item, as in
// "ADCConversionRateNum" and "ADCConversionRate1_Name", while the mode pin's stem takes a suffix
// with no number.
constexpr const char* kKeyMatrixName = "KeyMatrixName";
constexpr const char* kDirectTriggerName = "DirectTriggerName";
constexpr const char* kOutputPinName = "OutputPinName";
constexpr const char* kKeyMatrixDebounce = "KeyMatrix_DebounceTime";
constexpr const char* kDirectTriggerDebounce = "DirectTrigger_DebounceTime";
constexpr const char* kModePinDebounce = "ModePin_DebounceTime";
constexpr const char* kADCConversionRate = "ADCConversionRate";
constexpr const char* kUserKeyMatrix = "UserDefinedKeyMatrixInfo";
constexpr const char* kUserDirectTrigger = "UserDefinedDirectTriggerInfo";
constexpr const char* kUserModePin = "UserDefinedModePinInfo";
constexpr const char* kUserOutputPin = "UserDefinedOutputPinInfo";
constexpr const char* kUserADCPin = "UserDefinedADCPinInfo";

// Ties one bit of the voltage mask to the text shown for it. The texts are string literals, so a
// pointer to one stays valid for the life of the program.
struct S_VoltageLevel {
  uint32_t bit;
  const char* text;
};

// Enumerated in this order, not in bit order.
constexpr S_VoltageLevel kVoltageLevels[] = {
    {0x20, "2.2V"},  {0x10, "2.4V"},   {0x01, "2.7V"},  {0x02, "3.3V"},  {0x04, "4.0V"},
    {0x08, "4.7V"},  {0x40, "2.9V"},   {0x80, "2.75V"}, {0x100, "2.3V"}, {0x200, "3.0V"},
    {0x400, "2.0V"}, {0x800, "1.1V"}, {0x1000, "1.0V"},
};
// GetNextVoltageLevel uses the header's constant, not the table's size, as its bound. A row added
// or removed without changing that constant fails here at compile time instead of leaving a row
// unreachable or reading past the table.
static_assert(std::size(kVoltageLevels) == C_CueWeaveInfoMgr::kVoltageLevelCount);

// A count read from a project file, bounded before it sizes a loop: a
// negative count is 0, a larger one at most kMaxListCount.
int32_t BoundedCount(int32_t count) {
  // For example, -5 gives 0, 12 stays 12 and 70000 gives 65535. std::clamp returns a reference,
  // possibly to the temporary 0, which is harmless because the value is copied into the result
  // before that temporary ends.
  return std::clamp(count, int32_t{0}, C_CueWeaveInfoMgr::kMaxListCount);
}

// The format must hold one %s and then one %d, in that order, because the arguments are passed in
// that order. Key("%s%d_LowerBound", "RandomRange", 3) gives "RandomRange3_LowerBound".
C_CUString Key(const char* format, const char* text, int32_t number) {
  C_CUString key;
  key.Format(format, text, static_cast<int>(number));
  return key;
}

// Joins two parts without any formatting: "ADCConversionRate" and "Num" give
// "ADCConversionRateNum". The result is a temporary, so callers take c_str() within the same full
// expression or store the string first.
C_CUString Key(const char* base, const char* suffix) { return C_CUString(base) + suffix; }

// Turns the ini's int result into a bool, so that the save steps can chain writes with && and stop
// at the first failure.
bool SetInt(I_CUIniFile* ini, const char* key, int32_t value) {
  return ini->SetInt(kSection, key, value, 1) != 0;
}

bool SetText(I_CUIniFile* ini, const char* key, const char* value) {
  return ini->SetString(kSection, key, value, 1, 0, 1) != 0;
}

int32_t GetInt(I_CUIniFile* ini, const char* key, int32_t defaultValue) {
  return ini->GetInt(kSection, key, defaultValue);
}

C_CUString GetText(I_CUIniFile* ini, const char* key) {
  return C_CUString(ini->GetString(kSection, key, CHECK_NONE, REPORT_SILENT));
}

// The value/name getter: item index's name and value, or null and 0.
template <typename List>
const char* GetValueName(List& list, int32_t index, int32_t* value) {
  // The returned name points into the item itself, so it must not be kept across a set or a load,
  // which empty the list. A null result means there is no such item; an item with an empty name
  // still returns a pointer.
  const auto* item = list.GetAt(index);
  if (value) *value = item ? item->m_value : 0;
  return item ? item->m_name.c_str() : nullptr;
}

// The value/name setter: names paired with values while both lists have an
// element.
template <typename List, typename Item>
void SetValueNames(List& list, I_CUStringList* names, I_CUElementList<int32_t>* values) {
  // Emptying comes before the null check, so passing null for either list is the way to clear the
  // settings.
  list.RemoveAll();
  if (!names || !values) return;
  for (int32_t i = 0; i < names->GetCount(); ++i) {
    int32_t value = 0;
    // Three names with two values give two items; surplus values are ignored, because the loop
    // counts names.
    if (!values->GetAt(i, &value)) return;
    auto* item = new (std::nothrow) Item;
    // An item that can't be allocated is passed over and the walk goes on, so the items after it
    // sit one index lower than in the input.
    if (!item) continue;
    item->m_name = names->GetAt(i);
    item->m_value = value;
    list.Add(item);
  }
}

// The pin-info setter: key orders are read only from a non-null,
// non-empty list; stops at the first index any list lacks.
template <typename List, typename Item>
void SetPinInfo(List& list, I_CUElementList<int32_t>* keyOrders, I_CUElementList<int32_t>* ports,
                I_CUElementList<int32_t>* pins) {
  // As with the value/name setter, the old pins go first, so null ports or pins leave an empty
  // list.
  list.RemoveAll();
  if (!ports || !pins) return;
  // Decides once between "no key orders given" and "key orders given but too few". With four ports
  // and four pins, an empty key-order list yields four items of key order 0, while a key-order
  // list of two ends the walk after two items.
  const bool useKeyOrders = keyOrders && keyOrders->GetCount() > 0;
  for (int32_t i = 0; i < ports->GetCount(); ++i) {
    int32_t keyOrder = 0, port = 0, pin = 0;
    if (useKeyOrders && !keyOrders->GetAt(i, &keyOrder)) return;
    if (!ports->GetAt(i, &port) || !pins->GetAt(i, &pin)) return;
    auto* item = new (std::nothrow) Item;
    if (!item) continue;
    item->m_keyOrder = keyOrder;
    item->m_portIndex = port;
    item->m_pinIndex = pin;
    list.Add(item);
  }
}

// The pin-info getter: 1 with item index's values, else 0 and nothing
// written.
template <typename List>
int GetPinInfo(List& list, int32_t index, int32_t* keyOrder, int32_t* port, int32_t* pin) {
  const auto* item = list.GetAt(index);
  if (!item) return 0;
  // Each output is optional. The getters without a key order rely on this and pass null here.
  if (keyOrder) *keyOrder = item->m_keyOrder;
  if (port) *port = item->m_portIndex;
  if (pin) *pin = item->m_pinIndex;
  return 1;
}

// Replaces the member list by the given texts; a list given back to
// itself stays as it is.
void SetNames(C_CUStringList& member, I_CUStringList* names) {
  // The name getters hand out the member list itself, so a caller can pass it straight back.
  // Without this test, RemoveAll would empty the source before AddList reads it.
  if (names == &member) return;
  member.RemoveAll();
  member.AddList(names);
}

}  // namespace

// ---- Construction and accessors --------------------------------------------

C_CueWeaveInfoMgr::C_CueWeaveInfoMgr(C_SynthLibConfigInfoMgr* synthLibConfig)
    : m_synthLibConfig(synthLibConfig) {}

C_CueWeaveInfoMgr::~C_CueWeaveInfoMgr() {
  // The key-entry map actions go first; the other members follow in the
  // reverse order of their declaration.
  m_keyEntryMapActions.RemoveAll();
}

// The index counts from 0, whereas the saved keys count from 1: index 0 is "RandomRange1". An
// index without a range returns 0 and leaves both outputs untouched.
int C_CueWeaveInfoMgr::GetRandomRange(int32_t index, int32_t* lower, int32_t* upper) {
  const C_RandomRange* range = m_randomRanges.GetAt(index);
  if (!range) return 0;
  if (lower) *lower = range->m_lower;
  if (upper) *upper = range->m_upper;
  return 1;
}

// Stores the bounds as given, with no check that lower is below upper. The result is 0 just when
// no memory was left for the range. LoadRandomRanges builds its list through this method too.
int C_CueWeaveInfoMgr::AddRandomRange(int32_t lower, int32_t upper) {
  auto* range = new (std::nothrow) C_RandomRange;
  if (!range) return 0;
  range->m_lower = lower;
  range->m_upper = upper;
  m_randomRanges.Add(range);
  return 1;
}

void C_CueWeaveInfoMgr::GetDefaultVolume(int32_t* left, int32_t* right) {
  if (left) *left = m_DefaultLeftVolume;
  if (right) *right = m_DefaultRightVolume;
}

void C_CueWeaveInfoMgr::SetDefaultVolume(int32_t left, int32_t right) {
  m_DefaultLeftVolume = left;
  m_DefaultRightVolume = right;
}

void C_CueWeaveInfoMgr::SetKeyMatrixNames(I_CUStringList* names) {
  SetNames(m_keyMatrixNames, names);
}

void C_CueWeaveInfoMgr::SetDirectTriggerNames(I_CUStringList* names) {
  SetNames(m_directTriggerNames, names);
}

void C_CueWeaveInfoMgr::SetOutputPinNames(I_CUStringList* names) {
  SetNames(m_outputPinNames, names);
}

const char* C_CueWeaveInfoMgr::GetKeyMatrixDebounceTime(int32_t index, int32_t* value) {
  return GetValueName(m_keyMatrixDebounceTimes, index, value);
}

void C_CueWeaveInfoMgr::SetKeyMatrixDebounceTimes(I_CUStringList* names,
                                                  I_CUElementList<int32_t>* values) {
  SetValueNames<C_ValueNameList, C_ValueName>(m_keyMatrixDebounceTimes, names, values);
}

const char* C_CueWeaveInfoMgr::GetDirectTriggerDebounceTime(int32_t index, int32_t* value) {
  return GetValueName(m_directTriggerDebounceTimes, index, value);
}

void C_CueWeaveInfoMgr::SetDirectTriggerDebounceTimes(I_CUStringList* names,
                                                      I_CUElementList<int32_t>* values) {
  SetValueNames<C_ValueNameList, C_ValueName>(m_directTriggerDebounceTimes, names, values);
}

// There is one mode-pin debounce time, not a list, so there is no index and no "missing" result:
// before anything is set, the name is empty and the value 0.
const char* C_CueWeaveInfoMgr::GetModePinDebounceTime(int32_t* value) {
  if (value) *value = m_modePinDebounceTime.m_value;
  return m_modePinDebounceTime.m_name.c_str();
}

// A null value pointer stores 0 rather than keeping the earlier value.
void C_CueWeaveInfoMgr::SetModePinDebounceTime(const char* name, const int32_t* value) {
  m_modePinDebounceTime.m_name = name;
  m_modePinDebounceTime.m_value = value ? *value : 0;
}

const char* C_CueWeaveInfoMgr::GetADCConversionRate(int32_t index, int32_t* value) {
  return GetValueName(m_adcConversionRates, index, value);
}

void C_CueWeaveInfoMgr::SetADCConversionRates(I_CUStringList* names,
                                              I_CUElementList<int32_t>* values) {
  SetValueNames<C_ValueNameList, C_ValueName>(m_adcConversionRates, names, values);
}

// A missing level and a stored level of 0 both come back as 0, so the result alone can't show
// where the list ends.
uint32_t C_CueWeaveInfoMgr::GetVolumeMeterVolumeLevel(int32_t index) {
  uint32_t level = 0;
  return m_volumeLevels.GetAt(index, &level) ? level : 0;
}

// The number of levels is independent of the volume-meter pin count, and neither setter adjusts
// the other. SaveVolumeMeter copes with a mismatch by writing no more levels than the smaller of
// the two.
void C_CueWeaveInfoMgr::SetVolumeMeterVolumeLevels(I_CUElementList<uint32_t>* levels) {
  if (levels == &m_volumeLevels) return;
  m_volumeLevels.RemoveAll();
  m_volumeLevels.AddList(levels);
}

// The value lives in the synthesis-library configuration and has no copy here, so it is saved and
// loaded with that object. Without a configuration the call does nothing and the getter gives 0.
void C_CueWeaveInfoMgr::SetEnableSIM(int32_t value) {
  if (m_synthLibConfig) m_synthLibConfig->SetEnableSIM(value);
}

int32_t C_CueWeaveInfoMgr::GetEnableSIM() {
  return m_synthLibConfig ? m_synthLibConfig->GetEnableSIM() : 0;
}

// Key orders are optional here: a null or empty list gives each item key order 0.
void C_CueWeaveInfoMgr::SetUserDefinedKeyMatrixInfo(I_CUElementList<int32_t>* keyOrders,
                                                    I_CUElementList<int32_t>* ports,
                                                    I_CUElementList<int32_t>* pins) {
  SetPinInfo<C_UserDefinedPinInfoList, C_UserDefinedPinInfo>(m_userKeyMatrixPins, keyOrders,
                                                             ports, pins);
}

int C_CueWeaveInfoMgr::GetUserDefinedKeyMatrixInfo(int32_t index, int32_t* keyOrder,
                                                   int32_t* port, int32_t* pin) {
  return GetPinInfo(m_userKeyMatrixPins, index, keyOrder, port, pin);
}

// These pins carry no key order. Their items hold 0 for it, and SavePinInfo still writes that 0 as
// "_KeyOrder".
void C_CueWeaveInfoMgr::SetUserDefinedDirectTriggerInfo(I_CUElementList<int32_t>* ports,
                                                        I_CUElementList<int32_t>* pins) {
  SetPinInfo<C_UserDefinedPinInfoList, C_UserDefinedPinInfo>(m_userDirectTriggerPins, nullptr,
                                                             ports, pins);
}

int C_CueWeaveInfoMgr::GetUserDefinedDirectTriggerInfo(int32_t index, int32_t* port,
                                                       int32_t* pin) {
  return GetPinInfo(m_userDirectTriggerPins, index, nullptr, port, pin);
}

void C_CueWeaveInfoMgr::SetUserDefinedModePinInfo(I_CUElementList<int32_t>* ports,
                                                  I_CUElementList<int32_t>* pins) {
  SetPinInfo<C_UserDefinedPinInfoList, C_UserDefinedPinInfo>(m_userModePins, nullptr, ports,
                                                             pins);
}

int C_CueWeaveInfoMgr::GetUserDefinedModePinInfo(int32_t index, int32_t* port, int32_t* pin) {
  return GetPinInfo(m_userModePins, index, nullptr, port, pin);
}

// Fills the same list as SetUserDefinedOutputPinInfoEx, so calling this after that one replaces
// its items and resets their key orders to 0.
void C_CueWeaveInfoMgr::SetUserDefinedOutputPinInfo(I_CUElementList<int32_t>* ports,
                                                    I_CUElementList<int32_t>* pins) {
  SetPinInfo<C_UserDefinedPinInfoList, C_UserDefinedPinInfo>(m_userOutputPins, nullptr, ports,
                                                             pins);
}

int C_CueWeaveInfoMgr::GetUserDefinedOutputPinInfo(int32_t index, int32_t* port, int32_t* pin) {
  return GetPinInfo(m_userOutputPins, index, nullptr, port, pin);
}

void C_CueWeaveInfoMgr::SetUserDefinedADCPinInfo(I_CUElementList<int32_t>* ports,
                                                 I_CUElementList<int32_t>* pins) {
  SetPinInfo<C_UserDefinedPinInfoList, C_UserDefinedPinInfo>(m_userADCPins, nullptr, ports,
                                                             pins);
}

int C_CueWeaveInfoMgr::GetUserDefinedADCPinInfo(int32_t index, int32_t* port, int32_t* pin) {
  return GetPinInfo(m_userADCPins, index, nullptr, port, pin);
}

// Forwarded like the SIM setting: dropped without a configuration, and the getter then gives 0.
void C_CueWeaveInfoMgr::SetExtMemoryChipSelectPinNum(uint16_t value) {
  if (m_synthLibConfig) m_synthLibConfig->SetExtMemoryChipSelectPinNum(value);
}

uint16_t C_CueWeaveInfoMgr::GetExtMemoryChipSelectPinNum() {
  return m_synthLibConfig ? m_synthLibConfig->GetExtMemoryChipSelectPinNum() : 0;
}

void C_CueWeaveInfoMgr::SetUserDefinedOutputPinInfoEx(I_CUElementList<int32_t>* keyOrders,
                                                      I_CUElementList<int32_t>* ports,
                                                      I_CUElementList<int32_t>* pins) {
  SetPinInfo<C_UserDefinedPinInfoList, C_UserDefinedPinInfo>(m_userOutputPins, keyOrders, ports,
                                                             pins);
}

// Reads the same items as GetUserDefinedOutputPinInfo and adds the key order, which is 0 if the
// pins were set without one.
int C_CueWeaveInfoMgr::GetUserDefinedOutputPinInfoEx(int32_t index, int32_t* keyOrder,
                                                     int32_t* port, int32_t* pin) {
  return GetPinInfo(m_userOutputPins, index, keyOrder, port, pin);
}

// Searches from the front and ignores case, so when two actions share a key entry the one added
// first is found. The result is the list's own item, not a copy: changes made through it change
// the stored action.
I_KeyEntryMapAction* C_CueWeaveInfoMgr::FindKeyEntryMapAction(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < m_keyEntryMapActions.GetCount(); ++i) {
    I_KeyEntryMapAction* action = m_keyEntryMapActions.GetAt(i);
    if (C_CUString(action->GetKeyEntry()).CompareNoCase(name) == 0) return action;
  }
  return nullptr;
}

int C_CueWeaveInfoMgr::SetKeyEntryMapActions(I_CUList<I_KeyEntryMapAction>* source) {
  // GetKeyEntryMapActions hands out this very list, and emptying it below would destroy the source
  // before it is copied.
  if (source == &m_keyEntryMapActions) return 1;
  m_keyEntryMapActions.RemoveAll();
  const int32_t count = source ? source->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    // A null item in the source also ends the copy with 0, just as a failed allocation does.
    if (!AddKeyEntryMapAction(source->GetAt(i))) return 0;
  }
  return 1;
}

// Builds a new item from the two texts, so the source object itself never enters the list. Key
// entries are not compared with those already held, so duplicates are kept.
int C_CueWeaveInfoMgr::AddKeyEntryMapAction(I_KeyEntryMapAction* source) {
  if (!source) return 0;
  auto* action = new (std::nothrow) C_KeyEntryMapAction;
  if (!action) return 0;
  action->SetKeyEntry(source->GetKeyEntry());
  action->SetAction(source->GetAction());
  m_keyEntryMapActions.Add(action);
  return 1;
}

// Steps through the levels set in the mask, one per call. The caller starts the cursor at 0 and
// repeats until null. With mask 0x11 the first call passes row 0, returns "2.4V" from row 1 and
// leaves the cursor at 2; the second returns "2.7V" and leaves 3; the third finds nothing, sets 13
// and returns null.
const char* C_CueWeaveInfoMgr::GetNextVoltageLevel(uint8_t* cursor) {
  // A finished cursor stays at the row count and keeps giving null until the caller resets it to
  // 0.
  if (!cursor || *cursor >= kVoltageLevelCount) return nullptr;
  for (uint8_t i = *cursor; i < kVoltageLevelCount; ++i) {
    // The mask is read afresh on each call, so a change during a walk affects just the rows still
    // ahead. Mask bits that match no row are ignored.
    if (m_VoltageLevelMask & kVoltageLevels[i].bit) {
      *cursor = static_cast<uint8_t>(i + 1);
      return kVoltageLevels[i].text;
    }
  }
  *cursor = kVoltageLevelCount;
  return nullptr;
}

// ---- Save ---------------------------------------------------------------------

int C_CueWeaveInfoMgr::Save(I_CUIniFile* ini) {
  if (!ini) return 0;
  // The && chain runs left to right and ends at the first failure; writes made before it stay in
  // the ini object. The extra values, the pin-use count, the voltage mask and the key-entry map
  // actions are not written here, nor does Load touch them. A new persistent setting needs a step
  // here and its counterpart in Load.
  const bool saved = SaveSDSVersion(ini) && SaveIntegers(ini) && SaveRandomRanges(ini) &&
                     ini->SetStringList(kSection, kKeyMatrixName, &m_keyMatrixNames, 1, 0, 1) &&
                     ini->SetStringList(kSection, kDirectTriggerName, &m_directTriggerNames, 1,
                                        0, 1) &&
                     ini->SetStringList(kSection, kOutputPinName, &m_outputPinNames, 1, 0, 1) &&
                     SaveValueNames(ini, kKeyMatrixDebounce, m_keyMatrixDebounceTimes) &&
                     SaveValueNames(ini, kDirectTriggerDebounce, m_directTriggerDebounceTimes) &&
                     SaveModePin(ini) &&
                     SetText(ini, "SynthesisLibrary", m_SynthesisLibrary.c_str()) &&
                     SaveValueNames(ini, kADCConversionRate, m_adcConversionRates) &&
                     SaveVolumeMeter(ini) && SaveUserValues(ini) &&
                     SavePinInfo(ini, kUserKeyMatrix, m_userKeyMatrixPins) &&
                     SavePinInfo(ini, kUserDirectTrigger, m_userDirectTriggerPins) &&
                     SavePinInfo(ini, kUserModePin, m_userModePins) &&
                     SavePinInfo(ini, kUserOutputPin, m_userOutputPins) &&
                     SavePinInfo(ini, kUserADCPin, m_userADCPins);
  // After a failed step the configuration is not saved either.
  if (!saved) return 0;
  // The synthesis-library configuration travels with this section.
  return m_synthLibConfig ? m_synthLibConfig->Save(ini) : 1;
}

// Stamps the project with the IDE's version, even an empty one.
bool C_CueWeaveInfoMgr::SaveSDSVersion(I_CUIniFile* ini) {
  // Works on a copy, so a folder found by GetModuleDirectory isn't remembered and is looked up
  // again at the next save.
  C_CUString folder = m_libraryFolder;
  if (folder.empty()) GetModuleDirectory(folder, 1);
  // The empty test must come first, because back() needs at least one character. "C:/ide" becomes
  // "C:/ide/", while a folder already ending in a separator is left alone, so the file name can
  // simply be appended.
  if (folder.empty() || !platform::IsSeparator(folder.back())) folder += "/";
  const C_CUString stamp =
      ReadSDSVersionText((folder + "Loom.cfg").c_str(), "IDESystem", "SDSVersion");
  // Calls the ini directly because SetText is tied to this manager's own section, and the stamp
  // belongs in "Project".
  return ini->SetString("Project", "SDSVersion", stamp.c_str(), 1, 0, 1) != 0;
}

bool C_CueWeaveInfoMgr::SaveIntegers(I_CUIniFile* ini) {
  // Each key here has its reader in LoadIntegers, and the spelling must match: a key that differs
  // would load as 0.
  return SetInt(ini, "KeyMatrixInputPinNum", m_KeyMatrixInputPinNum) &&
         SetInt(ini, "KeyMatrixOutputPinNum", m_KeyMatrixOutputPinNum) &&
         SetInt(ini, "ADCPinNum", m_ADCPinNum) && SetInt(ini, "ModePinNum", m_ModePinNum) &&
         SetInt(ini, "DirectTriggerNum", m_DirectTriggerNum) &&
         SetInt(ini, "OutputPinNum", m_OutputPinNum) && SetInt(ini, "EventNum", m_EventNum) &&
         SetInt(ini, "InstrumentNum", m_InstrumentNum) &&
         SetInt(ini, "DefaultSampleRate", m_DefaultSampleRate) &&
         SetInt(ini, "DefaultLeftVolume", m_DefaultLeftVolume) &&
         SetInt(ini, "DefaultRightVolume", m_DefaultRightVolume) &&
         SetInt(ini, "SystemClockFrequency", m_SystemClockFrequency) &&
         SetInt(ini, "SpeakerTypeValue", m_SpeakerTypeValue) &&
         SetInt(ini, "ExtIndirectJumpTableSize", m_ExtIndirectJumpTableSize) &&
         SetInt(ini, "OptionalFunctionFlag", m_OptionalFunctionFlag);
}

bool C_CueWeaveInfoMgr::SaveRandomRanges(I_CUIniFile* ini) {
  const int32_t count = m_randomRanges.GetCount();
  // The count goes first and governs loading: two ranges give "RandomRangeNum" 2, then the bounds
  // of "RandomRange1" and "RandomRange2". Load never looks at numbers above the count.
  if (!SetInt(ini, "RandomRangeNum", count)) return false;
  for (int32_t i = 1; i <= count; ++i) {
    const C_RandomRange* range = m_randomRanges.GetAt(i - 1);
    if (!SetInt(ini, Key("%s%d_LowerBound", "RandomRange", i).c_str(), range->m_lower) ||
        !SetInt(ini, Key("%s%d_UpperBound", "RandomRange", i).c_str(), range->m_upper)) {
      return false;
    }
  }
  return true;
}

bool C_CueWeaveInfoMgr::SaveValueNames(I_CUIniFile* ini, const char* prefix,
                                       C_ValueNameList& list) {
  const int32_t count = list.GetCount();
  if (!SetInt(ini, Key(prefix, "Num").c_str(), count)) return false;
  for (int32_t i = 1; i <= count; ++i) {
    const C_ValueName* item = list.GetAt(i - 1);
    // The second key-matrix debounce time has the base "KeyMatrix_DebounceTime2", which then takes
    // "_Name" and "_Value".
    const C_CUString base = Key("%s%d", prefix, i);
    if (!SetText(ini, Key(base.c_str(), "_Name").c_str(), item->m_name.c_str()) ||
        !SetInt(ini, Key(base.c_str(), "_Value").c_str(), item->m_value)) {
      return false;
    }
  }
  return true;
}

bool C_CueWeaveInfoMgr::SaveModePin(I_CUIniFile* ini) {
  // A single item, so its keys have neither a count nor a number: "ModePin_DebounceTime_Name" and
  // "ModePin_DebounceTime_Value".
  return SetText(ini, Key(kModePinDebounce, "_Name").c_str(),
                 m_modePinDebounceTime.m_name.c_str()) &&
         SetInt(ini, Key(kModePinDebounce, "_Value").c_str(), m_modePinDebounceTime.m_value);
}

bool C_CueWeaveInfoMgr::SaveVolumeMeter(I_CUIniFile* ini) {
  if (!SetInt(ini, "VolumeMeterPinNum", m_VolumeMeterPinNum) ||
      !SetInt(ini, "VolumeMeterLEDOnValue", m_VolumeMeterLEDOnValue)) {
    return false;
  }
  // A pin without a level writes no key; pins past the last level have
  // none, so the walk stops there.
  const int32_t last = std::min(m_VolumeMeterPinNum, m_volumeLevels.GetCount());
  // With five pins and three levels, keys 1 to 3 are written, yet the saved pin count stays 5. A
  // negative pin count makes the limit negative, and the loop doesn't run.
  for (int32_t i = 1; i <= last; ++i) {
    uint32_t level = 0;
    if (!m_volumeLevels.GetAt(i - 1, &level)) continue;
    // Levels are unsigned but the ini stores signed numbers, so 0xFFFFFFFF is written as -1.
    // LoadVolumeMeter casts back and recovers the same bits.
    if (!SetInt(ini, Key("%s%d", "VolumeMeterVolumeLevel", i).c_str(),
                static_cast<int32_t>(level))) {
      return false;
    }
  }
  return true;
}

bool C_CueWeaveInfoMgr::SaveUserValues(I_CUIniFile* ini) {
  if (!SetInt(ini, "UserFunctionCallLevel", m_UserFunctionCallLevel)) return false;
  // These three are figures of the last build: a failed write of one does
  // not make the project unsaved.
  SetInt(ini, "UserTimerType", m_UserTimerType);
  SetInt(ini, "CWUsedRamSize", m_CWUsedRamSize);
  SetInt(ini, "CWUsedStackSize", m_CWUsedStackSize);
  return SetInt(ini, "KeyPadDetectDelay", m_KeyPadDetectDelay) &&
         SetInt(ini, "ScanDelayCount", m_ScanDelayCount) &&
         SetInt(ini, "UserDefinedPinInfo", m_UserDefinedPinInfo);
}

bool C_CueWeaveInfoMgr::SavePinInfo(I_CUIniFile* ini, const char* prefix,
                                    C_UserDefinedPinInfoList& list) {
  // The order matters to the writes below, which pick suffixes by position; the clean-up loop uses
  // the same array, so it removes exactly the kinds of key written here.
  static constexpr const char* kSuffixes[] = {"_KeyOrder", "_PortIndex", "_PinIndex"};
  const int32_t count = list.GetCount();
  if (!SetInt(ini, Key(prefix, "Num").c_str(), count)) return false;
  for (int32_t i = 1; i <= count; ++i) {
    const C_UserDefinedPinInfo* item = list.GetAt(i - 1);
    const C_CUString base = Key("%s%d", prefix, i);
    if (!SetInt(ini, Key(base.c_str(), kSuffixes[0]).c_str(), item->m_keyOrder) ||
        !SetInt(ini, Key(base.c_str(), kSuffixes[1]).c_str(), item->m_portIndex) ||
        !SetInt(ini, Key(base.c_str(), kSuffixes[2]).c_str(), item->m_pinIndex)) {
      return false;
    }
  }
  // Items of an older, longer list go from the same ini object (not from
  // the file behind it), so that what is saved is exactly what is held.
  for (int32_t i = count + 1;; ++i) {
    const C_CUString base = Key("%s%d", prefix, i);
    int deleted = 0;
    for (const char* suffix : kSuffixes) {
      // The results are summed so that an item with just one of its three keys left still counts
      // as present.
      deleted += ini->DeleteKey(kSection, Key(base.c_str(), suffix).c_str());
    }
    // The first number without any key ends the walk. If five items were stored and three are held
    // now, 4 and 5 are deleted, 6 deletes nothing and the loop stops.
    if (deleted == 0) break;
  }
  return true;
}

// ---- Load ---------------------------------------------------------------------

int C_CueWeaveInfoMgr::Load(I_CUIniFile* ini) {
  // A null ini leaves the current settings as they are. Past this point missing keys are not
  // errors, so the result depends solely on the configuration's own Load.
  if (!ini) return 0;
  LoadIntegers(ini);
  LoadRandomRanges(ini);
  LoadNames(ini, kKeyMatrixName, m_keyMatrixNames);
  LoadNames(ini, kDirectTriggerName, m_directTriggerNames);
  LoadNames(ini, kOutputPinName, m_outputPinNames);
  LoadValueNames(ini, kKeyMatrixDebounce, m_keyMatrixDebounceTimes);
  LoadValueNames(ini, kDirectTriggerDebounce, m_directTriggerDebounceTimes);
  m_modePinDebounceTime.m_name = GetText(ini, Key(kModePinDebounce, "_Name").c_str());
  m_modePinDebounceTime.m_value = GetInt(ini, Key(kModePinDebounce, "_Value").c_str(), 0);
  m_SynthesisLibrary = GetText(ini, "SynthesisLibrary");
  LoadValueNames(ini, kADCConversionRate, m_adcConversionRates);
  LoadVolumeMeter(ini);
  // The defaults 2 here and 1 for "ScanDelayCount" equal the members' initial values in the class,
  // so a section without these keys loads like a fresh object. Change them together.
  m_UserFunctionCallLevel = GetInt(ini, "UserFunctionCallLevel", 2);
  m_UserTimerType = GetInt(ini, "UserTimerType", 0);
  m_CWUsedRamSize = GetInt(ini, "CWUsedRamSize", 0);
  m_CWUsedStackSize = GetInt(ini, "CWUsedStackSize", 0);
  m_KeyPadDetectDelay = GetInt(ini, "KeyPadDetectDelay", 0);
  m_ScanDelayCount = GetInt(ini, "ScanDelayCount", 1);
  m_UserDefinedPinInfo = GetInt(ini, "UserDefinedPinInfo", 0);
  LoadPinInfo(ini, kUserKeyMatrix, m_userKeyMatrixPins);
  LoadPinInfo(ini, kUserDirectTrigger, m_userDirectTriggerPins);
  LoadPinInfo(ini, kUserModePin, m_userModePins);
  LoadPinInfo(ini, kUserOutputPin, m_userOutputPins);
  LoadPinInfo(ini, kUserADCPin, m_userADCPins);
  // The synthesis-library configuration travels with this section.
  return m_synthLibConfig ? m_synthLibConfig->Load(ini) : 1;
}

void C_CueWeaveInfoMgr::LoadIntegers(I_CUIniFile* ini) {
  // These numbers are taken as read, without bounding, since none of them drives a loop in this
  // class. The volume-meter pin count does, and is therefore read in LoadVolumeMeter.
  m_KeyMatrixInputPinNum = GetInt(ini, "KeyMatrixInputPinNum", 0);
  m_KeyMatrixOutputPinNum = GetInt(ini, "KeyMatrixOutputPinNum", 0);
  m_ADCPinNum = GetInt(ini, "ADCPinNum", 0);
  m_ModePinNum = GetInt(ini, "ModePinNum", 0);
  m_DirectTriggerNum = GetInt(ini, "DirectTriggerNum", 0);
  m_OutputPinNum = GetInt(ini, "OutputPinNum", 0);
  m_EventNum = GetInt(ini, "EventNum", 0);
  m_InstrumentNum = GetInt(ini, "InstrumentNum", 0);
  m_DefaultSampleRate = GetInt(ini, "DefaultSampleRate", 0);
  m_DefaultLeftVolume = GetInt(ini, "DefaultLeftVolume", 0);
  m_DefaultRightVolume = GetInt(ini, "DefaultRightVolume", 0);
  m_SystemClockFrequency = GetInt(ini, "SystemClockFrequency", 0);
  m_SpeakerTypeValue = GetInt(ini, "SpeakerTypeValue", 0);
  m_ExtIndirectJumpTableSize = GetInt(ini, "ExtIndirectJumpTableSize", 0);
  m_OptionalFunctionFlag = GetInt(ini, "OptionalFunctionFlag", 0);
}

void C_CueWeaveInfoMgr::LoadRandomRanges(I_CUIniFile* ini) {
  m_randomRanges.RemoveAll();
  const int32_t count = BoundedCount(GetInt(ini, "RandomRangeNum", 0));
  for (int32_t i = 1; i <= count; ++i) {
    // The result is ignored: a range that finds no memory is left out and the rest still load.
    AddRandomRange(GetInt(ini, Key("%s%d_LowerBound", "RandomRange", i).c_str(), 0),
                   GetInt(ini, Key("%s%d_UpperBound", "RandomRange", i).c_str(), 0));
  }
}

void C_CueWeaveInfoMgr::LoadNames(I_CUIniFile* ini, const char* prefix, C_CUStringList& list) {
  // AddList appends, so without this a second load would double the names.
  list.RemoveAll();
  list.AddList(ini->GetStringList(kSection, prefix, CHECK_NONE, REPORT_SILENT));
}

void C_CueWeaveInfoMgr::LoadValueNames(I_CUIniFile* ini, const char* prefix,
                                       C_ValueNameList& list) {
  list.RemoveAll();
  // The count key alone sets how many items are read. An item number within the count whose value
  // key is absent still becomes an item, with value 0.
  const int32_t count = BoundedCount(GetInt(ini, Key(prefix, "Num").c_str(), 0));
  for (int32_t i = 1; i <= count; ++i) {
    auto* item = new (std::nothrow) C_ValueName;
    if (!item) continue;
    const C_CUString base = Key("%s%d", prefix, i);
    item->m_name = GetText(ini, Key(base.c_str(), "_Name").c_str());
    item->m_value = GetInt(ini, Key(base.c_str(), "_Value").c_str(), 0);
    list.Add(item);
  }
}

void C_CueWeaveInfoMgr::LoadVolumeMeter(I_CUIniFile* ini) {
  // The pin count bounds the level walk, and is kept bounded so that a
  // later save walks no further.
  m_VolumeMeterPinNum = BoundedCount(GetInt(ini, "VolumeMeterPinNum", 0));
  m_VolumeMeterLEDOnValue = GetInt(ini, "VolumeMeterLEDOnValue", 1);
  m_volumeLevels.RemoveAll();
  // Runs to the pin count, not to the number of keys found, so normally there are as many levels
  // as pins after a load, with 0 for each missing key.
  for (int32_t i = 1; i <= m_VolumeMeterPinNum; ++i) {
    m_volumeLevels.Add(
        static_cast<uint32_t>(GetInt(ini, Key("%s%d", "VolumeMeterVolumeLevel", i).c_str(), 0)));
  }
}

void C_CueWeaveInfoMgr::LoadPinInfo(I_CUIniFile* ini, const char* prefix,
                                    C_UserDefinedPinInfoList& list) {
  list.RemoveAll();
  const int32_t count = BoundedCount(GetInt(ini, Key(prefix, "Num").c_str(), 0));
  for (int32_t i = 1; i <= count; ++i) {
    auto* item = new (std::nothrow) C_UserDefinedPinInfo;
    if (!item) continue;
    const C_CUString base = Key("%s%d", prefix, i);
    // Each of the three numbers falls back to 0 separately, so an item saved without a key order
    // keeps its port and pin.
    item->m_keyOrder = GetInt(ini, Key(base.c_str(), "_KeyOrder").c_str(), 0);
    item->m_portIndex = GetInt(ini, Key(base.c_str(), "_PortIndex").c_str(), 0);
    item->m_pinIndex = GetInt(ini, Key(base.c_str(), "_PinIndex").c_str(), 0);
    list.Add(item);
  }
}

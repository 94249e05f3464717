#include "engine/SettingsSync.h"

#include "interfaces/hub/CueWeaveInfoMgr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>
#include <string>

namespace {

using C = E_SettingCompare;

// The synthesis-library configuration: what RefreshProjectInfo compares,
// and what the copy takes beyond it. Left out of both: the LCD and SPI
// select settings, the later touch-key thresholds and modes, the stack and
// speech-level adjustments.
const S_SettingRule kSynthRules[] = {
    {"NeedAdjustSpeechVolume", C::kNo, true},
    {"NeedReduceSpeechVolume", C::kNo, true},
    {"NeedAdjustMelodyVolume", C::kNo, true},
    {"ToneMelodyNums", C::kNo, true},
    {"WinMelodyNums", C::kNo, true},
    {"VoiceMelodyNums", C::kNo, true},
    {"CH10FixedToMidi1", C::kNo, true},
    {"MultiChannelControl", C::kNo, true},
    {"CH10UsedChannel", C::kNo, true},
    {"LouderSpeechEnable", C::kNo, true},
    {"DynamicChannel", C::kNo, true},
    {"FWLibUsePage0Ram", C::kNo, true},
    {"MixPlaySpeechMidi", C::kNo, true},
    {"EnableLCD", C::kNo, false},
    {"EnableLCDGray", C::kNo, false},
    {"EnableStdSPI", C::kNo, false},
    {"LCDLIBTYPE", C::kNo, false},
    {"LCDCOMSEG", C::kNo, false},
    {"LCDFUNCTIONS", C::kNo, false},
    {"LCDWIDTH", C::kNo, false},
    {"LCDHIGH", C::kNo, false},
    {"UseSpecialLCDLib", C::kNo, false},
    {"UseLCDKeyScan", C::kNo, false},
    {"LCDKeyScanType", C::kNo, false},
    {"SPIROMSelectPin", C::kNo, false},
    {"SPIFlashSelectPin", C::kNo, false},
    {"SwitchBankFlag", C::kNo, false},
    {"SupportGPIO_SPI", C::kNo, false},
    {"TouchKeyThreshold%d_%d", C::kNo, false},
    {"TouchKeyModePort%d", C::kNo, false},
    {"TouchKeyModePin%d", C::kNo, false},
    {"UserDefinedStackSize", C::kNo, false},
    {"UserDefinedStackEnable", C::kNo, false},
    {"ISCueWeave", C::kNo, false},
    {"EnableSpeechDBAdjustment", C::kNo, false},
    {"SpeechDBAdjustmentValue", C::kNo, false},
    // An event entry counts in its low three bytes.
    {"LFFC_Evt%dBP%d", C::kLow24, true},
};

// The CueWeave settings: the clock and the RAM figures are copied without
// counting as a change; the defaults and the names are neither.
const S_SettingRule kCueWeaveRules[] = {
    {"SystemClockFrequency", C::kNo, true},
    {"CWUsedRamSize", C::kNo, true},
    {"CWUsedStackSize", C::kNo, true},
    {"DefaultSampleRate", C::kNo, false},
    {"DefaultLeftVolume", C::kNo, false},
    {"DefaultRightVolume", C::kNo, false},
    {"ExtIndirectJumpTableSize", C::kNo, false},
    {"KeyMatrixName%s", C::kNo, false},
    {"DirectTriggerName%s", C::kNo, false},
    {"OutputPinName%s", C::kNo, false},
    // The value lists count by value: their names are copied only.
    {"%s_Name", C::kNo, true},
};

// The Flexpin pin map: a pin whose conversion is off on both sides counts
// by nothing; the timer and the RAM figures are copied only.
const S_SettingRule kFlexpinRules[] = {
    {"Pin%d_%s", C::kIfPinUsed, true},
    {"FirmwarePWMTimer", C::kNo, true},
    {"UsedRAMSize", C::kNo, true},
    {"UsedStackSize", C::kNo, true},
    {"ProjSubType", C::kNo, true},
};

const S_SettingRule kDefaultRule = {"", C::kYes, true};

const S_SettingRule& RuleOf(const S_SettingsTable& table, const char* key) {
  for (size_t i = 0; i < table.count; ++i) {
    if (MatchSettingKey(table.rules[i].pattern, key)) return table.rules[i];
  }
  return kDefaultRule;
}

// The keys of the section on both sides, each once, in byte order.
std::vector<std::string> KeysOf(C_CUIniFile& a, C_CUIniFile& b, const char* section) {
  std::vector<std::string> keys;
  a.AppendKeyNames(section, keys);
  b.AppendKeyNames(section, keys);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// The value (copied: the ini's text may not outlive its next call), or
// nothing when the key is absent or removed (an empty value counts as none).
std::optional<std::string> ValueOf(I_CUIniFile& ini, const char* section, const std::string& key) {
  const char* value = ini.GetString(section, key.c_str(), 0, 0);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

bool PinUsed(I_CUIniFile& ini, const char* section, const std::string& key) {
  const size_t underscore = key.find('_');
  const std::string convert = key.substr(0, underscore) + "_Convert";
  const std::optional<std::string> value = ValueOf(ini, section, convert);
  return value && std::strtol(value->c_str(), nullptr, 0) != 0;
}

bool ValuesDiffer(const S_SettingRule& rule, const std::optional<std::string>& a,
                  const std::optional<std::string>& b) {
  if (!a || !b) return a.has_value() != b.has_value();
  if (rule.compare == C::kLow24) {
    const unsigned long x = std::strtoul(a->c_str(), nullptr, 0) & 0xFFFFFFul;
    const unsigned long y = std::strtoul(b->c_str(), nullptr, 0) & 0xFFFFFFul;
    return x != y;
  }
  return *a != *b;
}

}  // namespace

const S_SettingsTable kSynthLibSettings = {"SynthLibConfigInfo", kSynthRules,
                                           sizeof kSynthRules / sizeof kSynthRules[0]};
const S_SettingsTable kCueWeaveSettings = {"CueWeaveInfo", kCueWeaveRules,
                                           sizeof kCueWeaveRules / sizeof kCueWeaveRules[0]};
const S_SettingsTable kFlexpinSettings = {"FlexpinPinMapInfo", kFlexpinRules,
                                          sizeof kFlexpinRules / sizeof kFlexpinRules[0]};

bool MatchSettingKey(const char* pattern, const char* key) {
  if (!pattern || !key) return false;
  if (*pattern == '\0') return *key == '\0';
  if (pattern[0] == '%') {
    size_t skip = 0;
    bool digits = false;
    if (std::strncmp(pattern, "%d", 2) == 0) {
      skip = 2;
      digits = true;
    } else if (std::strncmp(pattern, "%02d", 4) == 0) {
      skip = 4;
      digits = true;
    } else if (std::strncmp(pattern, "%s", 2) == 0) {
      skip = 2;
    }
    if (skip > 0) {
      // One character at least, then every longer run.
      for (const char* end = key + 1; end <= key + std::strlen(key); ++end) {
        if (digits && !std::isdigit(static_cast<unsigned char>(end[-1]))) return false;
        if (MatchSettingKey(pattern + skip, end)) return true;
      }
      return false;
    }
  }
  return *pattern == *key && MatchSettingKey(pattern + 1, key + 1);
}

bool KeyEntryMapActionsDiffer(I_CUList<I_KeyEntryMapAction>* a, I_CUList<I_KeyEntryMapAction>* b) {
  const int32_t count = a ? a->GetCount() : 0;
  if (count != (b ? b->GetCount() : 0)) return true;
  const auto text = [](const char* value) { return std::string(value ? value : ""); };
  for (int32_t i = 0; i < count; ++i) {
    I_KeyEntryMapAction* x = a->GetAt(i);
    I_KeyEntryMapAction* y = b->GetAt(i);
    if (!x || !y) return x != y;
    if (text(x->GetKeyEntry()) != text(y->GetKeyEntry()) || text(x->GetAction()) != text(y->GetAction())) {
      return true;
    }
  }
  return false;
}

bool SettingsDiffer(const S_SettingsTable& table, C_CUIniFile& a, C_CUIniFile& b) {
  // Both sides' keys: a key that one side lacks is a difference, so no
  // list can hide an added or a removed entry.
  for (const std::string& key : KeysOf(a, b, table.section)) {
    const S_SettingRule& rule = RuleOf(table, key.c_str());
    if (rule.compare == C::kNo) continue;
    if (rule.compare == C::kIfPinUsed && !PinUsed(a, table.section, key) &&
        !PinUsed(b, table.section, key)) {
      continue;
    }
    if (ValuesDiffer(rule, ValueOf(a, table.section, key), ValueOf(b, table.section, key))) {
      return true;
    }
  }
  return false;
}

void CopySettings(const S_SettingsTable& table, C_CUIniFile& from, C_CUIniFile& to) {
  for (const std::string& key : KeysOf(from, to, table.section)) {
    if (!RuleOf(table, key.c_str()).copied) continue;
    const std::optional<std::string> value = ValueOf(from, table.section, key);
    if (value) {
      to.SetString(table.section, key.c_str(), value->c_str(), 1, 0, 0);
    } else {
      to.DeleteKey(table.section, key.c_str());
    }
  }
}

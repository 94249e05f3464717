// The build keeps its own copies of the host's three settings objects (the
// synthesis-library configuration, the CueWeave settings, the Flexpin pin
// map). Each object writes and reads one section of an ini file; the copies
// are compared and copied through those sections, key by key, as the rule
// tables below say: which keys count as a difference, which are copied.
// Keys that a table does not name are compared and copied. What a CueWeave
// settings object holds outside its section (its key-entry map actions and
// its value without a key) is compared and copied apart (see below).
#pragma once
#include "common/CUIniFile.h"
#include "common/CUList.h"

#include <cstddef>

enum class E_SettingCompare {
  kNo,        // never a difference
  kYes,       // the texts differ (case-sensitive)
  kLow24,     // the low three bytes of the numbers differ
  kIfPinUsed  // as kYes, unless the pin's "Pin<n>_Convert" is 0 on both sides
};

// One row: a key pattern ("%d" and "%02d" stand for a run of digits, "%s"
// for any non-empty text), how it is compared, whether it is copied.
struct S_SettingRule {
  const char* pattern;
  E_SettingCompare compare;
  bool copied;
};

struct S_SettingsTable {
  const char* section;
  const S_SettingRule* rules;
  size_t count;
};

extern const S_SettingsTable kSynthLibSettings;
extern const S_SettingsTable kCueWeaveSettings;
extern const S_SettingsTable kFlexpinSettings;

// True when the key matches the pattern (see S_SettingRule), case-sensitive.
bool MatchSettingKey(const char* pattern, const char* key);

// True when a key of either section (a from ini a, b from ini b) that the
// table compares differs; a key on one side only is a difference.
bool SettingsDiffer(const S_SettingsTable& table, C_CUIniFile& a, C_CUIniFile& b);

// Writes every key of `from` that the table copies into `to` (the
// destination's own section); a copied key that `from` lacks is removed
// from `to`.
void CopySettings(const S_SettingsTable& table, C_CUIniFile& from, C_CUIniFile& to);

class I_KeyEntryMapAction;

// True when two key-entry map action lists differ: in their length, or in
// an item's key entry or action at the same place (case-sensitive). A
// length difference counts, so that an item added on either side is a
// difference. Null lists count as empty.
bool KeyEntryMapActionsDiffer(I_CUList<I_KeyEntryMapAction>* a, I_CUList<I_KeyEntryMapAction>* b);

/*
 * Checks the instruments and drums that a reader supplies against the limits of a chip, and
 * registers their sample files and indexes with the module information manager. Check is the whole
 * run: Init builds the message sink and the limits, each index then passes the envelope, file,
 * sample-rate and key-range rules, and Reset drops the state. The verdict is the sink's error
 * count, not the results of the per-index checks, so a rule makes a run fail only by reporting an
 * error. Most helpers depend on the chip name, sink and limits that Init sets.
 */
#include "resources/instrument/IDTCheck720x.h"

#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "interfaces/hub/PrjStat.h"
#include "platform/MessageBox.h"
#include "resources/instrument/InsInfoAgent.h"

#include <strings.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// The sink is built on this table and reports pass a kIdtMsg constant as the index, so entries
// must keep their positions. The number of %s in an entry is the number of texts a report has to
// pass after the line.
const char* const kIdtMessages[kIdtMessageCount] = {
    "Error 0001 (%d): System error or low memory or resource.",
    "Error 0101 (%d): Illegal statement or statement not supported.",
    "Error 0102 (%d): Illegal parameter - %s.",
    "Error 0104 (%d): %s must be %s.",
    "Error 0105 (%d): %s not supported.",
    "Error 0106 (%d): %s not existed.",
    "Error 0107 (%d): %s is not %s format.",
    "Warning 1001 (%d): %s has multiple loops in DefDrum.",
    "Warning 1002 (%d): Count defined is larger than required.",
    ("Warning 1003 (%d): One of audio file is located in external, but equation is located in "
     "internal."),
    "Warning 1004 (%d): Size defined is larger than required.",
    "Warning 1005 (%d): %s defined unity note pitch not the same as %s.",
};

namespace {

constexpr const char* kTitle = "IDT Checker";
// Note 119 is the last one of a full octave: 119 % 12 = 11 gives "B" and 119 / 12 - 1 gives octave
// 8.
constexpr int32_t kLastNote = 119;

// The closing null ends the loop in ChipStartsWith, so each of these lists must keep it.
const char* const k640TypeChips[] = {"R640D", "R640C", "R640J", "K640", "K390", "K720L", "K630",
                                     nullptr};
// "K720" also matches a K720L by prefix. Code that uses this list has to deal with the K720L
// first, as Is720Type and ChooseLimits do.
const char* const k720TypeChips[] = {"R720", "K720", "R830C", "K310", "K370A090", nullptr};
const char* const kK720L[] = {"K720L", nullptr};
// Drums run from index 0 on these chips, from 35 elsewhere.
const char* const kFullDrumRangeChips[] = {"R640D", "R640C", "R640J", "R390", "K640",
                                           "K390",  "K720L", "K630",  nullptr};
// Later samples continue right after the earlier one on these chips.
const char* const kContinuingKeyChips[] = {"R380", "R390", "R370", "K370", nullptr};

bool StartsWith(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// A value within [low, high]; NaN and infinities are never within.
bool Within(float value, float low, float high) {
  return std::isfinite(value) && value >= low && value <= high;
}

// The kinds of sample resources.
constexpr int32_t kKindInstrument = 10;
constexpr int32_t kKindVoice = 25;
constexpr int32_t kKindVoiceHQ = 26;

}  // namespace

C_IDTCheck720x::C_IDTCheck720x() : m_title(kTitle) {}

C_IDTCheck720x::~C_IDTCheck720x() = default;

// An empty chip name matches no list, because every prefix in them has at least one character.
// Such a name therefore gets the defaults: the 640x limits and drums 35 to 81.
bool C_IDTCheck720x::ChipStartsWith(const char* const* prefixes) const {
  for (; *prefixes; ++prefixes) {
    if (StartsWith(m_chipName.c_str(), *prefixes)) return true;
  }
  return false;
}

bool C_IDTCheck720x::Is640Type() const { return ChipStartsWith(k640TypeChips); }

// A K720L counts as a 640 type only, although its name also starts with "K720".
bool C_IDTCheck720x::Is720Type() const {
  return !ChipStartsWith(kK720L) && ChipStartsWith(k720TypeChips);
}

// The counts live in the sink, so they read 0 before Init and again once Check has returned,
// because Reset drops the sink.
int32_t C_IDTCheck720x::GetErrorCount() const { return m_sink ? m_sink->GetErrorCount() : 0; }

int32_t C_IDTCheck720x::GetWarningCount() const {
  return m_sink ? m_sink->GetWarningCount() : 0;
}

// Formats everything into one text, which suits messages with a single %s; those with two go to
// the sink directly. Without a sink the report is dropped, and a text longer than 511 characters
// is cut.
void C_IDTCheck720x::ReportText(uint32_t index, int32_t line, const char* format, ...) {
  if (!m_sink) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_sink->ReportError(index, line, text);
}

// --- Init, Check, Reset ------------------------------------------------------

bool C_IDTCheck720x::Init(I_Idtscan* reader, const char* chipName, const char* searchFolders,
                          platform::HWND window, I_ModuleStatInfoMgr* moduleInfo) {
  m_chipName = chipName ? chipName : "";
  m_window = window;
  m_reader = reader;
  m_moduleInfo = moduleInfo;
  SplitToStringList(searchFolders, &m_searchFolders);
  // Dropped before the first early return, so that a failed Init leaves no sink or limits of an
  // earlier run behind.
  m_sink.reset();
  m_limits.reset();
  // There is no sink yet at this point, so the failure can only be shown in a message box.
  if (!m_reader) {
    ShowMessageBoxF(nullptr, kTitle, "%s", platform::MB_ICONERROR | platform::MB_OK,
                    "ZIZ Ovozod data not available!! System error.\n");
    return false;
  }
  const char* fileName = m_reader->GetFileName();
  // With a window the lines go to it, together with the file name; without one a popup sink takes
  // the messages.
  if (m_window) {
    m_sink.reset(new (std::nothrow)
                     C_ErrWnd(kTitle, kIdtMessages, kIdtMessageCount, m_window, fileName));
  } else {
    m_sink.reset(new (std::nothrow) C_ErrPopup(kTitle, kIdtMessages, kIdtMessageCount));
  }
  if (!m_sink) {
    ShowMessageBoxF(nullptr, kTitle, "%s", platform::MB_ICONERROR | platform::MB_OK,
                    "System error or low memory or resource.");
    return false;
  }
  m_idtFile = fileName ? fileName : "";
  // Must come before ChooseLimits, which hands the clock value and divider mode to the
  // constructors of some limit classes.
  ReadClockSettings();
  ChooseLimits();
  return true;
}

void C_IDTCheck720x::ReadClockSettings() {
  // Both values are cleared first, so without a hub or its clock interface the limits are built
  // with zeros and not with those of an earlier run.
  m_clockValue = 0;
  m_dividerMode = 0;
  void* object = nullptr;
  if (!m_moduleInfo || !m_moduleInfo->QueryInterface(kHubCueWeaveInfo, &object) || !object) return;
  auto* settings = static_cast<I_CueWeaveInfoMgr2*>(object);
  m_clockValue = settings->GetSystemClockFrequency();
  m_dividerMode = settings->GetExtraValue1();
}

void C_IDTCheck720x::ChooseLimits() {
  static const char* const kR640D[] = {"R640D", "R640C", "R640J", nullptr};
  static const char* const kQD41[] = {"R55QD41", nullptr};
  static const char* const k640H[] = {"K640", "K390", "K630", nullptr};
  C_IDTCheckInfo720x* limits;
  // The first match wins. K720L has to be tested before the 720 list, whose "K720" prefix would
  // otherwise give it the 720x limits.
  if (ChipStartsWith(kK720L))
    limits = new (std::nothrow) C_IDTCheckInfo640Hx(m_clockValue, m_dividerMode);
  else if (ChipStartsWith(k720TypeChips))
    limits = new (std::nothrow) C_IDTCheckInfo720x;
  else if (ChipStartsWith(kR640D))
    limits = new (std::nothrow) C_IDTCheckInfo640Dx(m_clockValue, m_dividerMode);
  else if (ChipStartsWith(kQD41))
    limits = new (std::nothrow) C_IDTCheckInfoQD41x;
  else if (ChipStartsWith(k640H))
    limits = new (std::nothrow) C_IDTCheckInfo640Hx(m_clockValue, m_dividerMode);
  else
    limits = new (std::nothrow) C_IDTCheckInfo640x;
  // This may store null when the allocation failed. Init still succeeds then, but no sample rate
  // passes as valid and the key ranges shrink to 0.
  m_limits.reset(limits);
}

bool C_IDTCheck720x::Check(I_Idtscan* reader, const char* chipName, const char* searchFolders,
                           int32_t spare, platform::HWND window,
                           I_ModuleStatInfoMgr* moduleInfo) {
  m_spare = spare;
  bool result = false;
  if (Init(reader, chipName, searchFolders, window, moduleInfo)) {
    // A chip in the list has its drums checked from 0 to 127, any other from 35 to 81; drums
    // outside that range are not looked at.
    const int32_t low = ChipStartsWith(kFullDrumRangeChips) ? 0 : 35;
    const int32_t high = ChipStartsWith(kFullDrumRangeChips) ? 127 : 81;
    // Searching down from the top finds the last index in use. With instruments 0 and 5 only, the
    // loop below runs from 0 to 5, and the empty ones between return false without a report. With
    // none at all it ends at -1 and the loop does not run.
    int32_t lastInstrument = 127;
    while (lastInstrument >= 0 && !m_reader->GetInstrument(lastInstrument)) --lastInstrument;
    int32_t lastDrum = high;
    while (lastDrum >= low && !m_reader->GetDrum(lastDrum)) --lastDrum;
    for (int32_t i = 0; i <= lastInstrument; ++i) CheckInstrument(i, 1);
    for (int32_t d = low; d <= lastDrum; ++d) CheckDrum(d, 1);
    // Has to be read before Reset, which drops the sink and its count. The reset itself also runs
    // after a failed Init.
    result = GetErrorCount() == 0;
  }
  Reset();
  return result;
}

// The sink and the limits are owned and freed here; the window and the reader are borrowed, so
// only the pointers are cleared.
void C_IDTCheck720x::Reset() {
  m_sink.reset();
  m_chipName = "";
  m_searchFolders.RemoveAll();
  m_window = nullptr;
  m_reader = nullptr;
  m_limits.reset();
}

// --- Per index ---------------------------------------------------------------

bool C_IDTCheck720x::CheckInstrument(int32_t index, int32_t registerResources) {
  I_IdtInstrument* instrument = m_reader ? m_reader->GetInstrument(index) : nullptr;
  // The envelope comes first: when it fails, the instrument's samples are neither checked nor
  // registered.
  if (!instrument || !m_sink || !CheckEnvelope(instrument)) return false;
  const bool voice = instrument->IsVoiceMelody();
  if (voice && !CheckVoiceMelody(instrument->GetVoiceFile(), instrument)) return false;
  // The first sample that passes its file check decides for the whole instrument. With samples of
  // HQ 1, 1, 0 the third is reported and skipped, while the check goes on with the rest.
  int hq = -1;  // not yet set
  for (uint32_t i = 0; i < instrument->GetSampleCount(); ++i) {
    I_IdtSample* sample = instrument->GetSample(i);
    if (!sample) continue;
    if (!voice) {
      if (!CheckSampleFile(sample)) return false;
      if (hq < 0) hq = sample->IsHQ();
      if (sample->IsHQ() != hq) {
        ReportText(kIdtMsgNotSupported, sample->GetLine(), "%s voice melody and HQ in same INS%d",
                   sample->GetFileName(), static_cast<int>(index));
        continue;
      }
      // Set before the registration below, which reads the type again from the instrument.
      instrument->SetType(sample->IsHQ() ? 3 : 2);
    }
    // A refused rate skips only this sample, so one run can report several bad samples of an
    // instrument.
    if (!IsValidSampleRate(sample->GetSampleRate())) {
      ReportText(kIdtMsgNotSupported, sample->GetLine(), "%s sample rate %d",
                 sample->GetFileName(), static_cast<int>(sample->GetSampleRate()));
      continue;
    }
    if (registerResources &&
        !RegisterSampleResource(sample->GetPath(), m_idtFile.c_str(), sample->GetLine(),
                                sample->IsHQ(), instrument->GetType())) {
      continue;
    }
    CheckCent(sample);
  }
  // Type 1 instruments are exempt from the key-range rules; for others a broken range also keeps
  // the index from being registered.
  const bool result = instrument->GetType() == 1 || CheckKeyRanges(instrument);
  if (!result) return false;
  if (voice) {
    RegisterIndex(static_cast<uint32_t>(index), instrument->GetVoiceFile()->GetPath());
  } else {
    // The index text is the paths of all samples joined without a separator, "a.wav" and "b.wav"
    // giving "a.wavb.wav". Samples that were reported and skipped above are included.
    std::string paths;
    for (uint32_t i = 0; i < instrument->GetSampleCount(); ++i) {
      if (I_IdtSample* sample = instrument->GetSample(i)) paths += sample->GetPath();
    }
    RegisterIndex(static_cast<uint32_t>(index), paths.c_str());
  }
  return true;
}

bool C_IDTCheck720x::CheckDrum(int32_t index, int32_t registerResources) {
  I_IdtInstrument* drum = m_reader ? m_reader->GetDrum(index) : nullptr;
  if (!drum || !m_sink || !CheckDrumEnvelope(drum)) return false;
  if (drum->IsVoiceMelody()) {
    if (!CheckDrumVoiceFile(drum->GetVoiceFile(), drum)) return false;
  } else if (I_IdtSample* own = drum->GetDrumSample()) {
    if (!CheckDrumSampleFile(own)) return false;
  }
  I_IdtSample* sample = drum->GetDrumSample();
  // Without a drum sample nothing is registered, even if the voice file passed its check.
  if (!sample) return false;
  bool result = true;
  if (!IsValidDrumSampleRate(sample->GetSampleRate())) {
    ReportText(kIdtMsgNotSupported, sample->GetLine(), "%s sample rate %d",
               sample->GetFileName(), static_cast<int>(sample->GetSampleRate()));
    result = false;
  } else if (registerResources) {
    // A new drum resource gets kind 26.
    result = RegisterSampleResource(sample->GetPath(), m_idtFile.c_str(), sample->GetLine(), 1,
                                    2) != nullptr;
  }
  // Instruments use indexes 0 to 127 and drums follow from 128, so drum 35 is registered as 163.
  // This happens even when the sample rate was refused.
  RegisterIndex(static_cast<uint32_t>(index) + 128, sample->GetPath());
  return result;
}

void C_IDTCheck720x::RegisterIndex(uint32_t index, const char* text) {
  void* object = nullptr;
  if (!m_moduleInfo || !m_moduleInfo->QueryInterface(kHubInstrumentIndexInfo, &object) || !object)
    return;
  auto* indexes = static_cast<I_InstrumentIndexInfo*>(object);
  // The first text registered for an index stays; a later one does not replace it.
  if (!indexes->IsIndexUsed(index)) indexes->SetIndex(index, text, 0);
}

// --- Limits ------------------------------------------------------------------

void C_IDTCheck720x::GetKeyRange(uint32_t sampleRate, int32_t* down, int32_t* up) {
  // Zero in both directions leaves the unity note as the only key within reach.
  if (!m_limits) {
    *down = 0;
    *up = 0;
    return;
  }
  m_limits->GetKeyRange(sampleRate, down, up);
}

// Without limits every rate is refused, so a failed allocation cannot let a sample through.
bool C_IDTCheck720x::IsValidSampleRate(uint32_t sampleRate) {
  return m_limits && m_limits->IsValidSampleRate(sampleRate);
}

bool C_IDTCheck720x::IsValidDrumSampleRate(uint32_t sampleRate) {
  return m_limits && m_limits->IsValidDrumSampleRate(sampleRate);
}

bool C_IDTCheck720x::GetVoiceMelodyKeyRange(int32_t rootPitch, int32_t transpose,
                                            int32_t partCount, int32_t* upper, int32_t* lower) {
  // Goes by the chip name alone and builds a temporary rule object, so it does not need m_limits.
  // There are two rule sets here: the 720 types use one, all other names, the empty one included,
  // use the other.
  if (Is720Type()) return C_IDTCheckInfo720x().GetVoiceMelodyKeyRange(rootPitch, transpose, partCount, upper, lower);
  return C_IDTCheckInfo640x().GetVoiceMelodyKeyRange(rootPitch, transpose, partCount, upper,
                                                     lower);
}

// --- Rules -------------------------------------------------------------------

bool C_IDTCheck720x::CheckKeyRanges(I_IdtInstrument* instrument) {
  if (!m_sink) return false;
  // The start value is never compared: the first sample takes the other branch and then stores its
  // own upper key here.
  int32_t prevUpper = 200;
  bool first = true;
  for (uint32_t i = 0; i < instrument->GetSampleCount(); ++i) {
    I_IdtSample* sample = instrument->GetSample(i);
    if (!sample) continue;
    // An unlisted rate leaves the outputs alone: no sample inherits the
    // range of the one before.
    int32_t down = 0, up = 0;
    GetKeyRange(sample->GetSampleRate(), &down, &up);
    const int32_t unity = sample->GetUnityNote(), upper = sample->GetUpperKey();
    int32_t lower;
    if (first) {
      // The first sample's own lower key is not read; its range starts as far down as the rate
      // allows. Unity note 60 with down 24 starts at 36, and unity note 10 would give -14 and so
      // starts at 0.
      lower = unity - down < 0 ? 0 : unity - down;
      if (!(lower <= unity && unity <= upper && lower <= upper)) {
        m_sink->ReportError(kIdtMsgMustBe, sample->GetLine(), "Pitch range", "by order");
        return false;
      }
    } else {
      lower = sample->GetLowerKey();
      // A lower key of 0 counts as not given. After a sample that ends at 59, this one then starts
      // at 60, and on the listed chips it does so whatever its lower key says.
      if (ChipStartsWith(kContinuingKeyChips) || lower == 0) lower = prevUpper + 1;
      // Unlike for the first sample, the unity note may lie below the lower key here; it only must
      // not exceed the upper one.
      if (lower > upper || unity > upper) {
        m_sink->ReportError(kIdtMsgMustBe, sample->GetLine(), "Pitch range", "by order");
        return false;
      }
      // Only an explicit lower key can fail here. After an upper key of 59, a lower key of 58
      // overlaps and 62 leaves a gap; only 60 passes.
      if (lower != prevUpper + 1) {
        char what[64];
        std::snprintf(what, sizeof what, "Unity note index #%d to #%d", static_cast<int>(i - 1),
                      static_cast<int>(i));
        m_sink->ReportError(kIdtMsgMustBe, sample->GetLine(), what,
                            "continue no overlap or has gap");
        return false;
      }
    }
    first = false;
    prevUpper = upper;
    // Unity note 60 with 12 down and 12 up reaches 48 to 72, so an upper key of 75 breaks the
    // rule. For the first sample only the upper side can fail, since its lower key was derived
    // from the same limit.
    if (lower < unity - down || upper > unity + up) {
      char text[128];
      std::snprintf(text, sizeof text, "%s to %s in sample-rate %d", NoteName(unity - down).c_str(),
                    NoteName(unity + up).c_str(), static_cast<int>(sample->GetSampleRate()));
      // The 640 types get a warning and the remaining samples are still checked; on other chips
      // this is an error that ends the check.
      if (Is640Type()) {
        m_sink->ReportWarning(kIdtMsgUnityNote, sample->GetLine(), "The note key-range", text);
      } else {
        m_sink->ReportError(kIdtMsgMustBe, sample->GetLine(), "The note key-range", text);
        return false;
      }
    }
  }
  return true;
}

bool C_IDTCheck720x::CheckEnvelope(I_IdtInstrument* entry) {
  if (!m_sink) return false;
  IdtEnvelope* record = entry->GetEnvelope();
  // An entry without an envelope receives a default one, which is stored in the entry and passes
  // all the rules below.
  if (!record) {
    record = entry->NewEnvelope();
    if (!record) return false;
    record->attack = 0;
    record->decay = 0;
    record->sustain = 1.0f;
    record->release = 0.5f;
    entry->SetEnvelope(record);
  }
  // Each value fails unless it lies within its range, so that NaN and the
  // infinities never pass.
  bool result = true;
  // Collects failures instead of returning at once, so a single call reports every bad value of
  // the envelope.
  const auto rule = [&](bool ok, const char* name, float value, const char* range) {
    if (ok) return;
    ReportText(kIdtMsgNotSupported, record->line, "%s %.3f (%s)", name,
               static_cast<double>(value), range);
    result = false;
  };
  rule(Within(record->sustain, 0, 1), "Sustain", record->sustain, "0 ~ 1");
  // Zero is accepted for attack and decay, as the default envelope needs; release has to be above
  // zero.
  rule(std::isfinite(record->attack) && record->attack >= 0, "Attack", record->attack, ">0");
  rule(std::isfinite(record->decay) && record->decay >= 0, "Decay", record->decay, ">0");
  rule(std::isfinite(record->release) && record->release > 0, "Release", record->release, ">0");
  return result;
}

// Drums follow the same rules, and a drum without an envelope receives the same default.
bool C_IDTCheck720x::CheckDrumEnvelope(I_IdtInstrument* drum) { return CheckEnvelope(drum); }

// Both ends, -99 and 99, are accepted. CheckInstrument ignores the result, so it is the report
// that makes the run fail.
bool C_IDTCheck720x::CheckCent(I_IdtSample* sample) {
  if (!m_sink) return false;
  const float cent = sample->GetCent();
  if (Within(cent, -99.0f, 99.0f)) return true;
  ReportText(kIdtMsgNotSupported, sample->GetLine(), "Cent %.3f (-99 ~ 99)",
             static_cast<double>(cent));
  return false;
}

// --- Resources and names -----------------------------------------------------

I_PrjStatResInfo* C_IDTCheck720x::RegisterSampleResource(const char* name, const char* path,
                                                         int32_t line, int32_t hq,
                                                         int32_t instrumentType) {
  if (!m_moduleInfo || !name) return nullptr;
  // The sample's name is the key: a file used by several instruments has one entry, and only its
  // first use sets the fields and the kind.
  I_PrjStatResInfo* entry = m_moduleInfo->FindResInfo(name);
  if (!entry) {
    entry = m_moduleInfo->AddResInfo(name, path, line);
    if (!entry) return nullptr;
    void* object = nullptr;
    if (entry->QueryInterface(kPrjStatMainPartId, &object) && object) {
      auto* part = static_cast<I_PrjStatResUIDInfo*>(object);
      // A sample file is assembled (flags word 1), placed in internal
      // memory (0), and starts with value 2 set and no known pass-0 size.
      part->SetFlagsWord(1);
      part->SetMemory(0);
      part->SetValue2(1);
      part->SetPass0Size(0);
    }
    // Type 1 gives kind 10 whatever hq says. Otherwise hq decides: 0 gives 25, anything else 26.
    entry->SetIndex(instrumentType == 1 ? kKindInstrument : hq == 0 ? kKindVoice : kKindVoiceHQ);
    return entry;
  }
  const int32_t kind = entry->GetIndex();
  // A known entry keeps its kind and gains a source reference if its kind fits. Kinds 25 and 26
  // fit on every chip, kind 10 only on the 720 types.
  const bool allowed =
      kind == kKindVoice || kind == kKindVoiceHQ || (kind == kKindInstrument && Is720Type());
  if (allowed) {
    entry->AddSourceRef(path, static_cast<uint32_t>(line));
  } else {
    ReportText(kIdtMsgNotSupported, line, "%s same as with %s", name, entry->GetKey());
  }
  // Returned even after the report above, so the caller does not treat the sample as unregistered;
  // the error count carries the failure.
  return entry;
}

C_CUString C_IDTCheck720x::NoteName(int32_t note) {
  static const char* const kPitchClasses[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                              "F#", "G",  "G#", "A",  "A#", "B"};
  if (Is640Type()) {
    // Shifts the name by whole octaves relative to base 4. Note 60 is "C4" with base 4; with base
    // 3 it becomes 48 and reads "C3".
    note += 12 * ((m_reader ? m_reader->GetOctaveBase() : 4) - 4);
    // Callers pass sums such as unity - down that can leave the range. Clamping after the shift
    // keeps the table index below from going negative: -5 becomes 0 and reads "C-1". Chips of
    // other types get "Error" instead of a clamped name.
    if (note < 0) note = 0;
    if (note > kLastNote) note = kLastNote;
  } else if (note < 0 || note > kLastNote) {
    return C_CUString("Error");
  }
  char name[16];
  std::snprintf(name, sizeof name, "%s%d", kPitchClasses[note % 12], note / 12 - 1);
  return C_CUString(name);
}

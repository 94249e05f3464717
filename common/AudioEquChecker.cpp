/*
 * Checks audio equations for a chip: it parses the text into an item list, resolves each sound's
 * file, channel, sample rate or tempo, and reports problems to an output window. CheckEquation
 * also settles formats, looks up and records sounds through a manipulator, and can answer a
 * repeated equation from a memo of checks that passed silently. CheckSynthesis has its own walk
 * and hands the list to a receiver. Both first store the window, source position and chip name in
 * members, where Send and the helpers read them, and both call SetUpForChip before they parse.
 */
#include "common/AudioEquChecker.h"

#include "common/AudioServiceLoader.h"
#include "common/CUErrHandler.h"
#include "common/CULoadDll.h"
#include "common/EquationMgr.h"
#include "common/FmtcatalogReader.h"
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "common/PartfactsLoader.h"
#include "common/ResFileTypes.h"
#include "common/ResInfo.h"
#include "common/ResStatEntry.h"
#include "interfaces/hub/ActionEvents.h"
#include "interfaces/outside/EquationParserApi.h"
#include "platform/File.h"
#include "platform/FileFacts.h"
#include "platform/Path.h"

#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

constexpr const char* kCaption = "Audio Equation Checker";
constexpr uint32_t kEvoFormat = 0x2D;
constexpr uint32_t kMidiType = 9;
constexpr uint32_t kSilenceType = 11;
// Stands in WalkItems for a previous sound that is neither MIDI nor EVO; it is compared with
// previousKind alone and goes into no record.
constexpr uint32_t kSpeechKind = 2;
// Four groups of 7 bits, 28 bits in all, are the longest delta time that a MIDI file allows.
constexpr uint32_t kMaxSilenceTicks = 0x0FFFFFFF;

// What the hub answers for a resource's file title, as a check sees it.
C_EquationCheckMemo::S_Lookup LookUpTitle(I_ModuleStatInfoMgr* hub, const char* title) {
  // StillAnswers compares what is filled in here, so a field added here must be compared there
  // too, or a kept check would outlive a change of it. A null hub answers like one that does not
  // know the title.
  C_EquationCheckMemo::S_Lookup answer;
  answer.title = title;
  I_PrjStatResInfo* entry = hub ? hub->FindResInfoByFile(title) : nullptr;
  if (entry) {
    answer.found = true;
    answer.withMainPart = MainPartOf(entry) != nullptr;
    const char* key = entry->GetKey();
    answer.key = key ? key : "";
    answer.typeCode = entry->GetIndex();
  }
  return answer;
}

// Whether the hub still answers the look-up as it did, without copying
// the answer: a kept check asks this for every title of every use.
bool StillAnswers(I_ModuleStatInfoMgr* hub, const C_EquationCheckMemo::S_Lookup& kept) {
  I_PrjStatResInfo* entry = hub ? hub->FindResInfoByFile(kept.title.c_str()) : nullptr;
  // A title that was unknown and still is counts as unchanged; one that has vanished since does
  // not.
  if (!entry) return !kept.found;
  const char* key = entry->GetKey();
  return kept.found && kept.withMainPart == (MainPartOf(entry) != nullptr) &&
         kept.key == (key ? key : "") && kept.typeCode == entry->GetIndex();
}

// Notes the hub's answer to each title a check looks up (once a title: a
// check that records nothing changes no answer while it runs).
class C_TitleLookupNotes {
 public:
  explicit C_TitleLookupNotes(I_ModuleStatInfoMgr* hub) : m_hub(hub) {}
  void Note(const char* title) {
    // The insert succeeds at a title's first use only, so the hub is asked once and the answers
    // stand in order of first use. A null title is passed over.
    if (title && m_seen.insert(title).second) m_lookups.push_back(LookUpTitle(m_hub, title));
  }
  std::vector<C_EquationCheckMemo::S_Lookup>& Lookups() { return m_lookups; }

 private:
  I_ModuleStatInfoMgr* m_hub;
  std::unordered_set<std::string> m_seen;
  std::vector<C_EquationCheckMemo::S_Lookup> m_lookups;
};

// The project's resource of a title, for the item lists' file lookup.
class C_HubProjectContext final : public I_EquationProjectContext {
 public:
  C_HubProjectContext(I_ModuleStatInfoMgr* hub, C_TitleLookupNotes* notes)
      : m_hub(hub), m_notes(notes) {}
  const char* FindResourceKey(const char* title) override {
    // Noted whether or not a resource is found: a title kept as unknown makes the check run again
    // once such a resource appears.
    if (m_notes) m_notes->Note(title);
    I_PrjStatResInfo* entry = m_hub && title ? m_hub->FindResInfoByFile(title) : nullptr;
    return entry ? entry->GetKey() : nullptr;
  }

 private:
  I_ModuleStatInfoMgr* m_hub;
  C_TitleLookupNotes* m_notes;
};

// Passes a check's look-ups and records on to the caller's manipulator,
// noting the titles looked up and whether anything was recorded.
class C_NotingManipulator final : public I_ResInfoManipulator {
 public:
  C_NotingManipulator(I_ResInfoManipulator* inner, C_TitleLookupNotes* notes)
      : m_inner(inner), m_notes(notes) {}
  int32_t Lookup(const char* resourceName, I_ResInfo* record) override {
    m_notes->Note(resourceName);
    return m_inner->Lookup(resourceName, record);
  }
  int32_t Apply(I_ResInfo* record, const char* sourceFile, int32_t line) override {
    // Set whatever the inner call returns, because an attempt to record is already enough to keep
    // the check out of the memo.
    m_recorded = true;
    return m_inner->Apply(record, sourceFile, line);
  }
  bool Recorded() const { return m_recorded; }

 private:
  I_ResInfoManipulator* m_inner;
  C_TitleLookupNotes* m_notes;
  bool m_recorded = false;
};

bool StartsWith(const char* text, const char* prefix) {
  return text && platform::CompareNoCaseN(text, prefix, std::strlen(prefix)) == 0;
}

bool StartsWithAny(const char* text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes)
    if (StartsWith(text, prefix)) return true;
  return false;
}

// Whether a MIDI file's tick resolution is beyond what the chip plays: over
// 480 ticks a quarter, except on the chips that take any resolution.
bool TicksOverLimit(const char* chip, uint32_t division) {
  // A division of 480 passes and 481 does not. Among the R640 chips the fifth letter decides: D, C
  // and J are exempt, another letter keeps the limit.
  return division > 480 &&
         !StartsWithAny(chip, {"R640D", "R640C", "R640J", "K640", "K720L", "K630"});
}

I_CueWeaveInfoMgr2* CueWeaveOf(I_ModuleStatInfoMgr* hub) {
  void* out = nullptr;
  // Null without a hub or without CueWeave settings; each caller tests for it.
  if (!hub || !hub->QueryInterface(kHubCueWeaveInfo, &out)) return nullptr;
  return static_cast<I_CueWeaveInfoMgr2*>(out);
}

void AppendList(C_CUStringList& to, I_CUStringList* from) {
  // The loop condition tests the source list too, so a null list adds nothing.
  for (int32_t i = 0; from && i < from->GetCount(); ++i) to.Add(from->GetAt(i));
}

// MIDI variable-length number: 7-bit groups, most significant first.
std::string VariableLength(uint32_t value) {
  // The lowest group is stored first, without the top bit; each higher group is then put in front
  // with its top bit set. So 300 gives the bytes 82 2C in hex, and 0 still gives one byte.
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

// A sound's information, once read, is kept for the rest of the process
// under these topics and used again while the file stays unchanged: every
// PLAY of a build checks each sound of its equation, and thousands of
// sources play the same sounds. Only what a successful read gave is kept;
// a file that cannot be read is read again, and reported again, each time.
constexpr std::string_view kSpeechFactsTopic = "audio-equation speech";
// Kept apart from the speech topic because the values differ in type: a speech entry holds a
// sample rate, a MIDI entry a whole MidiInfo.
constexpr std::string_view kMidiFactsTopic = "audio-equation midi";

// The file that a sound's path names, found without regard to case, and its
// information; false when no regular file is there.
bool FindSoundFile(const char* path, std::string* native, platform::FileInfo* info) {
  *native = platform::ToNativePath(path);
  // The path is tried as spelled, and the search without regard to case is made only after a miss.
  // Facts are recalled and kept under the spelling left in native, so both must use it rather than
  // path.
  if (!platform::GetFileInfo(*native, info)) {
    *native = platform::ResolvePathCase(path);
    if (!platform::GetFileInfo(*native, info)) return false;
  }
  return info->isRegular;
}

// Copies the kept bytes straight into value, so T must be trivially copyable. A kept text whose
// size is not that of T counts as a miss and leaves value untouched.
template <typename T>
bool RecallSoundFacts(std::string_view topic, const std::string& native,
                      const platform::FileInfo& file, T* value) {
  std::string kept;
  if (!platform::RecallFileFacts(topic, native, file, &kept) || kept.size() != sizeof(T))
    return false;
  std::memcpy(value, kept.data(), sizeof(T));
  return true;
}

// Stores the object's own memory, the form that RecallSoundFacts copies back.
template <typename T>
void KeepSoundFacts(std::string_view topic, const std::string& native,
                    const platform::FileInfo& file, const T& value) {
  platform::KeepFileFacts(topic, native, file,
                          std::string_view(reinterpret_cast<const char*>(&value), sizeof(T)));
}


// Appends raw bytes, which is enough for a key compared within one process. A type with padding
// would not do, as equal values could then give different keys.
template <typename T>
void AppendValue(std::string* to, const T& value) {
  to->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// WalkItems trims the name first, so a blank counts only inside it: "door bell" and "door-bell"
// are refused, "door_bell" passes. The full stop is looked for separately.
bool HasInvalidNameCharacter(const C_CUString& name) {
  static const char kInvalid[] = " ~`!#%^&()-=[]";
  return name.find_first_of(kInvalid) != std::string::npos;
}

// Why a sound that is not there as a regular file cannot be read: a FIFO,
// a device or a folder in its place is named as such.
std::string MissingSoundReason(const char* path) {
  platform::FileInfo info;
  if (path && platform::GetFileInfo(path, &info) && !info.isRegular) {
    return std::string("not a regular file (") + platform::FileKindText(info.mode) + ")";
  }
  return "not found";
}

}  // namespace

// ---- C_EquationCheckMemo ----------------------------------------------------------------

void C_EquationCheckMemo::StartScope(uint64_t scope) {
  // The caller must hold m_lock. Kept checks count within one scope, so another scope number
  // empties the memo, and the item count must go back to 0 with it.
  if (scope == m_scope) return;
  m_entries.clear();
  m_items = 0;
  m_scope = scope;
}

std::shared_ptr<const C_EquationCheckMemo::S_Check> C_EquationCheckMemo::Recall(
    const std::string& key, uint64_t scope) {
  std::lock_guard<std::mutex> hold(m_lock);
  StartScope(scope);
  auto found = m_entries.find(key);
  // The shared pointer keeps the check alive for the caller even when another thread empties the
  // memo after the lock is released.
  return found == m_entries.end() ? nullptr : found->second;
}

void C_EquationCheckMemo::Keep(const std::string& key, uint64_t scope, S_Check check) {
  // Built before the lock is taken, so that other threads do not wait for it.
  auto kept = std::make_shared<const S_Check>(std::move(check));
  std::lock_guard<std::mutex> hold(m_lock);
  StartScope(scope);
  // Past the limit the whole memo is emptied rather than a part of it. A single check with more
  // than kMaxItems items is still kept, alone at first.
  if (m_items + kept->items.size() > kMaxItems) {
    m_entries.clear();
    m_items = 0;
  }
  m_items += kept->items.size();
  m_entries.insert_or_assign(key, std::move(kept));
}

size_t C_EquationCheckMemo::GetCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_entries.size();
}

C_EquationCheckMemo& SystematizedEquationChecks() {
  // Made at the first call and shared by the whole process. C++ initialises such a static once
  // even when threads arrive together; later use is guarded by the memo's own lock.
  static C_EquationCheckMemo memo;
  return memo;
}

bool WriteSilenceMidiFile(const std::string& templatePath, const std::string& path,
                          uint32_t lengthMs, uint32_t* size) {
  std::string model;
  if (!platform::ReadWholeFile(platform::ResolvePathCase(templatePath), &model)) return false;
  // The fixed offsets below rest on this layout: a header chunk of 14 bytes, then a track chunk
  // with its length in bytes 18 to 21 and its first delta time from byte 22.
  if (model.size() < 31 || model.compare(0, 4, "MThd") != 0 || model.compare(14, 4, "MTrk") != 0)
    return false;
  // Silence lasts 240 ticks a second: 500 ms give 120 ticks, and less than 5 ms gives 0. The
  // product is formed in 64 bits, where a 32-bit length cannot overflow it.
  const uint64_t ticks = static_cast<uint64_t>(lengthMs) * 240 / 1000;
  if (ticks > kMaxSilenceTicks) return false;
  const std::string delta = VariableLength(static_cast<uint32_t>(ticks));
  // Bytes 22 and 23 are the template's own first delta time and are dropped. The new one takes one
  // to four bytes, so what follows may move.
  const std::string rest = model.substr(24);
  // The length counts all that follows the length field and is stored most significant byte first.
  // With 16 bytes of rest and a delta of 2 bytes it is 18, stored as 00 00 00 12 in hex.
  const uint32_t trackLength = static_cast<uint32_t>(delta.size() + rest.size());
  std::string bytes = model.substr(0, 22) + delta + rest;
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<size_t>(18 + i)] = static_cast<char>((trackLength >> (24 - 8 * i)) & 0xFF);
  platform::AtomicFile file;
  if (!file.Open(platform::ResolvePathCase(path)) || !file.Write(bytes) || !file.Commit())
    return false;
  // Set only after the commit, so a failed call leaves the caller's size as it was.
  if (size) *size = static_cast<uint32_t>(bytes.size());
  return true;
}

C_AudioEquChecker::C_AudioEquChecker(I_ModuleStatInfoMgr* hub)
    : m_audio(GetAudioServiceLoader()), m_hub(hub), m_partfacts(new C_PartfactsLoader()) {
  // Loaded once here, because SetUpForChip asks the loader for its service each time a chip is set
  // up.
  m_partfacts->Load(nullptr);
}

C_AudioEquChecker::~C_AudioEquChecker() {
  // m_getMidiInfo points into this module, so it must not be called from here on. The audio
  // service came from a shared loader and is not released here.
  if (m_midiModule) platform::FreeLibrary(m_midiModule);
  delete m_partfacts;
}

void C_AudioEquChecker::Send(int kind, const char* format, ...) {
  // Counted even without a window to send to: CheckEquation keeps a check only when this count is
  // 0, and a check that had something to say must say it again next time.
  ++m_messages;
  if (!m_owner) return;
  va_list args;
  va_start(args, format);
  std::string message = FormatMessageTextV(format, args);
  va_end(args);
  std::string text = "(" + std::to_string(m_line) + ")" + message;
  tagOutputLine record;
  std::memset(&record, 0, sizeof(record));
  record.kind = kind;
  // A name or text longer than the record's array is cut and still ends in a NUL.
  std::snprintf(record.file, sizeof(record.file), "%s", m_sourceFile.GetText());
  record.line = m_line;
  std::snprintf(record.text, sizeof(record.text), "%s", text.c_str());
  // The record lives in this stack frame, so its address is good only until SendMessage returns; a
  // receiver that needs it longer must copy it.
  platform::SendMessage(m_owner, WM_OUTPUT_LINE, 0, reinterpret_cast<platform::LPARAM>(&record));
}

// ---- Setting up for a chip -----------------------------------------------------

bool C_AudioEquChecker::SetUpForChip() {
  // Missing CueWeave settings, a missing chip service and an unknown chip all give false without a
  // message; only missing synthesis formats are reported here. CheckSynthesis therefore adds a
  // message of its own, while CheckEquation goes on.
  I_CueWeaveInfoMgr2* cueWeave = CueWeaveOf(m_hub);
  I_ChipInfoService* service = m_partfacts->GetInstance();
  I_ChipItem* item = cueWeave && service ? service->FindChipItem(m_chipName.GetText()) : nullptr;
  if (!item) return false;
  bool ok = false;
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    int32_t lower = 0, upper = 0;
    info->GetVolumeLimits(&lower, &upper);
    m_lowerVolume = static_cast<uint32_t>(lower);
    m_upperVolume = static_cast<uint32_t>(upper);
    m_synthFormats = info->GetSynthFormats(m_hub);
    if (!m_synthFormats) {
      const char* library = cueWeave->GetSynthesisLibrary();
      Send(OUTPUT_ERROR, "Not support current synthesis library %s. Please check it.",
           library ? library : "");
    } else {
      m_defaultSpeechChannel = info->GetDefaultSpeechChannel();
      m_defaultMidiChannel = info->GetDefaultMidiChannel();
      m_optionValue = info->GetEquationOption();
      m_speechCount = m_synthFormats->GetSpeechChannelCount();
      m_midiCount = m_synthFormats->GetMidiChannelCount();
      // A checker may be set up again for the next equation: start the
      // channel lists afresh rather than appending the chip's names twice.
      m_speechChannels.RemoveAll();
      m_midiChannels.RemoveAll();
      AppendList(m_speechChannels, info->GetSpeechChannelNames());
      AppendList(m_midiChannels, info->GetMidiChannelNames());
      ok = true;
    }
  }
  // Reached with or without formats, so that an item once found is released on both ways.
  item->Release();
  return ok;
}

// ---- Parsing ---------------------------------------------------------------------

I_EquationItemList* C_AudioEquChecker::ParseWith(C_EquationMgr& manager, const char* text,
                                                 I_CUStringList* folders) {
  return manager.ParseForChip(m_owner, m_chipName.GetText(), text, folders);
}

int32_t C_AudioEquChecker::CheckEquation(platform::HWND owner, const char* chipName,
                                         const char* text, const char* sourceFile, int32_t line,
                                         I_CUStringList* folders,
                                         I_ResInfoManipulator* manipulator,
                                         I_EquationItemList** out) {
  m_owner = owner;
  m_sourceFile = sourceFile;
  m_line = line;
  m_chipName = chipName;
  // Starts afresh so that the count covers this check alone when it is decided whether to keep it.
  m_messages = 0;
  if (out) *out = nullptr;

  // A check this memo kept within the scope is answered as it was.
  uint64_t scope = 0;
  std::string memoKey;
  // Without a manipulator there is no item walk to save, so such a call does not use the memo.
  // Neither does one for which MakeCheckKey finds no key.
  const bool memo = m_checkMemo && manipulator && MakeCheckKey(text, folders, &scope, &memoKey);
  if (memo) {
    if (auto kept = m_checkMemo->Recall(memoKey, scope)) {
      // A kept check that no longer holds gives no list. The full check below then runs, and its
      // result may replace the kept one under the same key.
      if (I_EquationItemList* list = ListFromKept(*kept)) {
        if (out)
          *out = list;
        else
          list->Release();
        return 1;
      }
    }
  }
  // Must come before the manager takes m_optionValue and before the walk, which uses the channels,
  // formats and volume limits.
  SetUpForChip();  // a failure has been reported where it says why; the check goes on

  C_TitleLookupNotes notes(m_hub);
  C_NotingManipulator noting(manipulator, &notes);
  // The noting object stands in between only for a check that may be kept. As memo implies a
  // manipulator, its inner pointer is not null whenever it is used.
  if (memo) manipulator = &noting;
  C_CUErrHandler errors;
  C_HubProjectContext context(m_hub, memo ? &notes : nullptr);
  C_EquationMgr manager(&context);
  manager.SetErrHandler(&errors);
  manager.SetDefaultName1("");
  manager.SetDefaultName2("");
  manager.SetOption1(m_optionValue);
  manager.SetOption2(m_optionValue);
  manager.SetOption5(m_optionValue);
  manager.SetOption3(0);
  manager.SetOption4(0);
  manager.SetOption6(0);
  manager.SetParseMemo(&SharedEquationParseMemo());
  // A null text goes to the manager too, which refuses it with its code.
  I_EquationItemList* list = ParseWith(manager, text, folders);
  // Handed out before the errors are looked at, so with out given the caller owns the list even
  // when the result is 0. Without out, the list is released on each way to a return.
  if (out) *out = list;
  if (!list || errors.GetCount() > 0) {
    errors.SetSourceLocation(sourceFile, line);
    errors.SetOutput(ERR_OUTPUT_LINES, OUTPUT_ERROR, owner);
    errors.Flush();
    if (list && !out) list->Release();
    return 0;
  }
  // Without a manipulator the parse alone decides, and no sound file is read.
  int32_t result = manipulator ? WalkItems(list, folders, manipulator) : 1;
  // Kept: a check that passed without a word and recorded nothing, none of
  // whose items' files has a recorded sample rate.
  auto* built = dynamic_cast<C_EquationItemList*>(list);
  // An answer from the memo sends no message and records nothing, so a check that did either would
  // lose it at the next use. The concrete list type is needed for its default texts.
  if (memo && result == 1 && m_messages == 0 && errors.GetCount() == 0 && !noting.Recorded() &&
      built) {
    C_EquationCheckMemo::S_Check check;
    check.items.reserve(static_cast<size_t>(list->GetCount()));
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      auto* item = dynamic_cast<C_EquationItem*>(list->GetAt(i));
      // Stopping early leaves fewer copies than the list has items, and the size test below then
      // drops the check. The items are copied because the list itself goes to the caller or is
      // released.
      if (!item || RecordedSampleRate(item->GetFilePath()) != 0) break;
      check.items.push_back(*item);
    }
    for (int i = 0; i < 3; ++i) check.defaultTexts[i] = built->GetDefaultText(i);
    check.lookups = std::move(notes.Lookups());
    if (check.items.size() == static_cast<size_t>(list->GetCount()))
      m_checkMemo->Keep(memoKey, scope, std::move(check));
  }
  if (!out) list->Release();
  return result;
}

bool C_AudioEquChecker::MakeCheckKey(const char* text, I_CUStringList* folders, uint64_t* scope,
                                     std::string* key) {
  *scope = platform::FileInfoScopeNumber();
  // No key with scope number 0 or a null text; CheckEquation then makes the full check.
  if (*scope == 0 || !text) return false;
  // What the check depends on besides the hub's answers: the hub, the chip,
  // the clock and synthesis library the limits and formats come from, the
  // folders searched and the text. Each text part ends in a NUL.
  I_CueWeaveInfoMgr2* cueWeave = CueWeaveOf(m_hub);
  const char* library = cueWeave ? cueWeave->GetSynthesisLibrary() : nullptr;
  key->clear();
  AppendValue(key, m_hub);
  AppendValue(key, cueWeave ? cueWeave->GetSystemClockFrequency() : 0);
  // The NUL keeps neighbouring parts apart: without it, chip "AB" with library "C" would give the
  // same bytes as chip "A" with library "BC".
  key->append(m_chipName.GetText()).push_back('\0');
  key->append(library ? library : "").push_back('\0');
  // The value -1 tells a null folder list from an empty one, which gives 0; the loop below runs
  // for neither.
  const int32_t count = folders ? folders->GetCount() : -1;
  AppendValue(key, count);
  for (int32_t i = 0; i < count; ++i) {
    const char* folder = folders->GetAt(i);
    key->append(folder ? folder : "").push_back('\0');
  }
  key->append(text);
  return true;
}

I_EquationItemList* C_AudioEquChecker::ListFromKept(const C_EquationCheckMemo::S_Check& kept) {
  // The uses of one equation far outnumber the hub's changes between them:
  // a hub that counts its changes is asked again only when its count
  // moved since the look-ups last answered as kept.
  const auto* changes = dynamic_cast<const I_ResLookupChanges*>(m_hub);
  const uint64_t count = changes ? changes->GetResLookupChangeCount() : 0;
  // If the count is 7, a use whose titles all answer as before stores 7, and later uses at 7 skip
  // the titles; at 8 they are asked again. A count of 0 means that the hub offers none, so the
  // titles are asked each time. Relaxed order is enough because the number publishes no other
  // data.
  if (count == 0 || kept.answeredAt.count.load(std::memory_order_relaxed) != count) {
    for (const C_EquationCheckMemo::S_Lookup& lookup : kept.lookups) {
      if (!StillAnswers(m_hub, lookup)) return nullptr;
    }
    if (count != 0) kept.answeredAt.count.store(count, std::memory_order_relaxed);
  }
  // A check is kept only while no item's file has a recorded sample rate
  // (which the items' rates and limit messages depend on); one recorded
  // since makes the check again.
  for (const C_EquationItem& item : kept.items) {
    if (RecordedSampleRate(const_cast<C_EquationItem&>(item).GetFilePath()) != 0) return nullptr;
  }
  C_EquationItemList* list = CreateEquationItemList(m_chipName.GetText(), nullptr);
  if (!list) return nullptr;
  list->SetDefaultTexts(kept.defaultTexts[0].c_str(), kept.defaultTexts[1].c_str(),
                        kept.defaultTexts[2].c_str());
  for (const C_EquationItem& item : kept.items) {
    // A failed copy drops the half-built list, and the null leads to a full check instead of a
    // shortened equation.
    if (!list->AppendExactCopy(item)) {
      list->Destroy();
      return nullptr;
    }
  }
  return list;
}

// ---- The item walk -----------------------------------------------------------------

int32_t C_AudioEquChecker::WalkItems(I_EquationItemList* list, I_CUStringList* folders,
                                     I_ResInfoManipulator* manipulator) {
  // A silence at the very start is treated as if it followed a speech sound on channel "0".
  uint32_t previousKind = kSpeechKind;
  C_CUString previousChannel = "0";
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_EquationItem* item = list->GetAt(i);
    if (!item) {
      Send(OUTPUT_ERROR, "Can't access equaiton item at index %d", i);
      return 0;
    }
    C_CUString name = item->GetResourceName();
    name.TrimLeft(" \t\n");
    name.TrimRight(" \t\n");
    // Neither this report nor the next ends the walk: the item is still checked, and the result
    // can still be 1.
    if (name.Find('.') >= 0) {
      Send(OUTPUT_ERROR, "syntax error: do not support extension");
    }
    if (HasInvalidNameCharacter(name)) {
      Send(OUTPUT_ERROR, "parser fail, or sound file name invalid!");
    }
    if (item->GetKind() == 0) {
      if (!CheckSound(item, name.GetText(), manipulator)) return 0;
      // Must be read after CheckSound, because CheckResource stores the final format in the item.
      // A sound for which the equation asked no format is thus sorted by the one found for it.
      uint32_t format = static_cast<uint32_t>(GetItemRequestedFormat(item));
      previousKind = format == kMidiType ? kMidiType : format == kEvoFormat ? kEvoFormat
                                                                              : kSpeechKind;
      // This is the resolved channel name. A silence changes neither variable, so two silences in
      // a row both follow the sound before them.
      previousChannel = item->GetChannel();
    } else if (previousKind == kEvoFormat) {
      Send(OUTPUT_ERROR, "Limitation: EVO can not be combined with a silence frame (EVO+ [silence]).");
    } else if (previousKind == kSpeechKind) {
      CheckSpeechSilence(item, previousChannel, manipulator);
    } else if (!CheckMidiSilence(item, previousChannel, folders, manipulator)) {
      return 0;
    }
  }
  return 1;
}

bool C_AudioEquChecker::CheckSound(I_EquationItem* item, const char* name,
                                   I_ResInfoManipulator* manipulator) {
  C_ResInfo record;
  C_CUString error;
  bool known = manipulator->Lookup(name, &record) != 0;
  if (known) {
    int32_t requested = GetItemRequestedFormat(item);
    // Reported without failing: CheckResource goes on with the recorded format, not with the one
    // asked for here.
    if (requested > 0 && requested != record.GetProperty5()) {
      Send(OUTPUT_ERROR,
           "The same resource (%s) can not be specified different format in one project", name);
    }
    // An instrument is checked afresh and recorded again.
    if (IsInstrumentResType(static_cast<uint32_t>(record.GetProperty5()))) known = false;
  }
  if (known) {
    // A known sound is read from its recorded path, a new one or an instrument from the path in
    // the item.
    C_CUString path = record.GetText();
    if (CheckResource(path.GetText(), item, name, &record, true, error)) return true;
  } else {
    C_CUString path = item->GetFilePath();
    if (CheckResource(path.GetText(), item, name, &record, false, error)) {
      // Recorded only once CheckResource has passed and filled in name, path and format, so a
      // sound that fails leaves no record behind.
      manipulator->Apply(&record, m_sourceFile.GetText(), m_line);
      return true;
    }
  }
  Send(OUTPUT_ERROR, "%s", error.GetText());
  return false;
}

bool C_AudioEquChecker::CheckSpeechSilence(I_EquationItem* item,
                                           const C_CUString& previousChannel,
                                           I_ResInfoManipulator* manipulator) {
  // No file is written for this silence. A length of 250 gives the name "{250}.sil", a path made
  // from it and the title "{250}". The item takes path and channel in each case; the record is
  // applied only when the title is not known yet.
  const unsigned long length = item->GetSilenceLength();
  C_CUString name, path, title;
  name.Format("{%lu}.sil", length);
  path.Format("C:\\{%lu}.sil", length);
  title.Format("{%lu}", length);
  C_ResInfo record;
  record.SetName(name.GetText());
  record.SetText(path.GetText());
  record.SetProperty5(static_cast<int32_t>(kSilenceType));
  item->SetFilePath(path.GetText());
  item->SetChannel(previousChannel.GetText());
  C_ResInfo known;
  if (!manipulator->Lookup(title.GetText(), &known))
    manipulator->Apply(&record, m_sourceFile.GetText(), m_line);
  return true;
}

bool C_AudioEquChecker::CheckMidiSilence(I_EquationItem* item, const C_CUString& previousChannel,
                                         I_CUStringList* folders,
                                         I_ResInfoManipulator* manipulator) {
  // A silence after a MIDI sound becomes a real file: 500 gives "_MIDI_SIL500.mid", made from the
  // Silence.mid template beside the module. Once recorded, the same length is found by its title
  // and no second file is written.
  const unsigned long length = item->GetSilenceLength();
  C_CUString fileName, title;
  fileName.Format("_MIDI_SIL%lu.mid", length);
  title.Format("_MIDI_SIL%lu", length);
  C_ResInfo record;
  // The hub finds a resource by its file title, so the title is what is
  // looked up; a known silence file is used as it is.
  if (manipulator->Lookup(title.GetText(), &record)) {
    item->SetFilePath(record.GetText());
  } else {
    const char* folder = folders && folders->GetCount() > 0 ? folders->GetAt(0) : nullptr;
    uint32_t size = 0;
    // The file goes into the first folder of the list. Without one the path stays empty, which is
    // reported like a failed write.
    std::string path = folder && *folder ? platform::PathAppend(folder, fileName.GetText()) : "";
    std::string model = platform::GetModuleFolder(CUGetModuleHandle()) + "Silence.mid";
    if (path.empty() || !WriteSilenceMidiFile(model, path, static_cast<uint32_t>(length), &size)) {
      Send(OUTPUT_ERROR, "Can't generate a midi file for silence %s.", fileName.GetText());
      return false;
    }
    record.SetName(fileName.GetText());
    record.SetText(path.c_str());
    record.SetProperty5(static_cast<int32_t>(kMidiType));
    record.SetProperty3(static_cast<int32_t>(size));
    item->SetFilePath(path.c_str());
    manipulator->Apply(&record, m_sourceFile.GetText(), m_line);
  }
  // From here the item passes as a sound of the equation, named by the title without its extension
  // and played on the channel of the sound before it.
  item->SetResourceName(title.GetText());
  item->SetChannel(previousChannel.GetText());
  item->MarkAsSound();
  return true;
}

// ---- Checking one resource -----------------------------------------------------------

bool C_AudioEquChecker::CheckResource(const char* path, I_EquationItem* item, const char* name,
                                      I_ResInfo* record, bool known, C_CUString& error) {
  // An EVO item passes on its path alone: no file is read, no channel resolved and no limit
  // checked.
  if (static_cast<uint32_t>(GetItemRequestedFormat(item)) == kEvoFormat) {
    item->SetFilePath(path);
    if (!known) {
      record->SetName(name);
      record->SetText(path);
      record->SetProperty5(static_cast<int32_t>(kEvoFormat));
    }
    return true;
  }
  const bool midi = platform::CompareNoCase(FilePathExtension(path), ".MID") == 0;
  uint32_t rate = 0;
  MidiInfo info = {};
  // Failures in this method leave their text in error and are not sent here; CheckSound sends it.
  if (!midi && !ReadSpeech(path, &rate, error)) return false;
  if (midi && !ReadMidi(path, &info, error)) return false;
  if (midi && TicksOverLimit(m_chipName.GetText(), info.division)) {
    error.Format("No support for tick value %d, it can't be over 480",
                 static_cast<int>(info.division));
    return false;
  }
  item->SetFilePath(path);
  // A rate given in the equation wins. Otherwise the file's rate is set first and a recorded one
  // replaces it: with 8000 in the file and 11025 recorded, the item ends at 11025.
  if (!midi && item->GetSampleRate() <= 0) {
    item->SetSampleRate(static_cast<int32_t>(rate));
    ApplyRecordedSampleRate(path, item);
  }
  // A tempo event of 0 gives no tempo: the item keeps its own.
  if (midi && item->GetTempo() <= 0 && info.microsPerQuarter != 0)
    item->SetTempo(static_cast<int32_t>(60000000u / info.microsPerQuarter));

  C_CUString channel = ResolveChannel(item->GetChannel(), midi);
  if (channel.empty()) {
    error = midi ? "Set midi channel" : "Set speech channel";
    return false;
  }
  // Must be set before DetermineFormat, which reads the item's channel to learn the formats
  // playable there.
  item->SetChannel(channel.GetText());

  const uint32_t format =
      known ? static_cast<uint32_t>(record->GetProperty5()) : DetermineFormat(path, item);
  // Must run before SetItemRequestedFormat below, so that the format compared there is still the
  // one that the equation asked for. Its reports do not fail the resource.
  CheckLimits(item, name, !midi, format);
  if (!known) {
    record->SetName(name);
    record->SetText(path);
    if (format == 0) {
      error = "Set compressed format";
      return false;
    }
    record->SetProperty5(static_cast<int32_t>(format));
  }
  SetItemRequestedFormat(item, static_cast<int32_t>(format));
  return true;
}

bool C_AudioEquChecker::ReadSpeech(const char* path, uint32_t* rate, C_CUString& error) {
  if (!path) {
    error = " Get speech information fail.";
    return false;
  }
  // The file's information is read before its contents, so that a change
  // during the read shows at the next check.
  std::string native;
  platform::FileInfo file;
  const bool exists = FindSoundFile(path, &native, &file);
  // A recalled rate needs no audio service, so this way succeeds even when none is loaded.
  if (exists && RecallSoundFacts(kSpeechFactsTopic, native, file, rate)) return true;
  I_AudioSound* sound = nullptr;
  const AudioSoundInfo* info = nullptr;
  if (exists && m_audio) info = m_audio->CreateAudioServiceObject(path, &sound);
  // A file that opens but has a sample rate or data size of 0 fails too and is reported as "no
  // samples".
  const bool ok = info && info->sampleRate != 0 && info->dataSize != 0;
  if (ok) {
    *rate = info->sampleRate;
    KeepSoundFacts(kSpeechFactsTopic, native, file, *rate);
  }
  // The rate has been copied out by now; after the release info is tested for null but not read.
  if (sound) sound->Release();
  if (!ok) {
    // The message's fixed text, then why: what the audio service found in the file.
    std::string why = !exists ? MissingSoundReason(path)
                      : info  ? "no samples"
                      : m_audio ? m_audio->GetLastError()
                                : "the audio service is not loaded";
    // The service's own text may begin with the quoted path. That head is cut off, since the
    // message below names the path already.
    const std::string named = "'" + std::string(path) + "': ";
    if (why.compare(0, named.size(), named) == 0) why.erase(0, named.size());
    error.Format(" Get speech information fail. %s: %s", path, why.c_str());
  }
  return ok;
}

bool C_AudioEquChecker::ReadMidi(const char* path, MidiInfo* info, C_CUString& error) {
  std::string native;
  platform::FileInfo file;
  const bool exists = path && FindSoundFile(path, &native, &file);
  if (exists && RecallSoundFacts(kMidiFactsTopic, native, file, info)) return true;
  // The library is asked for only after no kept facts were found, so files already known do not
  // cause it to be loaded.
  PFN_GetMidiInfo entry = MidiEntry();
  if (path && entry && entry(path, info)) {
    if (exists) KeepSoundFacts(kMidiFactsTopic, native, file, *info);
    return true;
  }
  if (!path) {
    error = " Get midi information fail.";
    return false;
  }
  // The message's fixed text, then which failure it was.
  const std::string why =
      !exists ? MissingSoundReason(path) : entry ? "parser fail" : "no MIDI-information library";
  error.Format(" Get midi information fail. %s: %s", path, why.c_str());
  return false;
}

PFN_GetMidiInfo C_AudioEquChecker::MidiEntry() {
  // One attempt for the life of the checker: after a failure the null entry is returned at once,
  // and the library is not loaded, nor its failure reported, for each further MIDI file.
  if (m_midiLoadTried) return m_getMidiInfo;
  m_midiLoadTried = true;
  C_FmtcatalogReader reader;
  I_FmtCatalog* catalogue = reader.GetInstance(m_owner);
  // The library's name comes from the format catalogue's "MID" entry, and the file is expected in
  // this module's own folder.
  I_FmtFormat* format = catalogue ? catalogue->FindByName("MID") : nullptr;
  const char* library = format ? format->GetLibraryName() : nullptr;
  if (!library || !*library) return nullptr;
  m_midiLibraryPath = platform::PathAppend(platform::GetModuleFolder(CUGetModuleHandle()), library);
  m_midiModule = CULoadDll(m_midiLibraryPath.GetText(), kCaption, m_owner, 1);
  m_getMidiInfo = CUGetDllProcAs<PFN_GetMidiInfo>(m_midiModule, kGetMidiInfoName, kCaption,
                                                  m_owner, 1);
  return m_getMidiInfo;
}

// ---- Channels and formats -------------------------------------------------------------

int32_t C_AudioEquChecker::ChannelIndex(const char* text, bool midi) const {
  const C_CUStringList& names = midi ? m_midiChannels : m_speechChannels;
  const int64_t count = midi ? m_midiCount : m_speechCount;
  int64_t index = -1;
  // A text of digits counts from 1: "1" gives index 0, while "0" gives -1 and is refused. Other
  // text is compared with the names after its leading a's are dropped, so "A2" looks for a channel
  // named "2", which need not be the second.
  bool digits = text && *text;
  for (const char* p = text; digits && *p; ++p) digits = *p >= '0' && *p <= '9';
  if (digits) {
    // A long run of digits saturates instead of wrapping round.
    int64_t number = 0;
    // The loop stops once the number passes INT32_MAX, which leaves int64_t ample room for the
    // last step. Such a number then fails the range test below.
    for (const char* p = text; *p && number <= INT32_MAX; ++p) number = number * 10 + (*p - '0');
    index = number - 1;
  } else if (text) {
    const char* name = text;
    while (*name == 'a' || *name == 'A') ++name;
    for (int32_t i = 0; i < names.GetCount(); ++i) {
      if (platform::CompareNoCase(names.GetAt(i), name) == 0) {
        index = i;
        break;
      }
    }
  }
  // The chip's channel count and its list of names may differ in length, so the index must lie
  // within both.
  if (index < 0 || index >= count || index >= names.GetCount()) return -1;
  return static_cast<int32_t>(index);
}

C_CUString C_AudioEquChecker::ResolveChannel(const char* text, bool midi) const {
  // The default is returned as it stands, without a look at the channel list. A text that names no
  // channel gives an empty string, which the callers take as failure.
  if (!text || !*text) return midi ? m_defaultMidiChannel : m_defaultSpeechChannel;
  int32_t index = ChannelIndex(text, midi);
  if (index < 0) return C_CUString();
  return (midi ? m_midiChannels : m_speechChannels).GetAt(index);
}

uint32_t C_AudioEquChecker::DetermineFormat(const char* path, I_EquationItem* item) {
  const int32_t requested = GetItemRequestedFormat(item);
  if (static_cast<uint32_t>(requested) == kEvoFormat) return kEvoFormat;
  C_CUFilePath split(path);
  const uint32_t type = GetResTypeByExtension(split.GetExt().GetText());
  // Outside the speech group the extension alone decides, whatever format the equation asked for.
  if (!IsSpeechGroupResType(type)) return type;
  const int32_t channel = ChannelIndex(item->GetChannel(), false);
  // The result 0 stands for "no format": the channel is unknown, its formats cannot be listed, or
  // the format asked for is not among them. CheckResource refuses a new sound on it.
  if (channel < 0) return 0;
  C_CUStringList extensions;
  if (!GetResExtensionsForFormats(m_chipName.GetText(), RES_CLASS_AUDIO, &extensions,
                                  m_synthFormats, channel))
    return 0;
  if (requested <= 0) {
    // Without a request the channel's first listed format is taken; the file's own type serves
    // only when that extension has no type.
    const uint32_t first = GetResTypeByExtension(extensions.GetAt(0));
    return first ? first : type;
  }
  for (int32_t i = 0; i < extensions.GetCount(); ++i) {
    if (GetResTypeByExtension(extensions.GetAt(i)) == static_cast<uint32_t>(requested))
      return static_cast<uint32_t>(requested);
  }
  return 0;
}

uint32_t C_AudioEquChecker::RecordedSampleRate(const char* path) {
  // Looked up by path, not by title. Zero means that no rate is recorded, whether the path, the
  // resource or its event manager is missing.
  I_PrjStatResInfo* entry = m_hub && path && *path ? m_hub->FindResInfo(path) : nullptr;
  I_ActionEventMgr* events = entry ? entry->GetActionEventMgr() : nullptr;
  return events ? events->GetSampleRate() : 0;
}

void C_AudioEquChecker::ApplyRecordedSampleRate(const char* path, I_EquationItem* item) {
  const uint32_t recorded = RecordedSampleRate(path);
  if (recorded != 0) item->SetSampleRate(static_cast<int32_t>(recorded));
}

// ---- Limit checks ------------------------------------------------------------------------

void C_AudioEquChecker::CheckVolume(int32_t value, const char* format) {
  if (value == kEquationNotGiven) return;
  // The unsigned comparison catches negative values as well: -1 becomes 4294967295 and lies above
  // an ordinary upper limit.
  const uint32_t volume = static_cast<uint32_t>(value);
  if (volume < m_lowerVolume || volume > m_upperVolume) {
    Send(OUTPUT_WARNING, format, static_cast<long>(value), m_chipName.GetText(),
         static_cast<int>(m_lowerVolume), static_cast<int>(m_upperVolume));
  }
}

void C_AudioEquChecker::CheckLimits(I_EquationItem* item, const char* name, bool speech,
                                    uint32_t format) {
  I_CueWeaveInfoMgr2* cueWeave = CueWeaveOf(m_hub);
  // Without CueWeave settings there is no clock to measure against, so not even the volumes are
  // checked.
  if (!cueWeave) return;
  const uint32_t clock = static_cast<uint32_t>(cueWeave->GetSystemClockFrequency());
  const uint32_t rate = static_cast<uint32_t>(item->GetSampleRate());
  const char* chip = m_chipName.GetText();
  if (!StartsWithAny(chip, {"R840", "K840"})) {
    // At a clock of 6144000 Hz the upper limit is 16896 Hz and the lower 750 Hz. Fractions are cut
    // off by the cast.
    const uint32_t max = static_cast<uint32_t>(clock * 0.00275);
    const uint32_t min = static_cast<uint32_t>(clock * 0.0001220703125);
    if (speech && rate > max &&
        !StartsWithAny(chip, {"R640", "R720", "K640", "K720", "R830C", "K630"})) {
      Send(OUTPUT_WARNING, "%s sample rate over %ldHz in system clock %ldHz. ", name,
           static_cast<long>(max), static_cast<long>(clock));
    }
    // Only R680 chips have this lower limit here, and falling below it is sent as an error,
    // whereas a rate that is too high is a warning.
    if (speech && rate < min && StartsWith(chip, "R680")) {
      Send(OUTPUT_ERROR, "%s sample rate smaller %ldHz in system clock %ldHz. ", name,
           static_cast<long>(min), static_cast<long>(clock));
    }
    const int32_t leftPan = GetItemLeftPan(item), rightPan = GetItemRightPan(item);
    if (speech && leftPan != kEquationNotGiven && (leftPan < 0 || leftPan > 31))
      Send(OUTPUT_WARNING, "%ld left pan over size for %s 0-31", static_cast<long>(leftPan), chip);
    if (speech && rightPan != kEquationNotGiven && (rightPan < 0 || rightPan > 31))
      Send(OUTPUT_WARNING, "%ld right pan over size for %s 0-31", static_cast<long>(rightPan),
           chip);
    CheckVolume(GetItemLeftVolume(item), "%ld left volume over size for %s %d-%d");
    CheckVolume(GetItemRightVolume(item), "%ld right volume over size for %s %d-%d");
    CheckVolume(GetItemVolume(item), "%ld volume over size for %s %d-%d");
    return;
  }
  // R840 and K840 chips have a lower rate limit but no upper one here: a clock of 6144000 Hz
  // divided by 2048 gives 3000 Hz.
  const uint32_t min = static_cast<uint32_t>(clock * 0.25 * 0.001953125);
  if (speech && rate < min) {
    Send(OUTPUT_ERROR, "%s sample rate %ldHz is too small (no less than %dHz in system clock %ldHz.)",
         name, static_cast<long>(rate), static_cast<int>(min), static_cast<long>(clock));
  }
  CheckVolume(GetItemVolume(item), "%ld volume over range for %s %d-%d");
  // Differs when the sound was already recorded in another format, or when DetermineFormat gave
  // something other than what was asked for.
  const int32_t requested = GetItemRequestedFormat(item);
  if (requested > 0 && static_cast<uint32_t>(requested) != format)
    Send(OUTPUT_ERROR, "The resource %s has its own Format", name);
  if (StartsWith(chip, "R840C") && (requested == 0x2C || format == 0x2C)) {
    C_CUString formatName;
    if (!GetResFormatName(static_cast<uint32_t>(requested), formatName)) formatName = "Unknown";
    Send(OUTPUT_ERROR, "The Chip Series not support this format \"%s\".", formatName.GetText());
  }
}

// ---- CheckSynthesis ----------------------------------------------------------------------

int32_t C_AudioEquChecker::CheckSynthesis(platform::HWND owner, const char* chipName,
                                          const char* name, const char* sourceFile, int32_t line,
                                          I_CUStringList* folders,
                                          I_EquationParserOptions* options,
                                          I_EquationResultReceiver* receiver) {
  m_owner = owner;
  m_sourceFile = sourceFile;
  m_line = line;
  m_chipName = chipName;
  // Unlike in CheckEquation, a failed set-up ends the check here.
  if (!SetUpForChip()) {
    Send(OUTPUT_ERROR, "Synthesis library error. Please check it.");
    return 0;
  }
  // A null name goes to the manager, which refuses it with its code.
  const char* text = name;
  C_CUString known;
  I_PrjStatAudioEquInfo* entry = m_hub && name ? m_hub->FindAudioEquInfoByName(name) : nullptr;
  if (entry) {
    // A name that the project knows as an equation is replaced before parsing, by its replacement
    // name or, if that is empty, by its key. text then points into known, which must outlive the
    // parse.
    known = *entry->GetReplaceName() ? entry->GetReplaceName() : entry->GetKey();
    text = known.GetText();
  }

  C_CUErrHandler errors;
  C_HubProjectContext context(m_hub, nullptr);
  C_EquationMgr manager(&context);
  manager.SetErrHandler(&errors);
  if (options) {
    manager.SetDefaultName1(options->GetDefaultText1());
    manager.SetDefaultName2(options->GetDefaultText2());
    // The array is not in number order, but each value still reaches the option of its own number:
    // GetValue6 sits at index 3 and goes to SetOption6. A value of -1 leaves the manager's setting
    // alone.
    const int32_t values[6] = {options->GetValue1(), options->GetValue2(), options->GetValue3(),
                               options->GetValue6(), options->GetValue5(), options->GetValue4()};
    if (values[0] != -1) manager.SetOption1(values[0]);
    if (values[1] != -1) manager.SetOption2(values[1]);
    if (values[2] != -1) manager.SetOption3(values[2]);
    if (values[3] != -1) manager.SetOption6(values[3]);
    if (values[4] != -1) manager.SetOption5(values[4]);
    if (values[5] != -1) manager.SetOption4(values[5]);
  }
  I_EquationItemList* list = ParseWith(manager, text, folders);
  if (!list || errors.GetCount() > 0) {
    errors.SetSourceLocation(sourceFile, line);
    errors.SetOutput(ERR_OUTPUT_LINES, OUTPUT_ERROR, owner);
    errors.Flush();
    if (list) list->Release();
    return 0;
  }
  C_CUString previousChannel;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_EquationItem* item = list->GetAt(i);
    bool ok = item != nullptr;
    if (ok && GetItemRequestedFormat(item) == kEquationFormatEvo) {
      // An EVO item passes as it is.
    } else if (ok && item->GetKind() != 0) {
      // A silence takes the channel of the item before it. At the start, and on R630 chips
      // throughout, it takes the default speech channel instead.
      item->SetChannel(i == 0 || StartsWith(chipName, "R630") ? m_defaultSpeechChannel.GetText()
                                                              : previousChannel.GetText());
    } else if (ok) {
      const char* path = item->GetFilePath();
      const bool midi = platform::CompareNoCase(FilePathExtension(path), ".MID") == 0;
      C_CUString error;
      uint32_t rate = 0;
      MidiInfo info = {};
      if (!midi) {
        ok = ReadSpeech(path, &rate, error);
        if (ok && item->GetSampleRate() <= 0) {
          item->SetSampleRate(static_cast<int32_t>(rate));
          ApplyRecordedSampleRate(path, item);
        }
      } else if (!ReadMidi(path, &info, error)) {
        // "Get midi information", then the read's own account of the file.
        static constexpr char kHead[] = " Get midi information";
        const char* rest = error.GetText();
        // Drops the read's own opening, with its leading blank, so that the message does not say
        // "Get midi information" twice.
        if (std::strncmp(rest, kHead, sizeof kHead - 1) == 0) rest += sizeof kHead - 1;
        Send(OUTPUT_ERROR, "Get midi information%s", rest);
        ok = false;
      } else if (TicksOverLimit(m_chipName.GetText(), info.division)) {
        // The limit with its chip exemptions, as one resource's check has it.
        Send(OUTPUT_ERROR, "No support for tick value %d, it can't be over 480",
             static_cast<int>(info.division));
        ok = false;
      } else if (item->GetTempo() <= 0 && info.microsPerQuarter != 0) {
        // Microseconds per quarter become quarters per minute, rounded down: 500000 gives 120 and
        // 700000 gives 85.
        item->SetTempo(static_cast<int32_t>(60000000u / info.microsPerQuarter));
      }
      C_CUString channel = ok ? ResolveChannel(item->GetChannel(), midi) : C_CUString();
      ok = ok && !channel.empty();
      if (ok) {
        item->SetChannel(channel.GetText());
        // The chip's limits, reported as CheckEquation reports them; they
        // do not fail the check.
        CheckLimits(item, item->GetResourceName(), !midi, DetermineFormat(path, item));
      }
    }
    // The first item that fails ends the check; the list is released and the receiver gets
    // nothing.
    if (!ok) {
      list->Release();
      return 0;
    }
    // Taken after the channel was resolved, so a following silence gets the chip's channel name
    // and not the equation's spelling.
    previousChannel = item->GetChannel();
  }
  if (receiver)
    receiver->TakeItemList(list);
  else
    list->Release();
  return 1;
}

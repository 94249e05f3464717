/*
 * Turns parsed equations into lists of sound and silence items that suit a chip, and prints such
 * lists back as text. CreateEquationItemList picks the list class from the chip name;
 * CopyFromResult or BuildFromResult then fills the list from a parser result. BuildFromResult also
 * ties sound items to files through ResolveItem and FindItemFile, and passes silences to
 * AddItemFrom. The R630 list has its own versions of both steps, which check channels and split
 * long silences. FormatEquation prints through PrintEquation and keeps the text in m_equationText,
 * the same member that the CWF list reads its result from.
 */
#include "common/EquationItem.h"

#include "common/CUErrHandler.h"
#include "common/CULoadDll.h"
#include "common/EquationMgr.h"
#include "common/PartfactsLoader.h"
#include "common/ResFileTypes.h"
#include "interfaces/outside/EquationParserApi.h"
#include "platform/Path.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <new>

namespace {

// The arguments given to Report must match these formats in order and type: the two channel
// messages take the channel first and the resource name second, and %d needs a plain int, hence
// the casts at the calls.
const S_MsgTableRow kListMessages[] = {
    {EQL_ERR_INTERNAL,
     "Project internal error! Plase check synthesis library or chip configuration file."},
    {EQL_ERR_NO_MEMORY, "Insufficient memory!"},
    {EQL_ERR_FILE_NOT_FOUND, "Unable to find file path of resource '%s'!"},
    {EQL_ERR_CHANNEL_RANGE, "Channel (%d) of resource '%s' out of range!"},
    {EQL_ERR_CHANNEL_NAME, "Channel (%s) of resource '%s' not support!"},
    {EQL_ERR_SAMPLE_RATE, "It is not allowed to set sample rate of resource '%s'!"},
    {EQL_ERR_TEMPO, "It is not allowed to set tempo of resource '%s'!"},
};

// A null chip name matches no prefix, so GetEquationFamily sends it to its last return.
bool HasPrefix(const char* chipName, const char* token) {
  return chipName && platform::CompareNoCaseN(chipName, token, std::strlen(token)) == 0;
}

// Every name that a search tried: "a.APM, a.MPM, or a.SRC"; "or a.MID" for
// one extension, the bare name for none.
C_CUString TriedNames(const char* name, I_CUStringList* extensions) {
  const int32_t count = extensions->GetCount();
  if (count == 0) return C_CUString(name);
  C_CUString text;
  for (int32_t i = 0; i < count; ++i) {
    C_CUString part;
    part.Format(i + 1 < count ? "%s%s, " : "or %s%s", name, extensions->GetAt(i));
    text += part;
  }
  return text;
}

// Index of the text in the list without regard to case, or -1.
int32_t FindNoCase(const I_CUStringList& list, const char* text) {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (platform::CompareNoCase(list.GetAt(i), text) == 0) return i;
  }
  return -1;
}

// The trailing decimal digits of a channel text as a number, saturated at
// the largest 32-bit value so that a long run of digits stays out of range
// instead of wrapping round. False when the text does not end in a digit.
bool TrailingNumber(const char* text, int32_t* number) {
  size_t end = std::strlen(text);
  size_t start = end;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  // Only the digits at the end count: "Ch12" gives 12, "12a" gives false, and "-3" gives 3 because
  // the sign is not a digit.
  if (start == end) return false;
  int64_t value = 0;
  for (size_t i = start; i < end; ++i) {
    // The cap is tested after each digit, so value is at most INT32_MAX before the multiplication
    // and the 64-bit sum cannot overflow however long the text is.
    value = value * 10 + (text[i] - '0');
    if (value > INT32_MAX) {
      value = INT32_MAX;
      break;
    }
  }
  *number = static_cast<int32_t>(value);
  return true;
}

void AppendRepeatPrefix(I_EquationItem* item, C_CUString& text) {
  // A single play has no prefix. Other counts are printed, so 3 gives "3*" and 0 gives "0*".
  if (item->GetRepeatCount() == 1) return;
  C_CUString prefix;
  prefix.Format("%d*", item->GetRepeatCount());
  text += prefix;
}

// A chip item of the chip-information service, released with the scope.
class ChipItemScope {
 public:
  explicit ChipItemScope(const char* chipName) {
    // With a null name or no service the item stays null, and Get hands that null on to the
    // caller.
    C_PartfactsLoader loader;
    I_ChipInfoService* service = chipName ? loader.GetInstance() : nullptr;
    m_item = service ? service->FindChipItem(chipName) : nullptr;
  }
  ~ChipItemScope() {
    if (m_item) m_item->Release();
  }
  // A copy would hold the same item and release it a second time.
  ChipItemScope(const ChipItemScope&) = delete;
  ChipItemScope& operator=(const ChipItemScope&) = delete;
  I_ChipItem* Get() const { return m_item; }

 private:
  I_ChipItem* m_item;
};

}  // namespace

// ---- C_EquationItem --------------------------------------------------------------

C_EquationItem::C_EquationItem(I_EquationItem* other) {
  // A null source leaves the fields at their initial values. The values are read one by one
  // through the interface, so the source may be another implementation, such as a parser's item. A
  // resolved file path is not among them and has to be set again on the copy.
  if (!other) return;
  m_kind = other->GetKind();
  m_repeatCount = other->GetRepeatCount();
  m_channel = other->GetChannel();
  m_number1 = other->GetNumber1();
  m_number2 = other->GetNumber2();
  m_sampleRate = other->GetSampleRate();
  m_tempo = other->GetTempo();
  m_silenceLength = other->GetSilenceLength();
  m_number5 = other->GetNumber5();
  m_number6 = other->GetNumber6();
  m_number7 = other->GetNumber7();
  m_resourceName = other->GetResourceName();
  m_further[0] = other->GetFurther1();
  m_further[1] = other->GetFurther2();
  m_further[2] = other->GetFurther3();
}

// ---- Family choice ----------------------------------------------------------------

E_EquationFamily GetEquationFamily(const char* chipName) {
  // Only the start of the name is compared, without regard to case, so longer names such as
  // "r210x" fall in the same family.
  if (HasPrefix(chipName, "R210") || HasPrefix(chipName, "R230") || HasPrefix(chipName, "R280")) {
    return E_EquationFamily::Plain;
  }
  if (HasPrefix(chipName, "R830")) {
    // The longer prefix has to be told apart inside this branch: "R830C1" is CWF, while "R830" and
    // "R830D" are Plain.
    return HasPrefix(chipName, "R830C") ? E_EquationFamily::CWF : E_EquationFamily::Plain;
  }
  if (HasPrefix(chipName, "R630")) return E_EquationFamily::R630;
  return E_EquationFamily::CWF;
}

// The caller owns the new list and gives it up with Destroy. The result is null when memory runs
// out, and nothing is reported in that case. A name starting with "R720" gets the CWF list, since
// GetEquationFamily has no case for it.
C_EquationItemList* CreateEquationItemList(const char* chipName, I_CUErrHandler* errHandler) {
  switch (GetEquationFamily(chipName)) {
    case E_EquationFamily::Plain:
      return new (std::nothrow) C_EquationItemList(chipName, errHandler);
    case E_EquationFamily::R630:
      return new (std::nothrow) C_R630EquationItemList(chipName, errHandler);
    case E_EquationFamily::CWF:
      break;
  }
  return new (std::nothrow) C_CWFEquationItemList(chipName, errHandler);
}

// ---- C_EquationItemList ----------------------------------------------------------------

C_EquationItemList::C_EquationItemList(const char* chipName, I_CUErrHandler* errHandler)
    : m_chipName(chipName), m_errHandler(errHandler) {}

C_EquationItemList::~C_EquationItemList() = default;

const char* C_EquationItemList::FormatEquation() {
  // An empty text counts as not yet printed, so an empty equation is printed again at each call.
  // The pointer returned points into m_equationText and holds only until that member changes.
  if (!m_equationText.empty()) return m_equationText.c_str();
  C_CUString text;
  if (!PrintEquation(text)) return nullptr;
  m_equationText = text;
  return m_equationText.c_str();
}

// The text set here is what FormatEquation returns from then on, without printing, unless it is
// empty.
void C_EquationItemList::SetEquationText(const char* text) { m_equationText = text; }

// The list must have been made with new, and must not be touched after this call.
void C_EquationItemList::Destroy() { delete this; }

// The base list has no notation of its own, so FormatEquation returns null for it unless a text
// was set with SetEquationText.
bool C_EquationItemList::PrintEquation(C_CUString& /*text*/) { return false; }

// Returns 1 when the item is usable. On failure the item is left as it was, and FindItemFile has
// already reported the name.
int32_t C_EquationItemList::ResolveItem(I_EquationItem* item, I_EquationProjectContext* context,
                                        I_CUStringList* folders) {
  if (!item) return 0;
  if (item->GetKind() != 0) return 1;  // a silence has no file
  C_CUString path;
  if (!FindItemFile(item, context, folders, 0, path)) return 0;
  item->SetFilePath(path.c_str());
  return 1;
}

int32_t C_EquationItemList::AddItemFrom(I_EquationItem* item) {
  if (!item) return 0;
  return AppendCopy(item) ? 1 : 0;
}

// The first text doubles as the channel of parsed items that name none; see CopyFromResult and
// BuildFromResult.
void C_EquationItemList::SetDefaultTexts(const char* first, const char* second, const char* third) {
  m_defaultTexts[0] = first;
  m_defaultTexts[1] = second;
  m_defaultTexts[2] = third;
}

const char* C_EquationItemList::GetDefaultText(int index) const {
  return index >= 0 && index < 3 ? m_defaultTexts[index].c_str() : nullptr;
}

void C_EquationItemList::Report(uint32_t code, ...) {
  // Without a handler errors are dropped silently, and callers learn of them only from the return
  // values.
  if (!m_errHandler) return;
  va_list args;
  va_start(args, code);
  m_errHandler->ReportFromTable(kListMessages, m_tableSize, code, args);
  va_end(args);
}

// The one place that deals with a failed nothrow new for the append methods. The pointer returned
// lets the caller adjust the item after it has joined the list.
C_EquationItem* C_EquationItemList::AppendMade(C_EquationItem* made) {
  if (!made) {
    Report(EQL_ERR_NO_MEMORY);
    return nullptr;
  }
  Add(made);
  return made;
}

C_EquationItem* C_EquationItemList::AppendCopy(I_EquationItem* item) {
  return AppendMade(new (std::nothrow) C_EquationItem(item));
}

// Goes through the item's copy constructor, whereas AppendCopy reads a fixed set of values through
// the interface.
C_EquationItem* C_EquationItemList::AppendExactCopy(const C_EquationItem& item) {
  return AppendMade(new (std::nothrow) C_EquationItem(item));
}

bool C_EquationItemList::FindItemFile(I_EquationItem* item, I_EquationProjectContext* context,
                                      I_CUStringList* folders, uint32_t selector,
                                      C_CUString& path) {
  const char* name = item->GetResourceName();
  if (context) {
    const char* key = context->FindResourceKey(name);
    // A key from the project wins over the search and is taken as the path without looking for a
    // file. An empty key counts as none.
    if (key && *key) {
      path = key;
      return true;
    }
  }
  if (FindFileInSearchPath(m_chipName.c_str(), folders, name, path, selector)) return true;
  // The extensions are fetched only for the message. They are asked for with the same chip and
  // selector as the search, so that the names listed fit what was looked for.
  C_CUStringList extensions;
  GetSupportedResExtensions(m_chipName.c_str(), selector, &extensions, 0);
  Report(EQL_ERR_FILE_NOT_FOUND, TriedNames(name, &extensions).c_str());
  return false;
}

// Copies items without looking for their files. It stops at the first failure and returns 0, with
// the items copied so far still in the list. A null result counts as an empty one and succeeds.
int32_t C_EquationItemList::CopyFromResult(I_EquationResultList* result) {
  RemoveAll();
  const int32_t count = result ? result->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    I_EquationItem* parsed = result->GetItem(i);
    if (!parsed) {
      Report(EQL_ERR_INTERNAL);
      return 0;
    }
    C_EquationItem* item = AppendCopy(parsed);
    if (!item) return 0;
    if (!*item->GetChannel()) item->SetChannel(m_defaultTexts[0].c_str());
  }
  return 1;
}

// Unlike CopyFromResult it carries on after a failure, so one pass reports the errors of all
// items. A return of 0 therefore means that at least one item is missing, while the good ones are
// in the list.
int32_t C_EquationItemList::BuildFromResult(I_EquationResultList* result, I_CUStringList* folders,
                                            I_EquationProjectContext* context) {
  RemoveAll();
  bool ok = true;
  const int32_t count = result ? result->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    I_EquationItem* parsed = result->GetItem(i);
    if (!parsed) {
      Report(EQL_ERR_INTERNAL);
      ok = false;
      continue;
    }
    if (parsed->GetKind() != 0) {
      // The call stands before "&& ok" on purpose: the other way round, an earlier failure would
      // short-circuit it and the silence would not be added.
      ok = AddItemFrom(parsed) != 0 && ok;
      continue;
    }
    auto* item = new (std::nothrow) C_EquationItem(parsed);
    if (!item) {
      Report(EQL_ERR_NO_MEMORY);
      ok = false;
      continue;
    }
    if (!*item->GetChannel()) item->SetChannel(m_defaultTexts[0].c_str());
    // The item joins the list only once it is resolved. Until then it belongs to this method,
    // which is why the failing branch deletes it.
    if (ResolveItem(item, context, folders)) {
      Add(item);
    } else {
      delete item;
      ok = false;
    }
  }
  return ok ? 1 : 0;
}

// ---- C_R630EquationItemList ------------------------------------------------------------

C_R630EquationItemList::C_R630EquationItemList(const char* chipName, I_CUErrHandler* errHandler)
    : C_EquationItemList(chipName, errHandler) {
  // The lists are copied at once and the chip item released: the service
  // may be dropped (a loader switching folders) while the list lives on.
  ChipItemScope chip(chipName);
  // A chip item that lacks one of these interfaces leaves the matching lists empty, and
  // MatchChannel then finds nothing in them.
  if (I_ChipInfo* info = QueryServiceInterface4(chip.Get())) {
    m_audioChannels.AddList(info->GetSpeechChannelNames());
    m_midiChannels.AddList(info->GetMidiChannelNames());
  }
  if (I_ChipInfo2* info2 = QueryServiceInterface7(chip.Get())) {
    m_evoChannels.AddList(info2->GetEvoChannelNames());
  }
}

// Returns the mask of lists that know the channel, or 0 after reporting. For each accepted list,
// names receives its own spelling: slot 0 audio, 1 MIDI, 2 Evo. A channel ending in digits is
// matched by position alone, from 1. For example, "Ch3" with 8 audio and 2 MIDI channels has index
// 2, so audio accepts it and MIDI does not.
uint32_t C_R630EquationItemList::MatchChannel(I_EquationItem* item, C_CUString names[3]) {
  const char* channel = item->GetChannel();
  const char* name = item->GetResourceName();
  int32_t number = 0;
  const bool byNumber = TrailingNumber(channel, &number);
  if (byNumber && number < 1) {
    Report(EQL_ERR_CHANNEL_RANGE, static_cast<int>(number), name);
    return 0;
  }
  // This is -1 when the channel has no trailing number, but the lookup below then goes by name and
  // does not use it.
  const int32_t index = number - 1;

  // Which lists the item's requested format allows.
  const uint32_t format = static_cast<uint32_t>(item->GetFurther1());
  uint32_t tried = 0;
  if (format == 0) {
    tried = kAudioList | kMidiList | kEvoList;
  } else if (format == static_cast<uint32_t>(kEquationFormatEvo)) {
    tried = kEvoList;
  } else {
    const uint32_t flags = GetResTypeFlags(format);
    // The flags must equal one class exactly. A format with other or combined flags is tried
    // against both audio and MIDI, but not Evo.
    tried = flags == RES_CLASS_AUDIO  ? kAudioList
            : flags == RES_CLASS_MIDI ? kMidiList
                                      : kAudioList | kMidiList;
  }

  const struct {
    uint32_t mask;
    const C_CUStringList* list;
  } lists[3] = {
      {kAudioList, &m_audioChannels}, {kMidiList, &m_midiChannels}, {kEvoList, &m_evoChannels}};
  uint32_t accepted = 0;
  for (int k = 0; k < 3; ++k) {
    if (!(tried & lists[k].mask)) continue;
    const int32_t at = byNumber ? (index < lists[k].list->GetCount() ? index : -1)
                                : FindNoCase(*lists[k].list, channel);
    if (at < 0) continue;
    accepted |= lists[k].mask;
    names[k] = lists[k].list->GetAt(at);
  }
  // A refused channel is reported for the audio side and again for the
  // MIDI side.
  for (int side = 0; !accepted && side < 2; ++side) {
    if (byNumber) {
      Report(EQL_ERR_CHANNEL_RANGE, static_cast<int>(index), name);
    } else {
      Report(EQL_ERR_CHANNEL_NAME, channel, name);
    }
  }
  return accepted;
}

// The steps build on each other: the accepted lists decide which extensions are searched, and the
// file found decides which list names the channel. The item is changed only at the end, so a
// refused item keeps its original channel.
int32_t C_R630EquationItemList::ResolveItem(I_EquationItem* item, I_EquationProjectContext* context,
                                            I_CUStringList* folders) {
  if (!item) return 0;
  if (item->GetKind() != 0) return 1;  // a silence stays as it is
  C_CUString names[3];
  const uint32_t accepted = MatchChannel(item, names);
  if (!accepted) return 0;

  // Search with the extensions of the requested format, or of the classes
  // whose channel lists accepted the channel.
  const uint32_t format = static_cast<uint32_t>(item->GetFurther1());
  const bool audio = accepted & kAudioList, midi = accepted & kMidiList;
  // A requested format takes precedence over the channel lists. Without one, a channel accepted by
  // both audio and MIDI, or by Evo alone, searches with selector 0.
  const uint32_t selector = format != 0     ? format
                            : audio && midi ? 0
                            : audio         ? RES_CLASS_AUDIO
                            : midi          ? RES_CLASS_MIDI
                                            : 0;
  C_CUString path;
  if (!FindItemFile(item, context, folders, selector, path)) return 0;

  const char* extension = FilePathExtension(path.c_str());
  const bool audioFile = IsAudioExtension(extension);
  const bool midiFile = IsMidiExtension(extension);
  // A tempo is refused for an audio file only when no sample rate comes with it, and the MIDI
  // check below mirrors this. An item with both, say 8000 and 120, passes either way and can serve
  // whichever kind of file is found.
  if (audioFile && item->GetTempo() > 0 && item->GetSampleRate() <= 0) {
    Report(EQL_ERR_TEMPO, item->GetResourceName());
    return 0;
  }
  if (midiFile && item->GetSampleRate() > 0 && item->GetTempo() <= 0) {
    Report(EQL_ERR_SAMPLE_RATE, item->GetResourceName());
    return 0;
  }

  // The channel's name in the list that fits the file, else in the first
  // list that accepted it.
  int chosen = midiFile && midi ? 1 : audioFile && audio ? 0 : audio ? 0 : midi ? 1 : 2;
  // The slot chosen was always filled by MatchChannel, because accepted is not 0 here. For
  // example, when audio and MIDI both accept "Ch2", a MIDI file takes the MIDI list's second name
  // and another file takes the audio list's.
  item->SetChannel(names[chosen].c_str());
  item->SetFilePath(path.c_str());
  return 1;
}

// Multiplies a silence out to its total length and appends it as pieces within the chip's limits.
// If the limits were 1000 ms and 3 repeats, 2 times 2750 ms would give 5500 ms, appended as 3 of
// 1000, 2 of 1000 and 1 of 500. If memory runs out midway, the pieces already appended stay.
int32_t C_R630EquationItemList::AddItemFrom(I_EquationItem* item) {
  if (!item) return 0;
  // Sound items, and silences repeated endlessly, are copied as they are.
  if (item->GetKind() == 0 || item->GetRepeatCount() <= 0) {
    return AppendCopy(item) ? 1 : 0;
  }
  // 64 bits: length times repeats can exceed 32 bits, and a wrapped total
  // would silently shorten the silence.
  uint64_t total = static_cast<uint64_t>(item->GetSilenceLength()) *
                   static_cast<uint64_t>(item->GetRepeatCount());
  // For instance, 3000000 ms repeated 2000 times is 6000000000, above the limit of 4294967295, and
  // is refused before anything is appended.
  if (total > UINT32_MAX) {
    Report(EQL_ERR_NO_MEMORY);
    return 0;
  }
  // Each round takes off as many full pieces as one item may repeat, so the loop ends with total
  // below one piece.
  while (total >= kMaxSilencePiece) {
    uint64_t pieces = total / kMaxSilencePiece;
    int32_t repeats = pieces > static_cast<uint64_t>(kMaxPieceRepeats)
                          ? kMaxPieceRepeats
                          : static_cast<int32_t>(pieces);
    C_EquationItem* piece = AppendCopy(item);
    if (!piece) return 0;
    piece->SetSilenceLength(kMaxSilencePiece);
    piece->SetRepeatCount(repeats);
    total -= static_cast<uint64_t>(repeats) * kMaxSilencePiece;
  }
  // The remainder only when there is one: a 0 ms piece would add a silence
  // of nothing to the equation and its key.
  if (total > 0) {
    C_EquationItem* piece = AppendCopy(item);
    if (!piece) return 0;
    piece->SetSilenceLength(static_cast<uint32_t>(total));
    piece->SetRepeatCount(1);
  }
  return 1;
}

// Gives text such as "3*BELL<Ch1,0,0,8000>+[500msec]". An empty list prints as an empty text and
// still succeeds.
bool C_R630EquationItemList::PrintEquation(C_CUString& text) {
  text.clear();
  for (int32_t i = 0; i < GetCount(); ++i) {
    I_EquationItem* item = GetAt(i);
    if (i > 0) text += "+";
    AppendRepeatPrefix(item, text);
    C_CUString part;
    if (item->GetKind() == 0) {
      part.Format("%s<%s,%d,%d,%d>", item->GetResourceName(), item->GetChannel(),
                  item->GetNumber1(), item->GetNumber2(), item->GetSampleRate());
    } else {
      part.Format("[%umsec]", item->GetSilenceLength());
    }
    text += part;
  }
  return true;
}

// ---- C_R720EquationItemList -----------------------------------------------------------------

bool C_R720EquationItemList::PrintEquation(C_CUString& text) {
  text.clear();
  for (int32_t i = 0; i < GetCount(); ++i) {
    I_EquationItem* item = GetAt(i);
    if (i > 0) text += "+";
    AppendRepeatPrefix(item, text);
    C_CUString part;
    if (item->GetKind() == 0) {
      // Sound items carry only channel and sample rate here, and silences stand in parentheses, so
      // a repeated one reads "2*([500msec])".
      part.Format("%s<%s,%d>", item->GetResourceName(), item->GetChannel(), item->GetSampleRate());
    } else {
      part.Format("([%umsec])", item->GetSilenceLength());
    }
    text += part;
  }
  return true;
}

// ---- C_CWFEquationItemList ---------------------------------------------------------------------

bool C_CWFEquationItemList::PrintEquation(C_CUString& text) {
  static const char kCaption[] = "Equation Parser";
  C_CUString path;
  // The notation comes from a parser library chosen by chip name. When no library can be loaded,
  // the method fails with text untouched.
  if (!GetEquationParserPath(m_chipName.c_str(), path)) return false;
  platform::HMODULE module = CULoadDll(path.c_str(), kCaption, nullptr, 1);
  if (!module) return false;
  auto complete = CUGetDllProcAs<PFN_GetCompleteEquation>(module, kGetCompleteEquationName,
                                                          kCaption, nullptr, 1);
  int32_t done = 0;
  // Cleared first so that an older text cannot pass for the new result. The library function gets
  // the list itself, and its answer is then read from m_equationText.
  m_equationText.clear();
  if (complete) done = complete(this);
  // The function pointer is valid only while the module is loaded, so the call has to come first.
  // The module is freed even when the function was not found; done is then 0 and the method fails.
  platform::FreeLibrary(module);
  if (!done) {
    m_equationText.clear();
    return false;
  }
  text = m_equationText;
  return true;
}

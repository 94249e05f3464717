/*
 * Places audio equations and resources into internal and external ROM and records the address
 * ranges they get. Locate makes one agent per region and runs two passes; each pass walks the
 * equations, if wanted, then the resources, and hands each part with its size to LocateBank. That
 * gathers pieces from the agent in a list, then writes them to the part or compares them with
 * those already recorded. The agents' cursors carry on from part to part, so the order of
 * placement decides the addresses. Failures travel up as 0, with the reason left in m_errorCode
 * and m_errorText.
 */
#include "resources/locator/ResourceLocator.h"

#include "common/ResFileTypes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Texts of the error codes 0 to 8; every later code reads "Unknown error!!".
const char* const kErrorTexts[] = {
    "No error.",
    "Insufficient memory!!",
    "Internal memory overflow!!",
    "External memory overflow!!",
    "Memory overflow!!",
    "Inconsistent resource address location!!",
    "Number of loops in '%s' exceed allowed value (%d)!!",
    "Loop size in '%s' exceed allowed value (%d)!!",
    "Instrument size in '%s' exceed allowed value (%d)!!",
};
// These values are indexes into kErrorTexts, so the table and the codes must change together.
constexpr uint32_t kErrorInternalOverflow = 2;
constexpr uint32_t kErrorExternalOverflow = 3;
constexpr uint32_t kErrorOverflow = 4;
constexpr uint32_t kErrorInconsistent = 5;
constexpr size_t kMaxErrorText = 1024;

// Label "beep.wav_RES" with number 1 gives "_beep.wav_RES_@1@_".
std::string PieceLabel(const char* label, uint32_t number) {
  return "_" + std::string(label) + "_@" + std::to_string(number) + "@_";
}

bool SameRange(I_PrjStatAddrRange* recorded, const C_ResLocAddrRange& range) {
  uint32_t sb = 0, sa = 0, eb = 0, ea = 0;
  recorded->GetStart(&sb, &sa);
  recorded->GetEnd(&eb, &ea);
  return sb == range.startBank && sa == range.startAddress && eb == range.endBank &&
         ea == range.endAddress;
}

}  // namespace

// Counts the marks in an equation's text, moving 32 characters on from the start of each hit. A
// mark that begins less than 32 characters after a counted one is therefore passed over: marks at
// 0 and 20 count as 1, marks at 0 and 40 as 2. The loop condition stops the search once that step
// leads past the end of the text.
uint32_t CountFormatMarks(const char* text, const char* mark) {
  if (!text) return 0;
  const size_t length = std::strlen(text);
  uint32_t count = 0;
  size_t from = 0;
  while (from < length) {
    const char* hit = std::strstr(text + from, mark);
    if (!hit) break;
    ++count;
    from = static_cast<size_t>(hit - text) + 32;
  }
  return count;
}

// Both slashes and the drive colon separate, so "C:\snd/a.wav" gives "a.wav". A path ending in a
// separator gives an empty name, and the result points into the caller's string.
const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  return name;
}

C_ResourceLocator::C_ResourceLocator(uint32_t ownerWindow) : m_ownerWindow(ownerWindow) {}

C_ResourceLocator::~C_ResourceLocator() {
  delete m_internalAgent;
  delete m_externalAgent;
}

bool C_ResourceLocator::Locate(I_ModuleStatInfoMgr* source, uint32_t internalBank,
                               uint32_t internalTop, uint32_t externalBank,
                               uint32_t externalStart, uint32_t externalEndBank,
                               uint32_t externalEnd, uint32_t filter, uint32_t withEquations) {
  // Agents of an earlier run go first, even when there is no source, so the range queries cannot
  // report old positions. The pointers are cleared because the destructor deletes them again.
  delete m_internalAgent;
  delete m_externalAgent;
  m_internalAgent = m_externalAgent = nullptr;
  if (!source) return false;
  m_source = source;
  // Without an agent nothing can be placed: stop at once.
  m_internalAgent = CreateInternalAgent(internalBank, internalTop);
  // SetError answers 0 for a nonzero code, so this returns false with the memory error set.
  if (!m_internalAgent) return SetError(1) != 0;
  m_externalAgent = CreateExternalAgent(externalBank, externalStart, externalEndBank, externalEnd);
  if (!m_externalAgent) return SetError(1) != 0;
  // Within each pass the equations come before the resources, and pass 0
  // is complete before pass 1 begins.
  for (uint32_t pass = 0; pass < 2; ++pass) {
    if (withEquations && !PlaceEquations(m_internalAgent, m_externalAgent, pass)) return false;
    if (!Place(m_internalAgent, m_externalAgent, pass, filter)) return false;
  }
  return true;
}

void C_ResourceLocator::GetInternalRange(uint32_t* a, uint32_t* b, uint32_t* c,
                                         uint32_t* d) const {
  // Without an agent the four outputs keep whatever the caller put in them.
  if (m_internalAgent) m_internalAgent->GetRange(a, b, c, d);
}

void C_ResourceLocator::GetExternalRange(uint32_t* a, uint32_t* b, uint32_t* c,
                                         uint32_t* d) const {
  if (m_externalAgent) m_externalAgent->GetRange(a, b, c, d);
}

// Stores the code with its text and answers 1 for code 0, else 0, so that callers can return the
// result directly. Only the texts of codes 6 to 8 hold placeholders, for a name and a limit; the
// others are copied as they stand.
int C_ResourceLocator::SetError(uint32_t code, const char* name, int32_t limit) {
  m_errorCode = code;
  if (code >= 6 && code <= 8) {
    char text[kMaxErrorText];
    std::snprintf(text, sizeof text, kErrorTexts[code], name ? name : "", limit);
    m_errorText = text;
  } else {
    m_errorText = code <= 5 ? kErrorTexts[code] : "Unknown error!!";
  }
  return code == 0 ? 1 : 0;
}

// For messages that the table does not hold. The arguments must match the format as with printf;
// text beyond 1023 characters is cut off, and the constant 0 lets a caller return the call itself.
int C_ResourceLocator::SetErrorDetail(uint32_t code, const char* format, ...) {
  char text[kMaxErrorText];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_errorCode = code;
  m_errorText = text;
  return 0;
}

I_SynthLibConfigInfoMgr* C_ResourceLocator::SynthConfig() const {
  void* config = nullptr;
  // Asked anew on each call; null covers both a missing source and a hub without this interface,
  // so callers test the result.
  if (!m_source || !m_source->QueryInterface(kHubSynthLibConfig, &config)) return nullptr;
  return static_cast<I_SynthLibConfigInfoMgr*>(config);
}

// The mode value is the configuration's run-time value 1 (slot 65), which
// the build sets and the section does not store; the mode option is its
// option-function flags.
void C_ResourceLocator::GetSynthMode(int32_t* value, int32_t* option) const {
  *value = *option = 0;
  if (I_SynthLibConfigInfoMgr* config = SynthConfig()) {
    *value = config->GetExtraValue1();
    *option = config->GetOptionFunctionFlag();
  }
}

uint32_t C_ResourceLocator::MdrMarkBytes() const {
  int32_t value = 0, option = 0;
  GetSynthMode(&value, &option);
  // Four bytes need both mode value 1 and a nonzero option; without a configuration both are 0 and
  // the answer is 3.
  return value == 1 && option != 0 ? 4 : 3;
}

// Decides between writing and checking. When m_verify is set, internal parts must match their
// recorded ranges while external parts are still recorded afresh. LocateBank and
// RecordAddressRanges both ask here, so that ranges are cleared exactly where they will be created
// again.
bool C_ResourceLocator::RecordsFreely(I_PrjStatResUIDInfo* part) const {
  return !m_verify || IsExternalPart(part);
}

bool C_ResourceLocator::PartSize(I_PrjStatResUIDInfo* part, uint32_t pass, const char* name,
                                 uint32_t* size) {
  const int32_t value = pass == 0 ? part->GetValue3() : part->GetValue4();
  // Tested before the cast, since -1 would turn into a size of 4294967295.
  if (value < 0) {
    // Cutting the name at 900 characters leaves room in the 1024-byte buffer for the rest of the
    // message.
    SetErrorDetail(kLocErrorBadSize, "Size of '%.900s' is not valid (%d)!!", name, value);
    return false;
  }
  *size = static_cast<uint32_t>(value);
  return true;
}

int C_ResourceLocator::Place(C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external,
                             uint32_t pass, uint32_t filter) {
  I_PrjStatResInfoList* list = m_source->GetResInfoList();
  const int32_t count = list ? list->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    I_PrjStatResInfo* resource = list->GetAt(i);
    const uint32_t type = static_cast<uint32_t>(resource->GetIndex());
    // Filter 0 lets everything through; otherwise the type must share a flag bit with the filter
    // or be equal to it.
    if (filter != 0 && (filter & GetResTypeFlags(type)) == 0 && type != filter) continue;
    if (!IsResourceAllowed(resource)) continue;
    void* mainPart = nullptr;
    resource->QueryInterface(kPrjStatMainPartId, &mainPart);
    auto* part = static_cast<I_PrjStatResUIDInfo*>(mainPart);
    // A part of the other pass is left for that pass, so each part is placed in one pass at most.
    if (!part || PlacementPass(part) != pass) continue;
    const std::string label = std::string(FileNamePart(resource->GetKey())) + "_RES";
    uint32_t size = 0;
    if (!PartSize(part, pass, resource->GetKey(), &size)) return 0;
    // An empty resource never reaches LocateBank, so ranges recorded for it earlier are not
    // cleared.
    if (size == 0) continue;
    if (!LocateBank(part, size, MaySplit(type), internal, external, label.c_str()))
      return 0;
  }
  return SetError(0);
}

// Places the equations of one pass, each as a single unsplit piece. Its size is worked out from
// the item count, the layout parameters and the format marks in its text.
int C_ResourceLocator::PlaceEquations(C_ResLocMemoryAgent* internal,
                                      C_ResLocMemoryAgent* external, uint32_t pass) {
  uint32_t header = 0, terminator = 0, itemSize = 0, formatExtra = 0;
  GetLayoutParams(&header, &terminator, &itemSize, &formatExtra);
  // The flags become true when a channel lists such a format; marks of a format that no channel
  // lists add no bytes below.
  bool mdr = false, nm4 = false;
  if (I_SynthLibConfigInfoMgr* config = SynthConfig()) {
    const uint16_t channels = config->GetChannelNum();
    for (uint16_t channel = 0; channel < channels; ++channel) {
      I_CUElementList<E_ResType>* formats = config->GetSpeechFormatList(channel);
      const int32_t n = formats ? formats->GetCount() : 0;
      for (int32_t k = 0; k < n; ++k) {
        E_ResType value{};
        if (!formats->GetAt(k, &value)) continue;
        const int32_t code = static_cast<int32_t>(value);
        mdr = mdr || code == 0x30;
        nm4 = nm4 || code == 0x32 || code == 0x34;
      }
    }
  }
  const uint32_t mdrBytes = MdrMarkBytes();
  I_PrjStatAudioEquInfoList* list = m_source->GetAudioEquInfoList();
  const int32_t count = list ? list->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    I_PrjStatAudioEquInfo* equation = list->GetAt(i);
    if (!IsEquationAllowed(equation)) continue;
    void* mainPart = nullptr;
    equation->QueryInterface(kPrjStatMainPartId, &mainPart);
    auto* part = static_cast<I_PrjStatResUIDInfo*>(mainPart);
    if (!part || PlacementPass(part) != pass) continue;
    const uint32_t m = mdr ? CountFormatMarks(equation->GetKey(), "FORMAT=MDR") : 0;
    const uint32_t n = nm4 ? CountFormatMarks(equation->GetKey(), "FORMAT=NM4") : 0;
    uint32_t items = 0;
    // For equations the value read is a number of items, not bytes.
    if (!PartSize(part, pass, equation->GetName(), &items)) return 0;
    // Summed in 64 bits so that a large item count cannot wrap into a small size. With 10 items of
    // 2 bytes, a terminator of 2, a header of 4 and one MDR mark of 3 bytes, the size is 20 + 2 +
    // 4 + 3 = 29.
    const uint64_t size = uint64_t{items} * itemSize + terminator + header +
                          uint64_t{m} * mdrBytes + uint64_t{n} * formatExtra;
    if (size > 0xFFFFFFFFu) {
      return SetErrorDetail(kLocErrorBadSize, "Size of '%.900s' is not valid (%llu)!!",
                            equation->GetName(), static_cast<unsigned long long>(size));
    }
    const std::string label = std::string(equation->GetName()) + "_EQU";
    if (!LocateBank(part, static_cast<uint32_t>(size), false, internal, external, label.c_str()))
      return 0;
  }
  return SetError(0);
}

// Places one part in the region it belongs to: old ranges are cleared where new ones will be
// written, space is allocated, then the pieces are recorded or checked. Because clearing comes
// first, a freely recorded part whose allocation fails is left without its former ranges.
int C_ResourceLocator::LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                                  C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external,
                                  const char* label) {
  const bool toExternal = IsExternalPart(part);
  C_ResLocMemoryAgent* agent = toExternal ? external : internal;
  const uint32_t overflow = toExternal ? kErrorExternalOverflow : kErrorInternalOverflow;
  C_ResLocAddrRangeList list;
  if (RecordsFreely(part)) part->ClearAddrRanges();
  if (!AllocateAddressRanges(size, maySplit, agent, &list)) {
    // The allocator does not know its region and reports the general overflow; it is narrowed
    // here, while other codes, such as lack of memory, stay.
    if (m_errorCode == kErrorOverflow) SetError(overflow);
    return 0;
  }
  uint32_t counter = 0;
  // A downward agent hands out pieces from high to low addresses: walk the
  // list from its end so that piece 1 is the lowest.
  return RecordAddressRanges(part, &list, label, &counter, agent->GetDirection() == 0);
}

// Gathers pieces until the whole size is covered. With splitting allowed and 32768 bytes free in
// the bank, 40000 bytes become pieces of 32768 and 7232. Size 0 succeeds with the list unchanged.
// A failure does not move the agent's cursor back.
int C_ResourceLocator::AllocateAddressRanges(uint32_t size, bool maySplit,
                                             C_ResLocMemoryAgent* agent,
                                             C_ResLocAddrRangeList* list, bool align,
                                             uint32_t modulus, uint32_t offset) {
  uint32_t remaining = size;
  bool alignNext = align;
  while (remaining > 0) {
    auto* range = new (std::nothrow) C_ResLocAddrRange;
    if (!range) return SetError(1);
    uint32_t taken = 0;
    const uint32_t r =
        agent->Allocate(remaining, maySplit, &taken, range, alignNext, modulus, offset);
    if (r == 0) {
      // The range is not in the list yet, so it has to be deleted by hand.
      delete range;
      return SetError(kErrorOverflow);
    }
    if (r == kAgentRefused) {
      // The region refused the piece: the resource starts again, whole, in
      // the agent's next region.
      delete range;
      // The pieces gathered so far are given up too, so the count returns to the full size and the
      // first piece is aligned again.
      remaining = size;
      alignNext = align;
      list->RemoveAll();
      agent->SkipToNextRegion();
      continue;
    }
    // From here the list owns the record and deletes it when emptied or destroyed.
    list->Add(range);
    remaining -= taken;
    // Only the first piece is aligned; padding before a later one would tear a gap into the
    // resource.
    alignNext = false;
  }
  return SetError(0);
}

int C_ResourceLocator::RecordAddressRanges(I_PrjStatResUIDInfo* part,
                                           C_ResLocAddrRangeList* list, const char* label,
                                           uint32_t* counter, bool reverse) {
  const int32_t count = list->GetCount();
  for (int32_t k = 0; k < count; ++k) {
    // With three pieces and reverse set, the indexes run 2, 1, 0.
    const C_ResLocAddrRange* range = list->GetAt(reverse ? count - 1 - k : k);
    if (RecordsFreely(part)) {
      // Labels count from 1, while the counter, which is also the index of the recorded range
      // below, counts from 0.
      const std::string name = PieceLabel(label, *counter + 1);
      if (!part->CreateAddrRange(name.c_str(), range->startBank, range->startAddress,
                                 range->endBank, range->endAddress))
        return SetError(1);
    } else {
      I_CUList<I_PrjStatAddrRange>* recorded = part->GetAddrRangeList();
      I_PrjStatAddrRange* old =
          recorded ? recorded->GetAt(static_cast<int32_t>(*counter)) : nullptr;
      // A missing record counts as a mismatch, just like a differing bank or address.
      if (!old || !SameRange(old, *range)) return SetError(kErrorInconsistent);
    }
    // The counter belongs to the caller, so a further call with the same one carries the numbering
    // on.
    ++*counter;
  }
  return SetError(0);
}

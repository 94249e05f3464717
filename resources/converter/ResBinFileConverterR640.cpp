/*
 * Writes resources as labelled sections, with a layout chosen by the resource's type index.
 * Sampled sounds and instrument parts pass through the overridden range copy, which can put one
 * byte ahead of the label; frame lists get the addresses of other labels written over the end of
 * their frames; the remaining types use the base writer. The special paths check their inputs
 * before the header is written, then move through the stream and the ranges in step, so a step
 * left out would shift the bytes after it. A result of 0 makes the base class abandon the output.
 */
#include "resources/converter/ResBinFileConverterR640.h"

#include "common/AudioServiceLoader.h"
#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/LoopAddrTableLabel.h"
#include "common/ResFileTypes.h"
#include "interfaces/outside/SlabscanApi.h"
#include "resources/converter/ResBinInsAgent.h"

#include <memory>
#include <string>

namespace {

constexpr uint32_t kR640TypeInstrument = 10;
constexpr uint32_t kTypeSample = 25;
constexpr uint32_t kTypePagedSample = 26;
constexpr uint32_t kTypeFrameList = 129;
constexpr uint32_t kTypeWav = 2;
// The shift by 6 in WriteLoopAddrTable divides by this same size, so the two must change together.
constexpr uint32_t kBlockSize = 64;
constexpr uint8_t kHeadMark = 0xFE;
constexpr uint32_t kHeadSize = 4;
constexpr uint32_t kAddressBytes = 3;
constexpr uint32_t kRecordSize = 6;  // a frame of the R380 chips
constexpr const char* kSlabscanCaption = "Resource Binary File Converter";

// The three address bytes of a label: the third byte, the low byte and the
// high byte, at o - 1, o and o + 1.
int WriteAddress(C_ConvertToFile* writer, const C_CUString& base, const C_CUString& label,
                 uint32_t o) {
  // The offset must be at least 1. For a 6-byte frame at offset 0 it is 4, and the address fills
  // bytes 3, 4 and 5.
  return writer->WriteAddrByte(base.GetText(), label.GetText(), 2, o - 1) &&
         writer->WriteAddrByte(base.GetText(), label.GetText(), 0, o) &&
         writer->WriteAddrByte(base.GetText(), label.GetText(), 1, o + 1);
}

// The reader and its library, released on every path.
struct S_SlabscanSession {
  platform::HMODULE module = nullptr;
  I_SlabscanReader* reader = nullptr;
  // The reader is released first because its code lives in the library, which may be gone after
  // FreeLibrary.
  ~S_SlabscanSession() {
    if (reader) reader->Release();
    if (module) platform::FreeLibrary(module);
  }
};

}  // namespace

C_ResBinFileConverterR640::C_ResBinFileConverterR640(platform::HWND owner)
    : C_ResBinFileConverter(owner) {}

C_ResBinFileConverterR640::~C_ResBinFileConverterR640() = default;

// Puts the 32 KB banks end to end and drops bit 15 of the offset: bank 2, offset 0x8040 gives
// 0x10000 | 0x40 = 0x10040.
uint32_t C_ResBinFileConverterR640::PackAddress(uint32_t bank, uint32_t offset) {
  return (bank << 15) | (offset & 0x7FFF);
}

int C_ResBinFileConverterR640::WriteResource(I_PrjStatResInfo* res, FILE* stream,
                                             C_ConvertToFile* writer, const char* chip) {
  if (!res) return 0;
  switch (static_cast<uint32_t>(res->GetIndex())) {
    case kR640TypeInstrument:
      return WriteInstrument(res, stream, writer, chip);
    case kTypeSample:
    case kTypePagedSample:
      return WriteSampledSound(res, stream, writer, chip);
    case kTypeFrameList:
      return WriteFrameList(res, stream, writer, chip);
    default:
      // The base writer calls the CopyRangeLabelFirst below with a null rule, which hands the
      // range back to the base copy.
      return C_ResBinFileConverter::WriteResource(res, stream, writer, chip);
  }
}

int C_ResBinFileConverterR640::CopyRangeLabelFirst(FILE* stream, C_ConvertToFile* writer,
                                                   I_PrjStatAddrRange* range, const char* label,
                                                   S_BlockRule* rule) {
  // Under an active rule, a range that starts on the last byte of a 64-byte block gets its label
  // after that byte, so the label falls on a block boundary. A start of 0x803F leaves 63, so one
  // byte goes out and the label stands at 0x8040. Without a label the bytes are the same, just
  // handed over in two pieces.
  uint32_t size = GetRangeSize(range);
  uint32_t start = 0;
  if (range) range->GetStart(nullptr, &start);
  // An empty range writes nothing, so it has no first byte to set apart.
  if (!rule || !rule->align || rule->done || size == 0 || start % kBlockSize != kBlockSize - 1)
    return C_ResBinFileConverter::CopyRangeLabelFirst(stream, writer, range, label, rule);
  uint8_t first = 0xFF;
  // Past the end of the file the count is 0, and the writer is still asked for one byte, which it
  // pads. A range of one byte then leaves nothing for CopyBytes, which accepts a size of 0.
  const int64_t got = ReadSome(stream, &first, 1);
  if (got < 0 || !writer->WriteData(&first, static_cast<uint32_t>(got), 1)) return 0;
  if (label && !writer->WriteLabel(label)) return 0;
  return CopyBytes(stream, writer, size - 1);
}

// ---- Sampled sounds ---------------------------------------------------------

bool C_ResBinFileConverterR640::GetSoundBudget(const char* path, int64_t* budget) {
  C_AudioServiceLoader* loader = GetAudioServiceLoader();
  I_AudioSound* sound = loader ? loader->CreateAudioService(path) : nullptr;
  if (!sound) return false;
  const AudioSoundInfo* info = sound->GetInfo();
  // With one marker the budget is that marker's value, with none it is the sound's length; a sound
  // with more markers is refused. The budget is set only on success, and the info is read before
  // the sound is released.
  bool ok = info && info->markerCount <= 1;
  if (ok) *budget = info->markerCount == 1 ? info->markers[0] : info->length;
  sound->Release();
  return ok;
}

int C_ResBinFileConverterR640::WriteSampledSound(I_PrjStatResInfo* res, FILE* stream,
                                                 C_ConvertToFile* writer, const char* chip) {
  if (!stream || !writer) return 0;
  I_CUList<I_PrjStatAddrRange>* ranges = RangeList(res);
  if (!ranges || ranges->GetCount() == 0) return 0;
  // A budget of 0 stays for sources that are not of the wav type and ends the block rule after the
  // first range.
  int64_t budget = 0;
  const C_CUString ext = C_CUFilePath(res->GetKey()).GetExt();
  if (GetResTypeByExtension(ext.GetText()) == kTypeWav && !GetSoundBudget(res->GetKey(), &budget))
    return 0;

  m_eof = 0;
  if (!writer->WriteHeader(chip)) return 0;
  const C_CUString start = Upper(GetStartLabel(res->GetKey()));
  if (!writer->WritePublic(start.GetText())) return 0;
  S_BlockRule rule{1, 0};
  bool first = true;
  ranges->ResetToHead();
  while (I_PrjStatAddrRange* range = ranges->GetNext()) {
    if (first) range->SetSectionName(start.GetText());
    if (!WriteRangeSection(writer, range) ||
        !CopyRangeLabelFirst(stream, writer, range, first ? start.GetText() : nullptr, &rule))
      return 0;
    first = false;
    // The rule holds until the sound's budget is used up exactly.
    const int64_t size = GetRangeSize(range);
    // With a budget of 100, ranges of 60 and 40 bytes leave 40 and then 0, which ends the rule.
    // Ranges of 60 and 50 bytes leave 40 and then -10, so the rule stays on for the ranges that
    // follow.
    if (budget == 0 || budget - size == 0)
      rule.done = 1;
    else
      budget -= size;
  }
  return 1;
}

// ---- Frame lists ------------------------------------------------------------

int C_ResBinFileConverterR640::WriteFrameList(I_PrjStatResInfo* res, FILE* stream,
                                              C_ConvertToFile* writer, const char* chip) {
  if (!stream || !writer || !RangeList(res) || RangeList(res)->GetCount() == 0) return 0;
  C_CUString folder;
  GetModuleDirectory(folder, 1);
  // Lives until WriteFrames has returned, so the reader and its library stay loaded while the
  // names are in use.
  S_SlabscanSession session;
  session.module = CULoadDll((folder + kSlabscanLibraryName).GetText(), kSlabscanCaption,
                             m_owner, 1);
  auto create = CUGetDllProcAs<PFN_CreateSlabscan>(session.module, kCreateSlabscanName,
                                                   kSlabscanCaption, m_owner, 1);
  if (!create || !create(&session.reader) || !session.reader) return 0;
  const char* source = res->GetSourceText();
  // The source text takes precedence; the resource's key is opened only when that text is null or
  // empty.
  if (!session.reader->Open(source && *source ? source : res->GetKey())) return 0;
  I_SlabscanFrameList* frames = session.reader->GetFrameList();
  const int32_t count = frames ? frames->GetCount() : 0;
  // A count above 0 also protects WriteFrames, which divides by the number of targets.
  if (count <= 0) return 0;
  std::vector<std::string> targets;
  for (int32_t i = 0; i < count; ++i) {
    I_SlabscanFrame* frame = frames->GetItem(i);
    const char* name = nullptr;
    // GetName reports success as 0. One frame without a name fails the whole list, because frame i
    // of the binary is paired with target i and a gap would shift the later pairs.
    if (!frame || frame->GetName(&name) != 0 || !name) return 0;
    targets.push_back(name);
  }
  return WriteFrames(res, stream, writer, chip, targets);
}

int C_ResBinFileConverterR640::WriteFrames(I_PrjStatResInfo* res, FILE* stream,
                                           C_ConvertToFile* writer, const char* chip,
                                           const std::vector<std::string>& targets) {
  m_eof = 0;
  if (!writer->WriteHeader(chip)) return 0;
  const C_CUString start = Upper(GetStartLabel(res->GetKey()));
  if (!writer->WritePublic(start.GetText())) return 0;
  std::vector<C_CUString> labels;
  for (const std::string& target : targets) {
    // Built the same way as a resource's own public start label, upper case included, so that the
    // external name matches it.
    labels.push_back(Upper(GetStartLabel(target.c_str())));
    if (!writer->WriteExtern(labels.back().GetText())) return 0;
  }
  // The whole list goes into the section of the first range. The frame sizes come from the chip or
  // the binary's length, not from the range's size.
  I_PrjStatAddrRange* range = RangeList(res)->GetAt(0);
  if (!WriteRangeSection(writer, range) || !writer->WriteLabel(start.GetText())) return 0;
  range->SetSectionName(start.GetText());

  if (HasPrefixNoCase(chip, "R380")) {
    // Records have a fixed 6 bytes here, so the first low byte is at offset 4. The one byte after
    // the last record is copied from the binary, or is 0xFF if the file ends there.
    if (!WriteFrameRecords(stream, writer, start, labels, kRecordSize, kRecordSize - 2)) return 0;
    return CopyBytes(stream, writer, 1);
  }
  // Measure the binary: a last byte 0xFE marks a 4-byte head before the
  // frames; the last byte itself is not a frame's.
  uint64_t length = 0;
  // These reads bypass ReadSome, so m_eof stays 0, and the fseek below clears the stream's own
  // end-of-file state. Both are needed for the second pass to read from the start.
  uint8_t last = 0;
  uint8_t chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, stream)) > 0; length += got)
    last = chunk[got - 1];
  if (ferror(stream) || length == 0) return 0;
  const uint32_t head = last == kHeadMark ? kHeadSize : 0;
  // Without this check a very short file would make the unsigned subtraction below wrap.
  if (length < head + 1 || fseek(stream, 0, SEEK_SET) != 0) return 0;
  if (head && !CopyBytes(stream, writer, head)) return 0;
  // For 49 bytes ending in 0xFE and 4 targets, (49 - 4 - 1) / 4 = 11 bytes a frame. The first
  // frame fills offsets 4 to 14 and its low byte is at 4 + 11 - 2 = 13. Bytes left over by the
  // division are not written.
  const uint64_t frameSize = (length - head - 1) / targets.size();
  // A frame must have room for the three address bytes; one of exactly 3 bytes is all address.
  if (frameSize < kAddressBytes || frameSize > UINT32_MAX) return 0;
  if (!WriteFrameRecords(stream, writer, start, labels, static_cast<uint32_t>(frameSize),
                         head + static_cast<uint32_t>(frameSize) - 2))
    return 0;
  // The output ends in 0xFF even where the binary's last byte was the 0xFE mark.
  const uint8_t end = 0xFF;
  return writer->WriteData(&end, 1, 1);
}

// Each frame: its bytes but the last three, then the target's address in
// their place; `offset` is the low byte's offset in the section.
int C_ResBinFileConverterR640::WriteFrameRecords(FILE* stream, C_ConvertToFile* writer,
                                                 const C_CUString& base,
                                                 const std::vector<C_CUString>& labels,
                                                 uint32_t frameSize, uint32_t offset) {
  std::vector<uint8_t> frame(frameSize);
  for (const C_CUString& label : labels) {
    // The full frame is read, replaced bytes included, to keep the stream at the next frame.
    // Unlike CopyBytes, a short frame fails and is not padded.
    if (fread(frame.data(), 1, frameSize, stream) != frameSize) return 0;
    if (!writer->WriteData(frame.data(), frameSize - kAddressBytes, frameSize - kAddressBytes) ||
        !WriteAddress(writer, base, label, offset))
      return 0;
    offset += frameSize;
  }
  return 1;
}

// ---- Instrument tables -----------------------------------------------------

namespace {

// Tests the chip named inside the instrument file, not the caller's. Prefixes are compared, so
// longer names of a family pass, but "K720" without the "L" does not.
bool IsFamilyChip(const std::string& chip) {
  const char* name = chip.c_str();
  return HasPrefixNoCase(name, "R640") || HasPrefixNoCase(name, "K640") ||
         HasPrefixNoCase(name, "K630") || HasPrefixNoCase(name, "K720L");
}

}  // namespace

int C_ResBinFileConverterR640::WriteInstrument(I_PrjStatResInfo* res, FILE* stream,
                                               C_ConvertToFile* writer, const char* chip) {
  I_CUList<I_PrjStatAddrRange>* ranges = RangeList(res);
  if (!stream || !writer || !ranges) return 0;
  std::unique_ptr<I_ResBinInsAgent> agent(OpenInstrumentAgent(res->GetKey(), kR640TypeInstrument));
  if (!agent || !IsFamilyChip(agent->GetChipName())) return 0;
  m_eof = 0;
  if (!writer->WriteHeader(chip) || !WriteInstrumentNames(agent.get(), writer)) return 0;

  // The list's cursor is shared: WritePart takes ranges from it part by part, and WriteLoopTable
  // takes the one after them.
  ranges->ResetToHead();
  const int32_t parts = agent->GetPartCount();
  const int32_t a0 = agent->GetSpecialItem(0), a1 = agent->GetSpecialItem(1);
  const int32_t z0 = agent->IsItemSkipped(0), z1 = agent->IsItemSkipped(1);
  const bool instrumentType = static_cast<uint32_t>(res->GetIndex()) == kR640TypeInstrument;
  std::vector<uint32_t> triples;
  for (int32_t i = 0; i < parts; ++i) {
    std::string name;
    uint32_t size = 0;
    const int32_t partClass = agent->GetPart(i, &name, &size);
    // A fresh rule for each part. Its align stays 0 for a plain part, whose label therefore stands
    // before its first byte.
    S_BlockRule rule;
    bool written = false;
    uint32_t loopValue = 0;
    if (instrumentType && agent->IsPlainClass(partClass)) {
      int32_t first = 0, count = 0;
      agent->GetPlainItems(i, &first, &count);
      // A plain part is written when its items include a0 while z0 is 0, or a1 while z1 is 0. With
      // first 4 and count 3 it covers items 4 to 6, so an a0 of 5 selects it if z0 is 0.
      for (int32_t j = first; !written && j < first + count; ++j)
        written = (z0 == 0 && j == a0) || (z1 == 0 && j == a1);
    } else if (agent->IsSampleClass(partClass)) {
      rule.align = 1;
      int32_t p = 0, q = 0, r = 0, t = 0;
      agent->GetSampledItems(i, &p, &q, &r, &t);
      if (t == 0) rule.done = 1;
      // One item that is not skipped is enough to write the whole sample part.
      for (int32_t j = p; !written && j < p + q; ++j) written = agent->IsItemSkipped(j) == 0;
      if (written && rule.done) loopValue = agent->GetLoopValue(p, r);
    }
    // A part that is not written consumes no bytes of the binary.
    if (written && !WritePart(stream, writer, ranges, name, size, &rule, loopValue, &triples))
      return 0;
  }
  // Comes after the loop because the triples are gathered there and the table's range follows
  // those of the parts.
  if (instrumentType && agent->GetFormat() == 2 && !WriteLoopTable(res, writer, ranges, triples))
    return 0;
  return 1;
}

int C_ResBinFileConverterR640::WritePart(FILE* stream, C_ConvertToFile* writer,
                                         I_CUList<I_PrjStatAddrRange>* ranges,
                                         const std::string& name, uint32_t size,
                                         S_BlockRule* rule, uint32_t loopValue,
                                         std::vector<uint32_t>* triples) {
  // Signed and 64 bits wide, because the last range may hold more than the part still needs: 100
  // bytes over two ranges of 64 go 100, 36, -28 and stop. Ranges are copied whole, and a part of
  // size 0 takes none.
  int64_t remaining = size;
  bool first = true;
  while (remaining > 0) {
    // More part bytes than ranges: the locator placed something else.
    I_PrjStatAddrRange* range = ranges->GetNext();
    if (!range) return 0;
    if (first) range->SetSectionName(name.c_str());
    if (!WriteRangeSection(writer, range) ||
        !CopyRangeLabelFirst(stream, writer, range, first ? name.c_str() : nullptr, rule))
      return 0;
    // With done set the range copy does not split off a first byte, so the start recorded here is
    // exactly where the part's label stands.
    if (rule->done == 1 && first) {
      uint32_t bank = 0, offset = 0;
      range->GetStart(&bank, &offset);
      triples->insert(triples->end(), {bank, offset, loopValue});
    }
    first = false;
    remaining -= GetRangeSize(range);
  }
  return 1;
}

int C_ResBinFileConverterR640::WriteLoopTable(I_PrjStatResInfo* res, C_ConvertToFile* writer,
                                              I_CUList<I_PrjStatAddrRange>* ranges,
                                              const std::vector<uint32_t>& triples) {
  // The table is built from the triples and reads nothing from the stream, but it needs a range of
  // its own for its section.
  I_PrjStatAddrRange* range = ranges->GetNext();
  if (!range) return 0;
  const C_CUString label = LoopAddrTableLabel(res->GetKey());
  range->SetSectionName(label.GetText());
  return writer->WritePublic(label.GetText()) && WriteRangeSection(writer, range) &&
         writer->WriteLabel(label.GetText()) && WriteLoopAddrTable(writer, triples);
}

int C_ResBinFileConverterR640::WriteLoopAddrTable(C_ConvertToFile* writer,
                                                  const std::vector<uint32_t>& triples) {
  std::vector<uint8_t> blocks;
  // One byte per triple, the low 8 bits of its 64-byte block number: bank 1, offset 0x8040 packs
  // to 0x8040, which shifts to 0x201 and is stored as 0x01.
  for (size_t i = 0; i + 2 < triples.size(); i += 3)
    blocks.push_back(static_cast<uint8_t>(PackAddress(triples[i], triples[i + 1]) >> 6));
  const uint32_t n = static_cast<uint32_t>(blocks.size());
  return writer->WriteData(blocks.data(), n, n);
}

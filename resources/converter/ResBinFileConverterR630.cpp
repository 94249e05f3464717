/*
 * Writes resource binaries under one fixed chip name, along two paths. ToObjWhole first gives the
 * entry a range over the whole binary and then runs the base class's ToObj, which comes back
 * through the overridden WriteResource. There an instrument file is cut by the part list of its
 * agent, with every copied part wrapped in a temporary range so that the base range copy serves it
 * too, while other resources go to the base range writer. The parts share one stream position, so
 * they must be copied in the agent's order.
 */
#include "resources/converter/ResBinFileConverterR630.h"

#include "common/CUUtil.h"
#include "resources/converter/ResBinInsAgent.h"

#include <strings.h>

#include <memory>

namespace {

constexpr const char* kChip = "65816";
constexpr uint32_t kTypeInstrument = 10;

bool IsInstrumentFile(const char* name) {
  return strcasecmp(C_CUFilePath(name).GetExt().GetText(), ".ins") == 0;
}

// One part of an instrument file as the range the writer copies: bank 0,
// from its first byte to its last, in the section the writer names.
class C_R630InstrumentPartRange final : public I_PrjStatAddrRange {
 public:
  // A size of 0 wraps the end to 0xFFFFFFFF. GetRangeSize then finds 4294967296 bytes, which does
  // not fit 32 bits, and gives 0, so an empty part copies nothing.
  C_R630InstrumentPartRange(const char* name, uint32_t size) : m_name(name), m_end(size - 1) {}
  const char* GetName() const override { return m_name.GetText(); }
  uint32_t GetStart(uint32_t* bank, uint32_t* address) const override { return Give(bank, address, 0); }
  uint32_t GetEnd(uint32_t* bank, uint32_t* address) const override { return Give(bank, address, m_end); }
  void SetSectionName(const char* name) override { m_section = name ? name : ""; }
  const char* GetSectionName() const override { return m_section.GetText(); }

 private:
  static uint32_t Give(uint32_t* bank, uint32_t* address, uint32_t value) {
    if (bank) *bank = 0;
    if (address) *address = value;
    return value;
  }
  C_CUString m_name, m_section;
  uint32_t m_end;
};

}  // namespace

C_ResBinFileConverterR630::C_ResBinFileConverterR630(platform::HWND owner)
    : C_ResBinFileConverter(owner) {}

C_ResBinFileConverterR630::~C_ResBinFileConverterR630() = default;

C_CUString C_ResBinFileConverterR630::GetStartLabel(const char* name) {
  if (!IsInstrumentFile(name)) return C_ResBinFileConverter::GetStartLabel(name);
  // The name must be a path that can be opened, since the suffix depends on the file's content. A
  // file without an agent gets "_EVP" and no error.
  std::unique_ptr<I_ResBinInsAgent> agent(OpenInstrumentAgent(name, kTypeInstrument));
  const bool waveTable = agent && agent->GetFileKind() == 2;
  return C_CUString("_") + C_CUFilePath(name).GetName() + (waveTable ? "_WTB" : "_EVP");
}

int C_ResBinFileConverterR630::WriteResource(I_PrjStatResInfo* res, FILE* stream,
                                             C_ConvertToFile* writer, const char*) {
  // A null resource goes to the base writer too, which finds no ranges and gives 0.
  if (res && IsInstrumentFile(res->GetKey())) return WriteInstrument(res, stream, writer);
  return C_ResBinFileConverter::WriteResource(res, stream, writer, kChip);
}

int C_ResBinFileConverterR630::WriteInstrument(I_PrjStatResInfo* res, FILE* stream,
                                               C_ConvertToFile* writer) {
  // The range list must exist, but its ranges are not used here: sizes come from the agent.
  if (!stream || !writer || !RangeList(res)) return 0;
  std::unique_ptr<I_ResBinInsAgent> agent(OpenInstrumentAgent(res->GetKey(), kTypeInstrument));
  if (!agent || !HasPrefixNoCase(agent->GetChipName().c_str(), "R630")) return 0;
  // A flag left set by an earlier resource would turn this one into 0xFF padding.
  m_eof = 0;
  if (!writer->WriteHeader(kChip) || !WriteInstrumentNames(agent.get(), writer)) return 0;
  const int32_t parts = agent->GetPartCount();
  for (int32_t i = 0; i < parts; ++i) {
    std::string name;
    uint32_t size = 0;
    const int32_t partClass = agent->GetPart(i, &name, &size);
    const char* section = agent->IsPlainClass(partClass)    ? "CODE"
                          : agent->IsSampleClass(partClass) ? "AUDIO_DATA"
                                                            : nullptr;
    // A part of neither class is skipped and consumes nothing.
    if (!section) continue;
    C_R630InstrumentPartRange range(section, size);
    range.SetSectionName(name.c_str());
    if (!writer->WriteSection(section) ||
        !CopyRangeLabelFirst(stream, writer, &range, name.c_str(), nullptr))
      return 0;
  }
  return 1;
}

int C_ResBinFileConverterR630::AddWholeRange(I_PrjStatResInfo* entry, const char* binaryPath) {
  // The length must fit the 32-bit addresses of a range; a negative one means failure.
  const int64_t length = CUGetFileLength(binaryPath);
  if (!entry || length < 0 || length > static_cast<int64_t>(UINT32_MAX)) return 0;
  void* out = nullptr;
  if (!entry->QueryInterface(kPrjStatMainPartId, &out) || !out) return 0;
  // An empty binary gives the range 0 .. -1, which holds no bytes.
  return static_cast<I_PrjStatResUIDInfo*>(out)->CreateAddrRange(
      "AUDIO_DATA", 0, 0, 0, static_cast<uint32_t>(length - 1));
}

int C_ResBinFileConverterR630::ToObjWhole(I_PrjStatResInfo* entry, const char* binaryPath,
                                          const char* objectPath) {
  // The range must be there before ToObj, because the base writer refuses an entry with an empty
  // range list.
  if (!AddWholeRange(entry, binaryPath)) return 0;
  return ToObj(entry, binaryPath, objectPath, "R630");
}

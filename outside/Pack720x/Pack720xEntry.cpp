// Stand-in of the chip family's pack library.
//
// Exports (interfaces/tools/PackParamBlock.h):
//   Pack              turns the linked internal image into the packed chip
//                     object image (first output name), and copies the
//                     linked external image's body to the external output
//                     (second output name) when it has one
//   WriteRequestForm  checks a packed image and writes its request form, a
//                     small text of our own (no date, so that two builds of
//                     the same program give the same form)
//   WriteOptionsToFile  writes the project's settings as a small ini file
//
// The packed image: header (256 bytes, "KF", its length, the chip name, the
// chip ID, the body offset, the body length + 30 and the variant as body
// name), body (the chip's ROM image less the tail an OTP part keeps, every
// byte the link did not place 0xFF) and trailer (the 30-byte options
// record, a 0 word, the 16-bit sum of all bytes before it).
//
// Every refusal sends an error line to the owner window of the last block
// (the form has no window of its own) and answers 0; every file is written
// through a temporary file, so a refused or failed write keeps the old one.
#include "common/CUStringList.h"
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "common/PartfactsLoader.h"
#include "interfaces/tools/PackParamBlock.h"
#include "outside/Asm720x/HeadTail.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

__attribute__((constructor)) void Pack720xInit() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&Pack720xInit)));
}

__attribute__((destructor)) void Pack720xExit() {
  C_PartfactsLoader::Unload();
  CUExitModule();
}

platform::HWND g_owner = nullptr;  // the last block's window

bool Refuse(const std::string& file, const std::string& text) {
  SendOutputLine(g_owner, OUTPUT_ERROR, text.c_str(), file.c_str(), 0);
  return false;
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t GetU32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
  return value;
}

uint16_t Sum16(const std::string& bytes, size_t count) {
  uint16_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint16_t>(sum + uint8_t(bytes[i]));
  return sum;
}

// What the pack takes of the chip.
struct PackChip {
  uint32_t id = 0;
  uint32_t bodyLength = 0;  // ROM size less the OTP tail
  std::vector<std::pair<uint32_t, uint32_t>> banks;  // internal banks' windows
};

bool ReadChip(const std::string& chipName, PackChip* chip) {
  C_PartfactsLoader loader;
  I_ChipInfoService* service = loader.Load(g_owner) ? loader.GetInstance() : nullptr;
  I_ChipItem* item = service ? service->FindChipItem(chipName.c_str()) : nullptr;
  if (!item) return Refuse("", "Pack: chip " + chipName + " is unknown to the chip information.");
  uint32_t tailStart = 0, tailSize = 0;
  item->GetRomTail(&tailStart, &tailSize);
  chip->id = item->GetChipId();
  const uint32_t rom = item->GetRomSize();
  chip->bodyLength = tailSize < rom ? rom - tailSize : 0;
  for (uint32_t b = 0; b < item->GetBankCount(); ++b) {
    uint32_t first = 0, last = 0;
    if (item->GetBankFirstAddress(b, &first) && item->GetBankLastAddress(b, &last) && first <= last) {
      chip->banks.emplace_back(first, last);
    }
  }
  item->Release();
  if (chip->bodyLength == 0) return Refuse("", "Pack: chip " + chipName + " has no ROM.");
  return true;
}

// The linear offset of a banked address: the lengths of the banks below
// its bank plus its distance from its bank's first address; -1 outside.
int64_t LinearOffset(const PackChip& chip, uint32_t address) {
  const uint32_t bank = address >> 16, offset = address & 0xFFFF;
  int64_t base = 0;
  for (uint32_t b = 0; b < chip.banks.size(); ++b) {
    const auto& [first, last] = chip.banks[b];
    if (b == bank) return offset >= first && offset <= last ? base + offset - first : -1;
    base += last - first + 1;
  }
  return -1;
}

// The image inside a linked file (head and tail checked); false with a line.
bool ReadLinkedImage(const std::string& path, std::string* image, uint32_t* firstAddress) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return Refuse(path, "Pack: cannot read " + path + ".");
  if (!IsWrappedImage(bytes)) {
    return Refuse(path, "Pack: " + path + " is no linked image (its head or tail is wrong).");
  }
  *firstAddress = GetU32(bytes, 8);
  *image = bytes.substr(kImageHeadSize, bytes.size() - kImageHeadSize - kImageTailSize);
  return true;
}

// The first text of a list, or "" for an empty one.
std::string FirstOf(I_CUStringList* list) {
  const char* text = list && list->GetCount() > 0 ? list->GetAt(0) : nullptr;
  return text ? text : "";
}

bool HasNul(const char* field, size_t size) { return memchr(field, '\0', size) != nullptr; }

struct PackInput {
  std::string variant, chipName, packedOutput, externalOutput, internalImage, codeImage;
};

bool CheckBlock(const PackParamBlock& block, PackInput* in) {
  if (!HasNul(block.chipVariant, sizeof block.chipVariant) ||
      !HasNul(block.projectPath, sizeof block.projectPath)) {
    return Refuse("", "Pack: the block's chip variant or project path does not end within its field.");
  }
  if (!block.outputNames || !block.outputNames[0] || !block.options || !block.internalOutputs ||
      !block.codeImages) {
    return Refuse("", "Pack: the block lacks its output names, options or lists.");
  }
  in->variant = block.chipVariant;
  in->chipName = in->variant.substr(0, in->variant.find('-'));
  if (in->chipName.empty()) return Refuse("", "Pack: the block names no chip.");
  in->packedOutput = block.outputNames;
  const char* second = block.outputNames + in->packedOutput.size() + 1;
  in->externalOutput = second;
  in->internalImage = FirstOf(block.internalOutputs);
  in->codeImage = FirstOf(block.codeImages);
  return true;
}

std::string MakeHeader(const PackInput& in, const PackChip& chip) {
  std::string header(kPackHeaderSize, '\0');
  header[0] = 'K';
  header[1] = 'F';
  PutU32(header, 4, kPackHeaderSize);
  memcpy(&header[kPackHeaderChipName], in.chipName.data(), std::min<size_t>(in.chipName.size(), 27));
  PutU32(header, kPackHeaderChipId, chip.id);
  PutU32(header, kPackHeaderBodyOffset, kPackHeaderSize);
  PutU32(header, kPackHeaderLength, chip.bodyLength + kPackLengthBias);
  memcpy(&header[kPackHeaderBodyName], in.variant.data(), in.variant.size());
  return header;
}

bool WritePacked(const PackInput& in, const PackOptionRecord& options) {
  if (in.variant.size() > 15) {
    return Refuse(in.packedOutput, "Pack: the variant " + in.variant + " is longer than the 15 characters of the body name.");
  }
  PackChip chip;
  if (!ReadChip(in.chipName, &chip)) return false;
  std::string image;
  uint32_t first = 0;
  if (in.internalImage.empty()) return Refuse(in.packedOutput, "Pack: no linked internal image is given.");
  if (!ReadLinkedImage(in.internalImage, &image, &first)) return false;
  const int64_t at = LinearOffset(chip, first);
  if (at < 0 || uint64_t(at) + image.size() > chip.bodyLength) {
    char text[200];
    std::snprintf(text, sizeof text, "Pack: the image (%zu bytes at %06" PRIX32 "H) does not fit the %" PRIu32 " bytes of %s.",
                  image.size(), first, chip.bodyLength, in.chipName.c_str());
    return Refuse(in.internalImage, text);
  }
  std::string bytes = MakeHeader(in, chip);
  bytes.append(chip.bodyLength, '\xFF');
  std::memcpy(&bytes[kPackHeaderSize + size_t(at)], image.data(), image.size());
  bytes.append(reinterpret_cast<const char*>(&options), sizeof options);
  bytes.append(2, '\0');
  const uint16_t sum = Sum16(bytes, bytes.size());
  bytes.push_back(static_cast<char>(sum & 0xFF));
  bytes.push_back(static_cast<char>(sum >> 8));
  if (!platform::WriteWholeFile(in.packedOutput, bytes)) {
    return Refuse(in.packedOutput, "Pack: cannot write " + in.packedOutput +
                                       platform::WriteFailureSuffix(in.packedOutput) + "; the old file stays.");
  }
  return true;
}

// The external output: the linked external image's body, when it has one.
bool WriteExternal(const PackInput& in) {
  if (in.externalOutput.empty() || in.codeImage.empty() || !platform::FileExists(in.codeImage)) return true;
  std::string image;
  uint32_t first = 0;
  if (!ReadLinkedImage(in.codeImage, &image, &first)) return false;
  if (image.empty()) return true;
  if (!platform::WriteWholeFile(in.externalOutput, image)) {
    return Refuse(in.externalOutput, "Pack: cannot write " + in.externalOutput +
                                         platform::WriteFailureSuffix(in.externalOutput) + "; the old file stays.");
  }
  return true;
}

// A packed image read back and checked; false with a line.
struct PackedImage {
  std::string bytes;
  uint32_t bodyLength = 0;
};

bool ReadPacked(const std::string& path, PackedImage* packed) {
  std::string& bytes = packed->bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return Refuse(path, "WriteRequestForm: cannot read " + path + ".");
  if (bytes.size() < kPackHeaderSize + kPackTrailerSize || bytes.compare(0, 2, "KF") != 0 ||
      GetU32(bytes, 4) != kPackHeaderSize || GetU32(bytes, kPackHeaderLength) < kPackLengthBias) {
    return Refuse(path, "WriteRequestForm: " + path + " is no packed image.");
  }
  packed->bodyLength = GetU32(bytes, kPackHeaderLength) - kPackLengthBias;
  if (bytes.size() != uint64_t(packed->bodyLength) + kPackHeaderSize + kPackTrailerSize) {
    return Refuse(path, "WriteRequestForm: the length of " + path + " does not match its header.");
  }
  const uint16_t stored = uint16_t(uint8_t(bytes[bytes.size() - 2]) | uint8_t(bytes[bytes.size() - 1]) << 8);
  if (Sum16(bytes, bytes.size() - 2) != stored) {
    return Refuse(path, "WriteRequestForm: the checksum of " + path + " is wrong.");
  }
  return true;
}

std::string HeaderText(const std::string& bytes, size_t at, size_t width) {
  const char* p = bytes.data() + at;
  return std::string(p, strnlen(p, width));
}

}  // namespace

extern "C" PLATFORM_API uint32_t Pack(PackParamBlock* block) {
  if (!block) return 0;
  g_owner = block->hwndOwner;
  PackInput in;
  if (!CheckBlock(*block, &in)) return 0;
  PackOptionRecord options;
  std::memcpy(&options, block->options, sizeof options);
  // "*" stands for no packed output: only the external output is made.
  if (in.packedOutput != "*" && !WritePacked(in, options)) return 0;
  return WriteExternal(in) ? 1 : 0;
}

extern "C" PLATFORM_API int32_t WriteRequestForm(const char* packedOutput, const char* formName,
                                              I_ModuleStatInfoMgr*) {
  if (!packedOutput || !*packedOutput || !formName || !*formName) {
    Refuse("", "WriteRequestForm: no packed image or form name is given.");
    return 0;
  }
  PackedImage packed;
  if (!ReadPacked(packedOutput, &packed)) return 0;
  const std::string& b = packed.bytes;
  const size_t trailer = b.size() - kPackTrailerSize;
  char text[1024];
  std::snprintf(text, sizeof text,
                "[RequestForm]\nChip=%s\nVariant=%s\nImage=%s\nLength=%" PRIu32
                "\nChecksum=%04X\nMaskOption=%08" PRIX32 "\nClock=%" PRIu32 "\n",
                HeaderText(b, kPackHeaderChipName, 28).c_str(),
                HeaderText(b, kPackHeaderBodyName, 16).c_str(),
                platform::PathFileName(packedOutput).c_str(), packed.bodyLength,
                unsigned(uint8_t(b[b.size() - 2]) | uint8_t(b[b.size() - 1]) << 8),
                GetU32(b, trailer), GetU32(b, trailer + 4));
  if (!platform::WriteWholeFile(formName, text)) {
    Refuse(formName, std::string("WriteRequestForm: cannot write ") + formName + platform::WriteFailureSuffix(formName) +
                         "; the old file stays.");
    return 0;
  }
  return 1;
}

extern "C" PLATFORM_API int32_t WriteOptionsToFile(const char* chipName, const char* settingsPath,
                                                I_ModuleStatInfoMgr* projectData, int32_t,
                                                const PackOptionRecord* options, int32_t,
                                                const char* formPath) {
  // The fixed 0 and the project type carry nothing for this library.
  for (const char* text : {chipName, settingsPath, formPath}) {
    if (!text || !*text) return 0;
  }
  if (!projectData || !options) return 0;
  char text[1024];
  std::snprintf(text, sizeof text,
                "[PackOptions]\nChip=%s\nRequestForm=%s\nMaskOption=%08" PRIX32 "\nSystemClock=%" PRIu32
                "\nValue08=%u\nLibraryVersion=%08" PRIX32 "\nValue0E=%" PRIu32 "\nValue12=%" PRIu32
                "\nValue16=%" PRIu32 "\nValue1A=%" PRIu32 "\n",
                chipName, formPath, options->maskOption, options->systemClock,
                unsigned(options->hostValue08), options->libraryVersion, options->hostValue0E,
                options->hostValue12, options->hostValue16, options->hostValue1A);
  return platform::WriteWholeFile(settingsPath, text) ? 1 : 0;
}

// The object converter of the Objmorph stand-in. It splits the external
// program image into one file per megabyte (one 8-Mbit part each:
// "<image>_E00.bin", "<image>_E01.bin", ...) beside the image, after
// checking that the image fits the SIM chip that the record describes. The
// last part is padded with 0xFF, the erased state, to a whole 256-byte
// page.
#include "interfaces/outside/ExtObjConverter.h"
#include "platform/Export.h"
#include "platform/File.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr size_t kPartSize = 1u << 20;
constexpr size_t kPageSize = 256;
// These sizes count bytes: 1 << 20 bytes are 8 Mbit, and 8 << 20 bytes are 64 Mbit.
constexpr size_t kSim8MBit = 1u << 20;
constexpr size_t kSim64MBit = 8u << 20;

// Cuts longer text to kExtSplitTextSize - 1 characters and ends it with a NUL, so the buffer must
// hold kExtSplitTextSize bytes. A null buffer is skipped, which lets Split clear fileNames before
// its null test.
void SetText(char* buffer, const std::string& text) {
  if (!buffer) return;
  const size_t n = text.size() < kExtSplitTextSize - 1 ? text.size() : kExtSplitTextSize - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The last dot counts only when it follows the last slash: out/app.bin gives out/app, while
// build.1/app comes back whole.
std::string WithoutExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}


class C_ObjmorphConverter final : public I_ExtObjConverter {
 public:
  void Release() override { delete this; }
  int32_t Split(const char* externalImage, const ExtSplitRecord* record, char* reason,
                char* fileNames) override;

 private:
  // Private, so that outside code ends the object through Release, which matches the new in
  // CreateExtObjInstance.
  ~C_ObjmorphConverter() = default;
  // The reason of a refused record, or empty.
  static std::string CheckRecord(const ExtSplitRecord& record);
};

std::string C_ObjmorphConverter::CheckRecord(const ExtSplitRecord& record) {
  if (!memchr(record.simChip, '\0', sizeof(record.simChip))) {
    return "SIM chip name is longer than 15 characters";
  }
  if (record.enableSim && record.simChip[0] == '\0') return "SIM is enabled but names no chip";
  if (record.simType < 0 || record.simClock < 0) return "SIM type and clock must not be negative";
  for (uint8_t byte : record.reserved) {
    if (byte != 0) return "the record's reserved bytes are not zero";
  }
  return std::string();
}

int32_t C_ObjmorphConverter::Split(const char* externalImage, const ExtSplitRecord* record,
                                   char* reason, char* fileNames) {
  SetText(fileNames, "");
  if (!reason || !fileNames) return 0;
  if (!externalImage || !*externalImage || !record) {
    SetText(reason, "no external image or no split record given");
    return 0;
  }
  const std::string refused = CheckRecord(*record);
  if (!refused.empty()) {
    SetText(reason, refused);
    return 0;
  }
  std::string image;
  if (!platform::ReadWholeFile(externalImage, &image)) {
    SetText(reason, std::string("cannot read ") + externalImage);
    return 0;
  }
  if (image.empty()) {
    SetText(reason, std::string(externalImage) + " is empty");
    return 0;
  }
  // The flag alone picks the capacity; the chip name is not looked up. At most 8 MB can pass, so
  // part numbers stay within _E00 to _E07 and the suffix fits its 16 bytes.
  const size_t capacity = record->enable64MBitSpi ? kSim64MBit : kSim8MBit;
  if (image.size() > capacity) {
    SetText(reason, "the external image of " + std::to_string(image.size()) +
                        " bytes does not fit the SIM chip's " + std::to_string(capacity) +
                        " bytes");
    return 0;
  }
  // The names must fit the caller's buffer before anything is written.
  const std::string stem = WithoutExtension(externalImage);
  std::vector<std::string> paths;
  std::string names;
  // An image of 2.5 MB gives parts 0, 1 and 2; one of exactly 1 MB gives part 0 alone.
  for (size_t part = 0; part * kPartSize < image.size(); ++part) {
    char suffix[16];
    snprintf(suffix, sizeof suffix, "_E%02zu.bin", part);
    paths.push_back(stem + suffix);
    names += (names.empty() ? "" : ",") + paths.back();
  }
  if (names.size() >= kExtSplitTextSize) {
    SetText(reason, "the split file names do not fit the name buffer");
    return 0;
  }
  for (size_t part = 0; part < paths.size(); ++part) {
    std::string bytes = image.substr(part * kPartSize, kPartSize);
    // Rounds up to a whole page: 1000 bytes become (1000 + 255) / 256 * 256 = 1024, with 24 bytes
    // of padding. A full part is already a multiple of 256 and keeps its size.
    bytes.resize((bytes.size() + kPageSize - 1) / kPageSize * kPageSize, '\xFF');
    if (!platform::WriteWholeFile(paths[part], bytes)) {
      SetText(reason, "cannot write " + paths[part] + platform::WriteFailureSuffix(paths[part]));
      return 0;
    }
  }
  // The names are handed over only after the last write has succeeded, so a failed split leaves
  // fileNames empty.
  SetText(fileNames, names);
  SetText(reason, "");
  return 1;
}

}  // namespace

extern "C" PLATFORM_API int32_t CreateExtObjInstance(int32_t kind, void** out) {
  if (!out) return 0;
  *out = nullptr;
  if (kind != 0) return 0;
  // The nothrow form turns a lack of memory into a return of 0 instead of an exception through the
  // C interface. The pointer is stored as an I_ExtObjConverter, the type to cast it back to, and
  // the caller ends the object with Release.
  C_ObjmorphConverter* converter = new (std::nothrow) C_ObjmorphConverter();
  if (!converter) return 0;
  *out = static_cast<I_ExtObjConverter*>(converter);
  return 1;
}

// Stand-in of the chip family's mask-option library: the seven exports the
// build looks up, over the chip table "MaskOption.cfg" beside the library.
//
// The options are stored in the project file as one hexadecimal text,
// section "MaskOption", key "Option". "ShowOption" shows them in a box (OK
// accepts); "SetOption" is a dialog with one hexadecimal edit (id 1000),
// checked for its length, its digits and the chip's valid bits.
#include "common/CUIniFile.h"
#include "common/ProfileSnapshot.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Dialog.h"
#include "platform/Export.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "platform/Profile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#define MASK_EXPORT extern "C" PLATFORM_API

namespace {

constexpr const char* kSection = "MaskOption";
constexpr const char* kKey = "Option";
constexpr const char* kCaption = "Mask Option";
constexpr int kHexEdit = 1000;
constexpr uint32_t kMaxSize = 1024;

void Anchor() {}

std::string ConfigPath() {
  const std::string folder = platform::GetModuleFolder(
      platform::ModuleFromAddress(reinterpret_cast<const void*>(&Anchor)));
  return platform::PathAppend(folder, "MaskOption.cfg");
}

std::string ChipNameOf(const char* chipText) {
  std::string name = chipText ? chipText : "";
  const size_t dash = name.find('-');
  if (dash != std::string::npos) name.resize(dash);
  return name;
}

// Two hexadecimal digits a byte, exactly `size` bytes; false otherwise.
bool ParseHex(const std::string& text, uint32_t size, std::vector<uint8_t>* bytes) {
  if (text.size() != static_cast<size_t>(size) * 2) return false;
  bytes->assign(size, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = std::toupper(static_cast<unsigned char>(text[i]));
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    (*bytes)[i / 2] = static_cast<uint8_t>((*bytes)[i / 2] << 4 | digit);
  }
  return true;
}

std::string ToHex(const uint8_t* bytes, uint32_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint32_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// The chip's table entry; size 0 for a chip that has none.
struct S_ChipOption {
  uint32_t size = 0;
  std::vector<uint8_t> defaults;
  std::vector<uint8_t> validBits;
};

// A decimal number as the profile reader's integer reads it: a sign, the
// digits up to the first other character (saturating at 32 bits), 0
// without digits.
uint32_t ReadProfileNumber(const std::string& value) {
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  uint64_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    n = std::min<uint64_t>(n * 10 + static_cast<uint64_t>(value[i] - '0'), UINT64_C(0xFFFFFFFF));
  }
  const uint32_t result = static_cast<uint32_t>(n);
  return negative ? 0u - result : result;
}

// The table is read once for the three values of the entry.
S_ChipOption FindChip(const char* chipText) {
  S_ChipOption chip;
  const std::string name = ChipNameOf(chipText);
  if (name.empty()) return chip;
  const C_ProfileSnapshot table(ConfigPath().c_str());
  const uint32_t size = ReadProfileNumber(table.GetText(name.c_str(), "Size"));
  if (size == 0 || size > kMaxSize) return chip;
  if (!ParseHex(table.GetText(name.c_str(), "Default"), size, &chip.defaults) ||
      !ParseHex(table.GetText(name.c_str(), "ValidBits"), size, &chip.validBits)) {
    return chip;  // a malformed entry is no mask option
  }
  chip.size = size;
  return chip;
}

class C_HexDialog final : public platform::Dialog {
 public:
  C_HexDialog(platform::HWND owner, const std::string& text) : Dialog(1000, owner), m_text(text) {}

 private:
  void OnCreateControls() override {
    AddControl(-1, platform::ControlKind::Label, "Mask option (hexadecimal):");
    AddControl(kHexEdit, platform::ControlKind::Edit, m_text);
  }
  std::string m_text;
};

}  // namespace

MASK_EXPORT int32_t GetOptionBufferSize(const char* chip, uint32_t* size) {
  if (!size) return 0;
  *size = FindChip(chip).size;
  return *size ? 1 : 0;
}

MASK_EXPORT int32_t InitOption(const char* chip, uint8_t* buffer) {
  const S_ChipOption option = FindChip(chip);
  if (!buffer || option.size == 0) return 0;
  std::memcpy(buffer, option.defaults.data(), option.size);
  return 1;
}

MASK_EXPORT int32_t LoadOptionEx(I_CUIniFile* store, const char* chip, uint8_t* buffer) {
  const S_ChipOption option = FindChip(chip);
  if (!store || !buffer || option.size == 0) return 0;
  const char* text = store->GetString(kSection, kKey, 0, 0);
  if (!text || !*text) return 1;  // nothing stored: the defaults stay
  std::vector<uint8_t> bytes;
  if (!ParseHex(text, option.size, &bytes)) return 0;
  std::memcpy(buffer, bytes.data(), option.size);
  return 1;
}

MASK_EXPORT int32_t SaveOptionEx(I_CUIniFile* store, const char* chip, uint8_t* buffer) {
  const S_ChipOption option = FindChip(chip);
  if (!store || !buffer || option.size == 0) return 0;
  return store->SetString(kSection, kKey, ToHex(buffer, option.size).c_str(), 1, 0, 0) ? 1 : 0;
}

MASK_EXPORT int32_t NeedSetMask(AsmParamBlock* request) {
  if (!request || FindChip(request->chipName).size == 0) return 0;
  const std::string stored =
      platform::GetProfileText(kSection, kKey, "", std::string(request->projectPath));
  return stored.empty() ? 1 : 0;
}

MASK_EXPORT int32_t ShowOption(platform::HWND owner, const char* chip, uint8_t* buffer,
                               int32_t) {
  const S_ChipOption option = FindChip(chip);
  if (!buffer || option.size == 0) return 0;
  const std::string text =
      "Mask option of " + ChipNameOf(chip) + ": " + ToHex(buffer, option.size);
  return platform::MessageBox(owner, text.c_str(), kCaption, platform::MB_OKCANCEL) ==
                 platform::IDOK
             ? 1
             : 0;
}

MASK_EXPORT int32_t SetOption(platform::HWND owner, const char* chip, uint8_t* buffer, int32_t) {
  const S_ChipOption option = FindChip(chip);
  if (!buffer || option.size == 0) return 0;
  C_HexDialog dialog(owner, ToHex(buffer, option.size));
  if (platform::RunModalDialog(dialog) != platform::IDOK) return 0;
  std::vector<uint8_t> bytes;
  const std::string text = dialog.GetText(kHexEdit);
  std::string problem;
  if (!ParseHex(text, option.size, &bytes)) {
    problem = "needs " + std::to_string(option.size * 2) + " hexadecimal digits";
  } else {
    for (uint32_t i = 0; i < option.size && problem.empty(); ++i) {
      if (bytes[i] & ~option.validBits[i]) problem = "sets a bit that byte " + std::to_string(i) + " does not have";
    }
  }
  if (!problem.empty()) {
    const std::string message = "The mask option " + text + " " + problem + ".";
    platform::MessageBox(owner, message.c_str(), kCaption, platform::MB_OK | platform::MB_ICONERROR);
    return 0;
  }
  std::memcpy(buffer, bytes.data(), option.size);
  return 1;
}

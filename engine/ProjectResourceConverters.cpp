#include "engine/ProjectResourceConverters.h"

#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "project/PrjStatResInfoFactory.h"
#include "resources/converter/ResBinFileConverterR630.h"
#include "resources/converter/ResBinFileConverterR640.h"
#include "resources/converter/ResConverterMgr.h"

#include <memory>
#include <string>

bool C_ProjectResourceConverters::ConvertFile(const char* chipName, platform::HWND owner,
                                              I_ModuleStatInfoMgr* hub, const char* source,
                                              const char* target, int32_t typeCode) {
  if (!source || !target) return false;
  const char* chip = chipName ? chipName : "";
  std::unique_ptr<C_ResConverter> alone;
  C_ResConverter* converter = nullptr;
  if (m_sharing && m_shared.converter && m_shared.chip == chip && m_shared.owner == owner &&
      m_shared.hub == hub) {
    converter = m_shared.converter.get();
  } else {
    alone.reset(C_ResConverterMgr::CreateConverter(chip, owner, hub, nullptr, nullptr));
    if (!alone) return false;
    alone->SetScratchFactory(&C_PrjStatResInfoFactory::Instance());
    converter = alone.get();
    if (m_sharing) m_shared = Shared{std::move(alone), chip, owner, hub};
  }
  // The converter writes its binary beside the target, named after the
  // source, through a temporary file (a failed conversion keeps the old
  // binary), and decides by its own test whether a binary already there is
  // current (newer than the source, of the resource's kind): a current one
  // is not written again, only its statistics are refreshed.
  const std::string written = std::string(C_CUFilePath(target).GetFolder().GetText()) +
                              C_CUFilePath(source).GetFileName().GetText() + ".rbf";
  bool converted = converter->ConvertEx(source, target, nullptr, static_cast<uint32_t>(typeCode),
                                        hub, nullptr) &&
                   platform::FileExists(written);
  if (converted && !platform::SamePathText(written, target)) {
    converted = platform::RenameReplace(written, target);
  }
  return converted;
}

void C_ProjectResourceConverters::EndConversions() {
  m_sharing = false;
  m_shared = Shared{};
}

namespace {

enum class E_BinaryFamily { k640, k630, kOther };

E_BinaryFamily BinaryFamilyOf(const char* chip) {
  if (HasPrefixNoCase(chip, "K640") || HasPrefixNoCase(chip, "R640") ||
      HasPrefixNoCase(chip, "K720L") || HasPrefixNoCase(chip, "K630")) {
    return E_BinaryFamily::k640;
  }
  return HasPrefixNoCase(chip, "R630") ? E_BinaryFamily::k630 : E_BinaryFamily::kOther;
}

}  // namespace

bool C_ProjectResourceConverters::AssembleBinary(const char* chipName, platform::HWND owner,
                                                 I_PrjStatResInfo* resource, const char* input,
                                                 const char* output, bool outputMissing) {
  const char* chip = chipName ? chipName : "";
  std::unique_ptr<C_ResBinFileConverter> converter;
  switch (BinaryFamilyOf(chip)) {
    case E_BinaryFamily::k640:
      converter = std::make_unique<C_ResBinFileConverterR640>(owner);
      break;
    case E_BinaryFamily::k630:
      // The 630 family's resource converter writes each object right
      // after the conversion; a binary of that family that still comes
      // here is written in that family's layout (one AUDIO_DATA section
      // from offset 0), never in the layout of another family, which its
      // parts could not read.
      converter = std::make_unique<C_ResBinFileConverterR630>(owner);
      break;
    case E_BinaryFamily::kOther:
      converter = std::make_unique<C_ResBinFileConverter>(owner);
      break;
  }
  converter->TakeObjectAsMissing(outputMissing);
  // The binaries are 65C02 data whatever the chip.
  return converter->ToObj(resource, input, output, "65C02") == 1;
}

bool C_ProjectResourceConverters::MakesObjectFromBinaryAlone(const char* chipName,
                                                             I_PrjStatResInfo* resource) {
  if (!resource || !resource->GetKey()) return false;
  switch (BinaryFamilyOf(chipName ? chipName : "")) {
    case E_BinaryFamily::k640: {
      // Instruments, sampled sounds and frame lists have writers of their
      // own (C_ResBinFileConverterR640::WriteResource).
      const int32_t kind = resource->GetIndex();
      return kind != 10 && kind != 25 && kind != 26 && kind != 129;
    }
    case E_BinaryFamily::k630:
      // An instrument file is read again for its parts and its labels.
      return C_CUString(C_CUFilePath(resource->GetKey()).GetExt()).CompareNoCase(".ins") != 0;
    case E_BinaryFamily::kOther:
      return true;
  }
  return false;
}

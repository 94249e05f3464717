#include "build/ProjectResourceConverters.h"

#include "common/OutputLine.h"
#include "platform/File.h"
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
  std::unique_ptr<C_ResConverter> converter(
      C_ResConverterMgr::CreateConverter(chipName ? chipName : "", owner, hub, nullptr, nullptr));
  if (!converter) return false;
  converter->SetScratchFactory(&C_PrjStatResInfoFactory::Instance());
  const std::string written = std::string(C_CUFilePath(target).GetFolder().GetText()) +
                              C_CUFilePath(source).GetFileName().GetText() + ".rbf";
  // A binary left in place would count as current and not be converted.
  const std::string setAside = written + ".old";
  const bool hadOld = platform::FileExists(written);
  if (hadOld && !platform::RenameReplace(written, setAside)) {
    const std::string text = "Cannot set " + written + " aside for its conversion.";
    SendOutputLine(owner, OUTPUT_ERROR, text.c_str(), nullptr, 0);
    return false;
  }
  bool converted = converter->ConvertEx(source, target, nullptr, static_cast<uint32_t>(typeCode),
                                        hub, nullptr) &&
                   platform::FileExists(written);
  if (converted && written != target) converted = platform::RenameReplace(written, target);
  if (hadOld) platform::RenameReplace(setAside, written);
  return converted;
}

bool C_ProjectResourceConverters::AssembleBinary(const char* chipName, platform::HWND owner,
                                                 I_PrjStatResInfo* resource, const char* input,
                                                 const char* output) {
  const char* chip = chipName ? chipName : "";
  std::unique_ptr<C_ResBinFileConverter> converter;
  if (HasPrefixNoCase(chip, "K640") || HasPrefixNoCase(chip, "R640") ||
      HasPrefixNoCase(chip, "K720L") || HasPrefixNoCase(chip, "K630")) {
    converter = std::make_unique<C_ResBinFileConverterR640>(owner);
  } else if (HasPrefixNoCase(chip, "R630")) {
    // The 630 family's resource converter writes each object right after
    // the conversion; a binary of that family that still comes here is
    // written in that family's layout (one AUDIO_DATA section from offset
    // 0), never in the layout of another family, which its parts could
    // not read.
    converter = std::make_unique<C_ResBinFileConverterR630>(owner);
  } else {
    converter = std::make_unique<C_ResBinFileConverter>(owner);
  }
  // The binaries are 65C02 data whatever the chip.
  return converter->ToObj(resource, input, output, "65C02") == 1;
}

// The converters the build's resource companion works with: single
// resource files through the chip family's resource converter, and
// resource binaries into objects through the family's resource-binary
// converter.
#pragma once
#include "engine/BuildResourceMgr.h"
#include "resources/converter/ResConverter.h"

#include <memory>
#include <string>

class C_ProjectResourceConverters final : public I_ResourceFileConverters {
 public:
  // The converter writes its ".rbf" beside the target, named after the
  // source, unless its own test finds the binary there current; a failed
  // conversion leaves an older binary as it was. A binary written under
  // another name than the target is then moved to the target.
  bool ConvertFile(const char* chipName, platform::HWND owner, I_ModuleStatInfoMgr* hub,
                   const char* source, const char* target, int32_t typeCode) override;
  // An object already there that holds the bytes it would write, and that
  // is newer than the binary, is kept as it is (unless the caller found no
  // object there).
  bool AssembleBinary(const char* chipName, platform::HWND owner, I_PrjStatResInfo* resource,
                      const char* input, const char* output, bool outputMissing) override;
  // The family's converter writes the plain ranges of the binary for every
  // kind but those it makes from other files too: an instrument (its
  // instrument file), a sampled sound (its sound file), a frame list.
  bool MakesObjectFromBinaryAlone(const char* chipName, I_PrjStatResInfo* resource) override;
  // Between the two, the conversions for one chip, window and hub share
  // one converter, so that the format catalogue is loaded once for the
  // step rather than once for every file; the converter goes at the end.
  void BeginConversions() override { m_sharing = true; }
  void EndConversions() override;

 private:
  // The shared converter and what it was made for.
  struct Shared {
    std::unique_ptr<C_ResConverter> converter;
    std::string chip;
    platform::HWND owner = nullptr;
    I_ModuleStatInfoMgr* hub = nullptr;
  };
  bool m_sharing = false;
  Shared m_shared;
};

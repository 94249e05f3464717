/*
 * Maps a chip name to a newly allocated converter by its prefix, without regard to case, so a null
 * or unknown name ends at the 720 family's class.
 */
#include "resources/converter/ResConverterMgr.h"

#include "resources/converter/ResBinFileConverter.h"
#include "resources/converter/ResConverterR630.h"
#include "resources/converter/ResConverterR720.h"

#include <new>

C_ResConverter* C_ResConverterMgr::CreateConverter(const char* chip, platform::HWND owner,
                                                   I_ModuleStatInfoMgr* hub, void* counterA,
                                                   void* counterB) {
  const char* name = chip ? chip : "";
  if (HasPrefixNoCase(name, "R630"))
    return new (std::nothrow) C_ResConverterR630(owner, name, hub, counterA, counterB);
  // All four prefixes lead to the same class, so their order does not matter.
  for (const char* prefix : {"R380", "R370", "K370", "R390"}) {
    if (HasPrefixNoCase(name, prefix))
      return new (std::nothrow) C_ResConverterR380(owner, name, hub, counterA, counterB);
  }
  return new (std::nothrow) C_ResConverterR720(owner, name, hub, counterA, counterB);
}

// The export of the instrument-table reader library.
#include "outside/Idtscan/IdtscanReader.h"
#include "platform/Export.h"

extern "C" PLATFORM_API int CreateIdtscanInstance(I_Idtscan** out, platform::HWND owner) {
  if (!out) return 0;
  *out = NewIdtscanReader(owner);
  return *out ? 1 : 0;
}

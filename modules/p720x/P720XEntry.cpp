// The one exported entry of the script translator. The translator lands in
// a later step; until then every call fails (result 0).
#include "platform/Export.h"

extern "C" PLATFORM_API int RunAsm(void* params) {
  (void)params;
  return 0;
}

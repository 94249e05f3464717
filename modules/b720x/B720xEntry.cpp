// The exported factory of the build library. The build object lands with
// the build engine; until then the factory refuses with a null object and a
// non-zero result is never given.
#include "platform/Export.h"

extern "C" PLATFORM_API void* CreateBuildInstance(void* host) {
  (void)host;
  return nullptr;
}

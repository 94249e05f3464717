// The exported factory of the build library: the host's only way in. It
// makes one build object for the host's environment and hands it out as
// the host interface; nothing is thrown across the boundary.
#include "engine/IDEBuildK640.h"
#include "platform/Export.h"

#include <new>

extern "C" PLATFORM_API int32_t CreateBuildInstance(I_BuildEnv* environment, I_Build** out) {
  if (!out) return 1;
  *out = nullptr;
  // Without an environment there are no folders to build: no object.
  if (!environment) return 1;
  try {
    C_IDEBuildK640* build = new (std::nothrow) C_IDEBuildK640(environment);
    *out = build;
  } catch (...) {
    // A member that could not be made: the host sees the null object.
    *out = nullptr;
  }
  return 1;
}

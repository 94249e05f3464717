// The build object's project state, set the way the project's opening sets
// it: through the lifecycle and pipeline interfaces that the object hands
// its steps. For tests that start in the middle of an open project.
#pragma once
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"

#include <cstdint>

namespace buildtest {

inline I_LifecycleBuildObject& Lifecycle(C_IDEBuildK640& build) { return build; }
inline I_PipelineBuildObject& Pipeline(C_IDEBuildK640& build) { return build; }

// The external-ROM flag, the external sub-project's left as it is.
inline void SetExternalRom(C_IDEBuildK640& build, int32_t on) {
  Lifecycle(build).SetExternalFlags(on, Pipeline(build).HasExternalSubProject());
}
// The external sub-project's flag, the external-ROM flag left as it is.
inline void SetExternalSubProject(C_IDEBuildK640& build, int32_t on) {
  Lifecycle(build).SetExternalFlags(Lifecycle(build).HasExternalRom(), on);
}

}  // namespace buildtest

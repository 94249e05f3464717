// The one exported entry of the script translator: translates the script
// named in the parameter block (translator/RunAsmEntry.h).
#include "common/ModuleHandle.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Export.h"
#include "translator/RunAsmEntry.h"

#include <type_traits>

extern "C" PLATFORM_API int RunAsm(AsmParamBlock* block) {
  return RunAsmEntry(block, CUGetModuleHandle());
}

static_assert(std::is_same_v<decltype(&RunAsm), RunAsmFn>);

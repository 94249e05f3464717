// Export marker of the OS stand-in. libplatform.so is built with hidden
// visibility like every other shared object; only what carries PLATFORM_API
// is visible to the programs and libraries that link it.
#pragma once
#include <cstdint>

#define PLATFORM_API __attribute__((visibility("default")))

namespace platform {
using UINT = uint32_t;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
}  // namespace platform

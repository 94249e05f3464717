// Loading outside libraries and looking up their functions, with the
// standard failure boxes, and the operating system's version text.
//
// Callers pass their own component's name as the caption ("Partfacts
// Loader", "Fmtcatalog Reader", ...) and decide with the show flag whether a
// failure is worth a box (an optional function is looked up silently and its
// absence handled).
#pragma once
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

// Loads the library (a Windows name such as "X:\tools\Name.dll" maps to
// Name.so; a bare name is looked for beside the calling library, then
// beside the executable). Returns its handle, or null. On failure with
// showMessage set, shows "Load '%s' failed !\r\nError Code %u: %s" (path,
// loader's code, loader's reason) with an OK button, under the caption or
// "Load Dll Library".
platform::HMODULE CULoadDll(const char* path, const char* caption, platform::HWND owner,
                            int showMessage);

// The address of an exported function, or null. A null module gives null
// without a box. On failure with showMessage set, shows
// "Get '%s()' address from '%s' failed !\r\nError Code %u: %s" (name, module
// file, code, reason) under the caption or "Get Procedure Address".
void* CUGetDllProc(platform::HMODULE module, const char* name, const char* caption,
                   platform::HWND owner, int showMessage);

template <typename Fn>
Fn CUGetDllProcAs(platform::HMODULE module, const char* name, const char* caption,
                  platform::HWND owner, int showMessage) {
  return reinterpret_cast<Fn>(CUGetDllProc(module, name, caption, owner, showMessage));
}

// Platform ids of GetOSVersionText.
constexpr uint32_t OS_PLATFORM_WIN32S = 0;
constexpr uint32_t OS_PLATFORM_WIN9X = 1;
constexpr uint32_t OS_PLATFORM_NT = 2;

// The system's version: this system answers the NT line (platform id 2)
// with the kernel's major and minor release. Writes the text ("... version
// 6.1 Linux 6.1.0-18-amd64 (Build 0)\n") into the buffer, cut to size-1 and
// terminated; nothing for a null buffer or size 0. Each out place may be
// null. Returns 1, or 0 when the version cannot be read.
int GetOSVersionText(uint32_t* platformId, char* text, size_t size, uint32_t* major,
                     uint32_t* minor);

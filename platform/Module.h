// Module handles, per-module resources and loading libraries.
//
// A module handle identifies one loaded shared object (or the executable):
// the load base that dladdr reports for any address inside it. The handle
// that LoadLibrary returns for a library is the same value that
// ModuleFromAddress gives for an address inside that library.
#pragma once
#include "platform/Export.h"

#include <cstddef>
#include <string>

namespace platform {

struct ModuleTag;
using HMODULE = ModuleTag*;
using FARPROC = void*;

// The module that contains the address (dladdr); null when none does.
PLATFORM_API HMODULE ModuleFromAddress(const void* address);
// Full path of the module's file; for a null handle, the executable's path
// (from /proc/self/exe). Empty when unknown.
PLATFORM_API std::string GetModuleFileName(HMODULE module);
// The module's folder with a trailing '/'. Keeps the real case.
PLATFORM_API std::string GetModuleFolder(HMODULE module);
PLATFORM_API std::string GetExecutablePath();

// ---- Resources --------------------------------------------------------
// Each module registers its resources once at load time (its string table,
// binary resources such as parser tables) and they are read back by module.

struct StringResource {
  UINT id;
  const char* text;
};

// Adds the entries to the module's string table (later entries replace
// earlier ones with the same id). The texts are copied.
PLATFORM_API void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count);
// Copies string `id` of the module into buf (at most size-1 characters, NUL
// terminated) and returns the number of characters copied; 0 when the
// module or the id is unknown, or size is 0.
PLATFORM_API int LoadString(HMODULE module, UINT id, char* buf, int size);
// The same, as a string; false when absent.
PLATFORM_API bool LoadStringText(HMODULE module, UINT id, std::string* text);

// Binary resources by (type, name), names compared without regard to case.
// The data is not copied: it must live as long as the module.
PLATFORM_API void RegisterResource(HMODULE module, const char* type, const char* name,
                                   const void* data, size_t size);
PLATFORM_API bool FindResource(HMODULE module, const char* type, const char* name,
                               const void** data, size_t* size);
// Forgets everything registered for the module (its unload hook calls it).
PLATFORM_API void UnregisterModuleResources(HMODULE module);

// ---- Loading libraries ------------------------------------------------

// Loads a library with dlopen(RTLD_NOW | RTLD_LOCAL), so that a missing
// symbol fails at load and libraries' same-named exports never interpose.
// The name may be a Windows file name: a ".dll" extension
// (any case) maps to ".so", and a name without extension gets ".so". The
// file name is matched without regard to case. A bare name (no folder) is
// looked for in the calling module's folder, then in the executable's
// folder; a relative path with a folder resolves against the current
// folder. Null on failure; GetLoadError then explains it with the path
// tried and the loader's reason. The calling module is found from the
// return address: a call in tail position ("return LoadLibrary(x);") may be
// compiled as a jump, and then the caller's caller counts; code that must
// be sure uses LoadLibraryFrom.
PLATFORM_API HMODULE LoadLibrary(const char* name);
// The same, with the module whose folder a bare name is resolved against
// given explicitly (null: the executable).
PLATFORM_API HMODULE LoadLibraryFrom(HMODULE caller, const char* name);
PLATFORM_API FARPROC GetProcAddress(HMODULE module, const char* name);
// Drops one reference taken by LoadLibrary; false for an unknown handle.
PLATFORM_API bool FreeLibrary(HMODULE module);
// While a LibraryKeepScope lives (on any thread), a library that LoadLibrary
// opened stays mapped after its last FreeLibrary, until the last scope
// ends; loading it again meanwhile takes a reference instead of mapping,
// relocating and initialising the file anew. A build that loads a tool
// library for each of thousands of files holds one, so that each load and
// free costs what it costs for a library the process holds anyway. Loads
// and frees are counted as they are made; GetProcAddress and FreeLibrary
// on a freed handle fail as before. Scopes nest.
class PLATFORM_API LibraryKeepScope {
public:
  LibraryKeepScope();
  ~LibraryKeepScope();
  LibraryKeepScope(const LibraryKeepScope&) = delete;
  LibraryKeepScope& operator=(const LibraryKeepScope&) = delete;
};
// Text of the last failure of LoadLibrary or GetProcAddress on this thread
// ("cannot load '/x/Name.so': <reason>").
PLATFORM_API std::string GetLoadError();
// A numeric code for the last failure: 126 no such file, 193 a file that
// will not load, 127 procedure not found, 0 none.
PLATFORM_API DWORD GetLoadErrorCode();

// Counters for tests: how many times a library whose file name matches
// (without regard to case, base name only) was loaded and freed through
// this loader in this process.
struct LoadCounts {
  int loads = 0;
  int frees = 0;
};
PLATFORM_API LoadCounts GetLoadCounts(const char* fileName);

template <typename Fn>
Fn GetProc(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace platform

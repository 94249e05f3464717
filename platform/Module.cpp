// Module handles, per-module resources and the library loader.
//
// A handle is the load base that dladdr reports (dli_fbase), so the handle
// of a library is the same whether it comes from LoadLibrary or from an
// address inside the library. The loader keeps its own table of what it
// opened (handle -> dlopen handle and reference count); FreeLibrary drops
// one reference through dlclose, as many times as LoadLibrary took one.
#include "platform/Module.h"

#include "platform/File.h"
#include "platform/Path.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Resource {
  std::string type, name;
  const void* data;
  size_t size;
};

struct ModuleResources {
  std::map<UINT, std::string> strings;
  std::vector<Resource> resources;
};

struct LoadedLibrary {
  void* dl = nullptr;  // from dlopen
  int refs = 0;
};

// One lock over all tables: modules register at load time, and a library
// may be loaded from any thread.
// The tables are made once and never destroyed: a library that is still
// loaded when the process exits runs its unload hook (which unregisters its
// resources) after the static objects of the program are gone.
std::mutex& TablesMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<HMODULE, ModuleResources>& Resources() {
  static auto* table = new std::map<HMODULE, ModuleResources>;
  return *table;
}
std::map<HMODULE, LoadedLibrary>& Loaded() {
  static auto* table = new std::map<HMODULE, LoadedLibrary>;
  return *table;
}
// The open scopes of LibraryKeepScope, and the extra dlopen handle that
// keeps each library loaded meanwhile mapped.
int keepScopes = 0;
std::map<HMODULE, void*>& Kept() {
  static auto* table = new std::map<HMODULE, void*>;
  return *table;
}
// Keyed by the file name folded to lower case.
std::map<std::string, LoadCounts>& Counts() {
  static auto* table = new std::map<std::string, LoadCounts>;
  return *table;
}

thread_local std::string tlsLoadError;
thread_local DWORD tlsLoadErrorCode = 0;

constexpr DWORD kNoSuchFile = 126, kNoSuchProcedure = 127, kBadImage = 193;

bool Fail(DWORD code, const std::string& text) {
  tlsLoadErrorCode = code;
  tlsLoadError = text;
  return false;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// "Name.dll" (any case) and "Name" become "Name.so"; other names stay.
std::string SharedObjectName(const std::string& name) {
  PathParts parts = SplitPath(name);
  if (parts.ext.empty()) return name + ".so";
  if (CompareNoCase(parts.ext.c_str(), ".dll") == 0)
    return name.substr(0, name.size() - parts.ext.size()) + ".so";
  return name;
}

// The entry of `folder` named `file` without regard to case; "" if none.
std::string FindInFolder(const std::string& folder, const std::string& file) {
  if (folder.empty()) return std::string();
  std::string path = ResolvePathCase(folder + file);
  return FileExists(path) ? path : std::string();
}

// The file a library name stands for: a bare name in the caller's folder,
// then the executable's; a name with a folder against the current folder.
bool LocateLibrary(HMODULE caller, const std::string& name, std::string* path) {
  std::string file = ToNativePath(SharedObjectName(name));
  if (file.find('/') == std::string::npos) {
    std::vector<std::string> folders;
    if (caller) folders.push_back(GetModuleFolder(caller));
    std::string exeFolder = GetModuleFolder(nullptr);
    if (folders.empty() || folders[0] != exeFolder) folders.push_back(exeFolder);
    for (const std::string& folder : folders) {
      *path = FindInFolder(folder, file);
      if (!path->empty()) return true;
    }
    std::string tried = "cannot load '" + folders[0] + file + "': no such file";
    if (folders.size() > 1) tried += " (nor in '" + folders[1] + "')";
    return Fail(kNoSuchFile, tried);
  }
  if (!PathIsAbsolute(file)) file = GetCurrentDirectory() + file;
  // A library there as named (every load through a path the build made)
  // is taken with one look; only another case is resolved.
  struct stat st;
  if (stat(file.c_str(), &st) == 0) {
    *path = file;
    return true;
  }
  *path = ResolvePathCase(file);
  if (!PathFileExists(*path)) return Fail(kNoSuchFile, "cannot load '" + *path + "': no such file");
  return true;
}

// Callers hold the tables lock.
void CountLoad(const std::string& path, bool load) {
  LoadCounts& c = Counts()[Lower(PathFileName(path))];
  if (load)
    ++c.loads;
  else
    ++c.frees;
}

// The executable's handle: the module that holds its program headers.
HMODULE ExecutableModule() {
  return ModuleFromAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
}

HMODULE HandleOfDlopen(void* dl) {
  struct link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld) return nullptr;
  return ModuleFromAddress(map->l_ld);
}

}  // namespace

HMODULE ModuleFromAddress(const void* address) {
  Dl_info info;
  if (!address || dladdr(address, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

namespace {

// The program's own path. /proc/self/exe names the file the kernel
// started: the program, unless the dynamic loader was started as a program
// with the program's path as its argument ("ld-linux-x86-64.so.2 VaCmd
// ..."). Then no interpreter was loaded for it (no AT_BASE) and the loader
// names the program in AT_EXECFN, as given, relative to the folder the
// process started in: it is resolved as this library loads, before the
// program can leave that folder.
std::string FindExecutablePath() {
  const char* given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  char buf[PATH_MAX];
  if (getauxval(AT_BASE) == 0 && given && *given && realpath(given, buf)) return buf;
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

const std::string g_executablePath = FindExecutablePath();

}  // namespace

std::string GetExecutablePath() { return g_executablePath; }

std::string GetModuleFileName(HMODULE module) {
  // The loader names the executable by argv[0], which may be relative to a
  // folder the process has left; /proc knows its real path.
  if (!module || module == ExecutableModule()) return GetExecutablePath();
  Dl_info info;
  if (dladdr(module, &info) == 0 || info.dli_fbase != module || !info.dli_fname) return std::string();
  std::string name = info.dli_fname;
  if (!name.empty() && name[0] != '/') {
    char real[PATH_MAX];
    if (realpath(name.c_str(), real)) return real;
  }
  return name;
}

std::string GetModuleFolder(HMODULE module) {
  std::string path = GetModuleFileName(module);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ---- Resources --------------------------------------------------------

void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count) {
  if (!module || !entries) return;
  std::lock_guard<std::mutex> lock(TablesMutex());
  std::map<UINT, std::string>& strings = Resources()[module].strings;
  for (size_t i = 0; i < count; ++i) strings[entries[i].id] = entries[i].text ? entries[i].text : "";
}

bool LoadStringText(HMODULE module, UINT id, std::string* text) {
  std::lock_guard<std::mutex> lock(TablesMutex());
  auto mod = Resources().find(module);
  if (!module || mod == Resources().end()) return false;
  auto entry = mod->second.strings.find(id);
  if (entry == mod->second.strings.end()) return false;
  if (text) *text = entry->second;
  return true;
}

int LoadString(HMODULE module, UINT id, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  buf[0] = '\0';
  std::string text;
  if (!LoadStringText(module, id, &text)) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

void RegisterResource(HMODULE module, const char* type, const char* name, const void* data,
                      size_t size) {
  if (!module || !type || !name) return;
  std::lock_guard<std::mutex> lock(TablesMutex());
  std::vector<Resource>& list = Resources()[module].resources;
  for (Resource& r : list) {
    if (CompareNoCase(r.type.c_str(), type) == 0 && CompareNoCase(r.name.c_str(), name) == 0) {
      r.data = data;
      r.size = size;
      return;
    }
  }
  list.push_back(Resource{type, name, data, size});
}

bool FindResource(HMODULE module, const char* type, const char* name, const void** data,
                  size_t* size) {
  if (!module || !type || !name) return false;
  std::lock_guard<std::mutex> lock(TablesMutex());
  auto mod = Resources().find(module);
  if (mod == Resources().end()) return false;
  for (const Resource& r : mod->second.resources) {
    if (CompareNoCase(r.type.c_str(), type) != 0 || CompareNoCase(r.name.c_str(), name) != 0) continue;
    if (data) *data = r.data;
    if (size) *size = r.size;
    return true;
  }
  return false;
}

void UnregisterModuleResources(HMODULE module) {
  std::lock_guard<std::mutex> lock(TablesMutex());
  Resources().erase(module);
}

// ---- Loading libraries ------------------------------------------------

// Not inlined, so that the return address is the caller's.
__attribute__((noinline)) HMODULE LoadLibrary(const char* name) {
  return LoadLibraryFrom(ModuleFromAddress(__builtin_return_address(0)), name);
}

HMODULE LoadLibraryFrom(HMODULE caller, const char* name) {
  if (!name || !*name) {
    Fail(kNoSuchFile, "cannot load a library without a name");
    return nullptr;
  }
  std::string path;
  if (!LocateLibrary(caller, name, &path)) return nullptr;
  // RTLD_NOW: an unresolved symbol fails here rather than at the first call.
  // RTLD_LOCAL: libraries' same-named exports never interpose on each other.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* reason = dlerror();
    Fail(kBadImage, "cannot load '" + path + "': " + (reason ? reason : "unknown reason"));
    return nullptr;
  }
  HMODULE module = HandleOfDlopen(dl);
  if (!module) {
    dlclose(dl);
    Fail(kBadImage, "cannot load '" + path + "': no module base");
    return nullptr;
  }
  // dlopen hands out one handle per object and counts its opens, so each
  // LoadLibrary holds one of them until its FreeLibrary.
  std::lock_guard<std::mutex> lock(TablesMutex());
  LoadedLibrary& entry = Loaded()[module];
  entry.dl = dl;
  ++entry.refs;
  CountLoad(path, true);
  // A second open of a mapped object only counts, so the kept handle costs
  // no work of the dynamic loader.
  if (keepScopes > 0 && Kept().find(module) == Kept().end()) {
    if (void* keep = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) Kept()[module] = keep;
  }
  return module;
}

LibraryKeepScope::LibraryKeepScope() {
  std::lock_guard<std::mutex> lock(TablesMutex());
  ++keepScopes;
}

LibraryKeepScope::~LibraryKeepScope() {
  std::map<HMODULE, void*> kept;
  {
    std::lock_guard<std::mutex> lock(TablesMutex());
    if (--keepScopes == 0) kept.swap(Kept());
  }
  // Outside the lock: an unload hook unregisters the library's resources,
  // which takes the lock again.
  for (const auto& entry : kept) dlclose(entry.second);
}

bool FreeLibrary(HMODULE module) {
  void* dl = nullptr;
  {
    std::lock_guard<std::mutex> lock(TablesMutex());
    auto entry = Loaded().find(module);
    if (entry == Loaded().end()) return false;
    std::string path = GetModuleFileName(module);
    dl = entry->second.dl;
    if (--entry->second.refs == 0) Loaded().erase(entry);
    CountLoad(path, false);
  }
  // Outside the lock: the library's unload hook unregisters its resources,
  // which takes the lock again.
  dlclose(dl);
  return true;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) {
    Fail(kNoSuchProcedure, std::string("cannot find '") + (name ? name : "") + "': no module");
    return nullptr;
  }
  // A module that the loader did not open itself (the executable, a library
  // linked at start) is reached through a temporary handle.
  void* dl = nullptr;
  bool temporary = false;
  {
    std::lock_guard<std::mutex> lock(TablesMutex());
    auto entry = Loaded().find(module);
    if (entry != Loaded().end()) {
      dl = entry->second.dl;
    } else if (Kept().count(module) != 0) {
      // Freed, though kept mapped: the handle is as dead as if unmapped.
      Fail(kNoSuchProcedure, std::string("cannot find '") + name + "': the library was freed");
      return nullptr;
    }
  }
  std::string file = GetModuleFileName(module);
  if (!dl) {
    dl = dlopen(module == ExecutableModule() ? nullptr : file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    temporary = dl != nullptr;
  }
  void* proc = dl ? dlsym(dl, name) : nullptr;
  // dlsym also searches the module's dependencies; only the module's own
  // exports count, as they would for the Windows loader.
  if (proc && ModuleFromAddress(proc) != module) proc = nullptr;
  if (temporary) dlclose(dl);
  if (!proc) Fail(kNoSuchProcedure, "cannot find '" + std::string(name) + "' in '" + file + "'");
  return proc;
}

std::string GetLoadError() { return tlsLoadError; }

DWORD GetLoadErrorCode() { return tlsLoadErrorCode; }

LoadCounts GetLoadCounts(const char* fileName) {
  if (!fileName) return LoadCounts();
  std::lock_guard<std::mutex> lock(TablesMutex());
  auto c = Counts().find(Lower(PathFileName(SharedObjectName(fileName))));
  return c == Counts().end() ? LoadCounts() : c->second;
}

}  // namespace platform

// The family's firmware-library services and the firmware-library step.
//
// Five outside libraries beside the build library turn the project's
// settings into firmware-library files: the synthesis service configures
// the synthesis library and copies its configuration into the project, a
// RAM-variable service lays out the library's RAM variables, the Flexpin
// utility writes the project's pin-map source, the CueWeave builder makes
// the project's CueWeave sources from their templates and the package
// service packs a locked project. Each is loaded by its full path with
// CreateServiceInstance(1, &service); a library that gives no service is
// freed at once.
//
// C_LoadedService owns one service and its library: it releases the
// service before it frees the library, on every path, so no caller can
// forget either.
#pragma once
#include "common/CUString.h"
#include "interfaces/host/HostObjects.h"
#include "interfaces/outside/FirmwareServices.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <utility>

class I_CueWeaveInfoMgr2;
class I_ModuleStatInfoMgr;
class I_SynthLibConfigInfoMgr;

// Captions of the loaders' boxes.
constexpr const char kBuilderServiceCaption[] = "R720x Builder";
constexpr const char kCwfBuilderServiceCaption[] = "R720x CWF Builder";

template <class T>
class C_LoadedService {
 public:
  C_LoadedService() = default;
  C_LoadedService(T* service, platform::HMODULE module) : m_service(service), m_module(module) {}
  C_LoadedService(C_LoadedService&& other) noexcept
      : m_service(std::exchange(other.m_service, nullptr)),
        m_module(std::exchange(other.m_module, nullptr)) {}
  C_LoadedService& operator=(C_LoadedService&& other) noexcept {
    if (this != &other) {
      Reset();
      m_service = std::exchange(other.m_service, nullptr);
      m_module = std::exchange(other.m_module, nullptr);
    }
    return *this;
  }
  C_LoadedService(const C_LoadedService&) = delete;
  C_LoadedService& operator=(const C_LoadedService&) = delete;
  ~C_LoadedService() { Reset(); }

  explicit operator bool() const { return m_service != nullptr; }
  T* operator->() const { return m_service; }
  T* Get() const { return m_service; }
  platform::HMODULE Module() const { return m_module; }
  // Releases the service, then frees its library.
  void Reset() {
    if (m_service) m_service->Release();
    m_service = nullptr;
    if (m_module) platform::FreeLibrary(m_module);
    m_module = nullptr;
  }

 private:
  T* m_service = nullptr;
  platform::HMODULE m_module = nullptr;
};

// Loads the library `fileName` from `folder` (with its separator) and
// creates its service. Unless silent, load and lookup failures show the
// loader's box under the caption; a library without a service is freed
// again. The result is empty on any failure.
template <class T>
C_LoadedService<T> LoadFirmwareService(const char* folder, const char* fileName,
                                       const char* caption, platform::HWND owner, int silent);

// The RAM-variable library of a chip ("Ramplan640D.dll", ...).
const char* RamplanLibraryFor(const char* chipName);

// The services the build object holds for its life load silently: a
// project without them skips their steps. The synthesis service keeps
// `callback` (its operation 12), through which it asks the build for data.
C_LoadedService<I_ZSynService> LoadZSynService(const char* folder, platform::HWND owner,
                                               int silent, PFN_ZSynEvent callback);
C_LoadedService<I_RamplanService> LoadRamplanService(const char* folder, const char* chipName,
                                                     platform::HWND owner);
C_LoadedService<I_FlexpinService> LoadFlexpinService(const char* folder, platform::HWND owner,
                                                     int silent);
C_LoadedService<I_CueWeaveBuilder> LoadCueWeaveService(const char* folder, platform::HWND owner,
                                                       int silent);
C_LoadedService<I_BundlekitService> LoadBundlekitService(const char* folder, platform::HWND owner);

// What the firmware-library step reads and sets of the build object. The
// objects are borrowed; any may be null.
struct FirmwareStepContext {
  C_CUString libraryFolder;  // the build library's folder, with its separator
  C_CUString libraryPath;    // the build library's file (its file groups)
  C_CUString chipName;
  C_CUString chipText;       // the chip name, "-" and the variant when they differ
  C_CUString projectPath;
  int32_t projectMode = 0;   // 2: a CueWeave project
  int32_t projectType = 0;   // the host project's type code (project slot 32)
  int32_t modeCode = 0;      // the host project's mode code (project slot 12)
  int32_t locked = 0;
  int32_t systemClock = 0;
  platform::HWND owner = nullptr;
  PFN_ZSynEvent synthesisEvent = nullptr;  // handed to the synthesis service
  I_ModuleStatInfoMgr* hub = nullptr;  // the host's project data
  I_SynthLibConfigInfoMgr* synthConfig = nullptr;
  I_CueWeaveInfoMgr2* cueWeave = nullptr;
  I_BuildFolder* internalSource = nullptr;
  I_BuildEnv* environment = nullptr;
  C_CUString* synthLibFile = nullptr;  // the current option "SynthlibFile"
  C_CUString* pendingFile = nullptr;   // the Flexpin source not yet in the folder
  // The page-0 user RAM size and the RAM left for RAM variables.
  std::function<int32_t()> page0UserRamSize;
  std::function<int32_t()> availableRam;
  // Sets the folders up for the chip after a good synthesis step.
  std::function<void()> setUpFolders;
  // In a CueWeave project whose information the host published: the
  // project's CueWeave source made, listed and recorded as the opened file.
  std::function<void()> recordOpenedFiles;
  std::function<void(int, const char*)> sendLine;
};

class C_FirmwareLibraryStep {
 public:
  explicit C_FirmwareLibraryStep(FirmwareStepContext context) : m_context(std::move(context)) {}

  // The whole step: synthesis, Flexpin, and in a CueWeave project the
  // CueWeave sources. 1 at once for a locked project; else 1 when every
  // part succeeded.
  int32_t Run();
  int32_t RunSynthesisStep();
  int32_t RunFlexpinStep();
  int32_t RunCueWeaveStep();

 private:
  // The RAM-variable part of the synthesis step; its r.
  int32_t PlanRamVariables(int32_t page0Size);
  void NotifyFilesChanged() const;
  // The automatic pin mapping of a CueWeave project for the chip; a chip
  // that cannot be mapped, or pins left without a place, give a warning.
  void MapCueWeavePins();

  FirmwareStepContext m_context;
};

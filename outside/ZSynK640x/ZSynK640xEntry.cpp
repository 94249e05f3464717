// Stand-in of the family's synthesis service (I_ZSynService).
//
// It serves one chip of the chip table, names the library modules the
// project's program takes, copies the chip's configuration files into the
// project and names the synthesis library the project builds with. The
// event callback that the build hands over is kept; this stand-in has
// nothing to ask through it. The refresh callback is called after each
// module list it gives: the build's program information depends on it.
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/outside/FirmwareServices.h"
#include "outside/ServiceKit/ServiceKit.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <string>

namespace {

class C_ZSynService final : public I_ZSynService, public C_LiveObject, C_ChipService {
 public:
  C_ZSynService() : C_ChipService("ZSynK640x") {}
  void Release() override { delete this; }

  int32_t Open(platform::HWND owner, const char* chipText) override {
    return OpenChip(owner, chipText);
  }

  // The library's core module, then one module per library file of the
  // project; the configuration ini must exist.
  int32_t GenerateModules(int32_t /*valueA*/, int32_t /*valueB*/, char* buffer, uint32_t size,
                          const char* libraryNames, const char* configIni,
                          int32_t /*projectType*/, int32_t /*systemClock*/,
                          const char* /*projectPath*/, int32_t /*cueWeave*/) override {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!RequireChip()) return 0;
    if (!configIni || !platform::FileExists(configIni)) {
      m_report.Error(std::string("configuration ini ") + (configIni ? configIni : "") +
                     " does not exist");
      return 0;
    }
    const std::string modules = LibraryModuleNames("ZSynCore", libraryNames, "");
    if (!CopyToBuffer(buffer, size, modules)) {
      m_report.Error("the module names need " + std::to_string(modules.size() + 1) + " bytes");
      return 0;
    }
    if (m_refresh) m_refresh();
    return 1;
  }

  int32_t CopyConfigFile(I_ModuleStatInfoMgr* /*hub*/, const char* source,
                         const char* destination) override {
    if (!RequireChip()) return 0;
    if (!source || !*source || !destination || !*destination) {
      m_report.Error("configuration copy without a source or a destination");
      return 0;
    }
    if (!platform::FileExists(source)) {
      m_report.Error(std::string("configuration file ") + source + " does not exist");
      return 0;
    }
    // The platform's copy writes a temporary file beside the destination
    // and renames it: a failed copy leaves the destination as it was.
    if (!platform::CopyFile(source, destination, false)) {
      m_report.Error(std::string("cannot copy ") + source + " to " + destination +
                     platform::WriteFailureSuffix(destination));
      return 0;
    }
    platform::SetReadOnly(destination, false);
    return 1;
  }

  const char* GetLibraryFileName(I_ModuleStatInfoMgr* hub) override {
    m_libraryName.clear();
    if (!ChipOpen()) return m_libraryName.c_str();
    m_libraryName = ProjectLibrary(hub);
    if (m_libraryName.empty()) m_libraryName = m_chip.DefaultSynthLibrary();
    return m_libraryName.c_str();
  }

  int32_t SetRefreshCallback(PFN_ServiceRefresh callback) override {
    m_refresh = callback;
    return 1;
  }

  int32_t SetEventCallback(PFN_ZSynEvent callback) override {
    m_callback = callback;
    return 1;
  }

 private:
  // The file name that the project's CueWeave settings name, or empty.
  static std::string ProjectLibrary(I_ModuleStatInfoMgr* hub) {
    void* object = nullptr;
    if (!hub || hub->QueryInterface(kHubCueWeaveInfo, &object) == 0 || !object) {
      return std::string();
    }
    const char* name = static_cast<I_CueWeaveInfoMgr2*>(object)->GetSynthesisLibrary();
    return name ? platform::PathFileName(name) : std::string();
  }

  std::string m_libraryName;
  PFN_ZSynEvent m_callback = nullptr;
  PFN_ServiceRefresh m_refresh = nullptr;
};

}  // namespace

FIRMWARE_SERVICE_ENTRIES(I_ZSynService, C_ZSynService)

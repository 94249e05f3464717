// Test helpers for the firmware-library stand-ins: a library of the output
// folder opened with dlopen as the build opens it, the services it creates,
// and a temporary folder per test.
#pragma once
#include "interfaces/outside/FirmwareServices.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "support/TestPaths.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// One stand-in, mapped for the life of the object.
class ServiceLibrary {
 public:
  explicit ServiceLibrary(const std::string& name)
      : handle_(dlopen((std::string(va::test::BinDir()) + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) return;
    create_ = reinterpret_cast<PFN_CreateServiceInstance>(dlsym(handle_, kCreateServiceInstanceName));
    live_ = reinterpret_cast<PFN_GetLiveServiceCount>(dlsym(handle_, kGetLiveServiceCountName));
  }
  ~ServiceLibrary() {
    if (handle_) dlclose(handle_);
  }
  ServiceLibrary(const ServiceLibrary&) = delete;
  ServiceLibrary& operator=(const ServiceLibrary&) = delete;

  bool Loaded() const { return handle_ && create_ && live_; }
  int32_t Live() const { return live_ ? live_() : -1; }
  PFN_CreateServiceInstance Entry() const { return create_; }

  // A new service of kind 1, or null.
  template <typename T>
  T* Create() const {
    void* out = nullptr;
    if (!create_ || create_(kServiceKindCreate, &out) == 0) return nullptr;
    return static_cast<T*>(out);
  }

 private:
  void* handle_;
  PFN_CreateServiceInstance create_ = nullptr;
  PFN_GetLiveServiceCount live_ = nullptr;
};

// A fresh temporary folder (with a trailing "/"), removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = platform::GetTempPath() + "va_outside_XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~TempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::string path = path_ + name;
    return platform::WriteWholeFile(path, text) ? path : std::string();
  }

 private:
  std::string path_;
};

inline std::string ReadText(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : "<missing>";
}

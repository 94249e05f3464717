// Stand-in of the package service (I_BundlekitService): hands out package
// objects (BundlePackage.h), each released by its own Close.
#include "interfaces/outside/FirmwareServices.h"
#include "outside/Bundlekit/BundlePackage.h"
#include "outside/ServiceKit/ServiceKit.h"

namespace {

class C_BundlekitService final : public I_BundlekitService, public C_LiveObject {
 public:
  void Release() override { delete this; }
  I_BundlePackage* NewPackage(int32_t kind) override {
    return kind == 1 ? new C_BundlePackage : nullptr;
  }
};

}  // namespace

FIRMWARE_SERVICE_ENTRIES(I_BundlekitService, C_BundlekitService)

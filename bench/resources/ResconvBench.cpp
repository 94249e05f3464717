// The resource converter and the resource-binary converter over a folder of
// wave files, as a build runs them: each file converted to its ".rbf"
// through the converter library, then written as an object file in 32 KiB
// ranges. Timed from outside by resconv.sh.
//
//   bench_resconv IN_DIR OUT_DIR     converts every ".wav" of IN_DIR
#include "platform/File.h"
#include "project/ModuleStatInfoMgr.h"
#include "resources/converter/ResBinFileConverter.h"
#include "resources/converter/ResConverterMgr.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kRangeSize = 32 * 1024;

// The binary's ranges, 32 KiB each, one bank after another.
void AddRanges(I_PrjStatResInfo* entry, uint64_t length) {
  void* out = nullptr;
  entry->QueryInterface(kPrjStatMainPartId, &out);
  auto* part = static_cast<I_PrjStatResUIDInfo*>(out);
  part->ClearAddrRanges();
  for (uint32_t bank = 1; length > 0; ++bank) {
    const uint32_t size = length < kRangeSize ? static_cast<uint32_t>(length) : kRangeSize;
    part->CreateAddrRange("DATA", bank, 0x8000, bank, 0x8000 + size - 1);
    length -= size;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_resconv IN_DIR OUT_DIR\n");
    return 2;
  }
  const std::string in = std::string(argv[1]) + "/", out = std::string(argv[2]) + "/";
  C_ModuleStatInfoMgr hub;
  std::unique_ptr<C_ResConverter> converter(
      C_ResConverterMgr::CreateConverter("K640L330", nullptr, &hub, nullptr, nullptr));
  C_ResBinFileConverter writer(nullptr);
  int failures = 0;
  for (const std::string& name : platform::ListDirectory(in, "*.wav", platform::ListKind::Files)) {
    const std::string resource = in + name, binary = out + name + ".rbf";
    uint64_t length = 0;
    if (!converter->ConvertEx(resource.c_str(), (out + "x").c_str(), nullptr, 2, &hub, nullptr) ||
        !platform::GetFileSize(binary, &length)) {
      ++failures;
      continue;
    }
    I_PrjStatResInfo* entry = hub.FindResInfo(resource.c_str());
    AddRanges(entry, length);
    if (!writer.ToObj(entry, binary.c_str(), (out + name + ".oc").c_str(), "65C02")) ++failures;
  }
  if (failures) std::fprintf(stderr, "%d resource(s) failed\n", failures);
  return failures ? 1 : 0;
}

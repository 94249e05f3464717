// The resource usage estimate (host slot 68) over 1,000 and 10,000
// resource names, through the build object with the resource manager
// library beside this program and a converter that writes a small binary
// per resource. The names come in a scattered order, as a host may list
// them. Target: the growth from 1,000 to 10,000 names at 15 or below (no
// walk over a list per name).
#include "FakeBuildHost.h"

#include "engine/BuildResourceMgr.h"
#include "engine/IDEBuildK640.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class SmallBinaries : public I_ResourceFileConverters {
 public:
  bool ConvertFile(const char*, platform::HWND, I_ModuleStatInfoMgr*, const char*, const char* target,
                   int32_t) override {
    // Plain writes: the binaries are scratch, and a synced write per file
    // would time the disk rather than the estimate.
    std::FILE* file = std::fopen(target, "wb");
    if (!file) return false;
    const std::string bytes(64, 'r');
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
  }
  bool AssembleBinary(const char*, platform::HWND, I_PrjStatResInfo*, const char*, const char*,
                      bool) override {
    return false;
  }
};

// Seconds of one estimate over `count` resources whose sources lie in the
// folder; -1 when the resource manager library is missing.
double TimeEstimate(const std::string& folder, int count) {
  buildtest::Environment env;
  buildtest::Host host;
  C_CUIniFile projectFile;
  projectFile.SetFileName((folder + "Bench.prj").c_str());
  C_IDEBuildK640* build = new C_IDEBuildK640(&env);
  build->Attach(&host, &projectFile);
  build->SetResourceConverterFactory([] { return std::make_unique<SmallBinaries>(); });
  I_VaResMgr* manager = build->GetResourceList();
  if (!manager || !manager->GetResourceList()) {
    build->Release();
    return -1;
  }
  C_CUStringList names;
  for (int i = 0; i < count; ++i) {
    // A step prime to the count scatters the order.
    const int n = static_cast<int>((static_cast<int64_t>(i) * 7919) % count);
    const std::string source = folder + "snd" + std::to_string(n) + ".wav";
    if (I_VaResEntry* entry = manager->GetResourceList()->Create(source.c_str())) {
      entry->SetState(1, 1);  // used by the program: counted in the sums
    }
    names.Add(source.c_str());
  }
  const auto start = std::chrono::steady_clock::now();
  build->EstimateResourceUsage(&names);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int32_t left = build->GetInfoHub().GetResInfoList()->GetCount();
  const int32_t total = build->GetResourceTotal(0);
  build->Release();
  if (left != 0 || total != 64 * count) {
    std::fprintf(stderr, "estimate of %d names: %d records left, %d bytes summed (expected %d)\n", count, left,
                 total, 64 * count);
  }
  return seconds;
}

}  // namespace

int main() {
  std::string folder = platform::GetTempPath() + "bench_estimateXXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  folder += "/";
  for (int i = 0; i < 10000; ++i) platform::WriteWholeFile(folder + "snd" + std::to_string(i) + ".wav", "RIFF");
  const double small = TimeEstimate(folder, 1000);
  const double large = TimeEstimate(folder, 10000);
  std::system(("rm -rf '" + folder + "'").c_str());
  if (small < 0 || large < 0) {
    std::fprintf(stderr, "no resource manager library beside the program\n");
    return 1;
  }
  std::printf("EstimateResourceUsage 1000 names: %.4f s, 10000 names: %.4f s, growth %.2f (15 or below)\n", small,
              large, large / small);
  return 0;
}

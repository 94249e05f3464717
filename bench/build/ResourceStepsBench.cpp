// The resource steps of a build on many resources, on the real statistics
// hub, with the resource manager library beside this program.
//
//   bench_resource_steps pass FOLDER RUNS
//       FOLDER holds "names" (one resource source path a line), the sources
//       and, in FOLDER/Output/, each source's ".rbf", newer than its source
//       (as resource_steps.sh makes them). Registers every resource as an
//       earlier build left it and prints the median time in nanoseconds of
//       RUNS up-to-date passes of ConvertRbfResources over the names; fails
//       when a pass touches anything.
//   bench_resource_steps growth FOLDER
//       Makes projects of 1,000 and 10,000 resources (50 and 500 sources)
//       in FOLDER and prints the time (median of repeated runs) of
//       GenerateResourceInfo, AutoAdjustResources, the up-to-date pass and
//       50 calls of CollectRelatedSources at each size, with the growth of
//       each (10 is linear growth).
#include "FakeBuildHost.h"

#include "build/BuildResourceMgr.h"
#include "build/IDEBuildK640.h"
#include "common/PartfactsLoader.h"
#include "interfaces/hub/PrjStat.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWaveType = 2;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t TimeNs(const std::function<void()>& work) {
  const int64_t start = NowNs();
  work();
  return NowNs() - start;
}

// The median of repeated runs: the machine is shared. At least three; a
// short step runs until about 100 ms are spent (at most 201 runs), so that
// a run of a fraction of a millisecond is not decided by one interruption.
int64_t MedianNs(const std::function<void()>& work) {
  constexpr int64_t kBudgetNs = 100'000'000;
  constexpr size_t kMostRuns = 201;
  std::vector<int64_t> times;
  int64_t spent = 0;
  while (times.size() < 3 || (spent < kBudgetNs && times.size() < kMostRuns)) {
    times.push_back(TimeNs(work));
    spent += times.back();
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

I_PrjStatResUIDInfo* MainPart(I_PrjStatResInfo* resource) {
  void* out = nullptr;
  if (resource) resource->QueryInterface(kPrjStatMainPartId, &out);
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

// Registers the resource as a finished build leaves it: its binary's
// length stored, nothing changed.
void RegisterBuilt(I_ModuleStatInfoMgr& hub, const std::string& source, const std::string& rbf) {
  I_PrjStatResInfo* resource = hub.FindResInfo(source.c_str());
  if (!resource) resource = hub.AddResInfo(source.c_str(), nullptr, 0);
  resource->SetIndex(kWaveType);
  resource->SetChanged(0);
  resource->SetSourceText(source.c_str());
  if (I_PrjStatResUIDInfo* part = MainPart(resource)) {
    uint64_t length = 0;
    platform::GetFileSize(rbf, &length);
    part->SetConvertedSize(static_cast<int32_t>(length));
    part->SetValue4(static_cast<int32_t>(length));
  }
}

// RUNS up-to-date passes over the names; their median, or -1 when a pass
// touched anything.
int64_t MedianPass(C_BuildResourceMgr& companion, const std::string& output, C_CUStringList& names,
                   int runs) {
  std::vector<int64_t> times;
  for (int r = 0; r < runs; ++r) {
    int32_t changed = 0;
    int32_t result = 0;
    times.push_back(TimeNs([&] { result = companion.ConvertRbfResources(output.c_str(), &names, &changed, 0); }));
    if (result != 1 || changed != 0 || companion.GetProducedFiles().GetCount() != 0) return -1;
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int Pass(const std::string& folder, int runs) {
  std::ifstream list(folder + "names");
  buildtest::Project project;
  project.chip = project.variant = "K640L330";
  C_ModuleStatInfoMgr hub;
  C_PartfactsLoader loader;
  C_BuildResourceMgr companion(&hub, &project, nullptr, &loader, nullptr);
  C_CUStringList names;
  const std::string output = folder + "Output/";
  for (std::string source; std::getline(list, source);) {
    const std::string name = source.substr(source.find_last_of('/') + 1);
    RegisterBuilt(hub, source, output + name + ".rbf");
    names.Add(source.c_str());
  }
  const int64_t median = MedianPass(companion, output, names, runs);
  if (median < 0) {
    std::fprintf(stderr, "the up-to-date pass touched a resource\n");
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(median));
  return 0;
}

struct StepTimes {
  int64_t generate = 0, adjust = 0, pass = 0, related = 0;
};

// Plain writes: the files are scratch, and the safe write of the platform
// (a temporary file beside the target) would time the folder, not the steps.
bool WriteScratch(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// One project of `count` resources and count / 20 sources: each source
// uses the resources r with r % sources (and r + 1) % sources equal to its
// number, and one equation of two of them.
bool TimeSteps(const std::string& folder, int count, StepTimes& times) {
  const int sources = count / 20;
  platform::CreateDirectories(folder + "snd");
  platform::CreateDirectories(folder + "Output");
  std::string definition = "NRES\t1\n";
  C_CUStringList names;
  for (int r = 0; r < count; ++r) {
    const std::string name = "s" + std::to_string(r) + ".wav";
    if (!WriteScratch(folder + "snd/" + name, "RIFF")) return false;
    if (!WriteScratch(folder + "Output/" + name + ".rbf", "rbf!")) return false;
    platform::FileTime old, newer;
    old.seconds = 1600000000;
    newer.seconds = 1600000100;
    platform::SetFileTime(folder + "snd/" + name, old);
    platform::SetFileTime(folder + "Output/" + name + ".rbf", newer);
    definition += "RES\tsnd/" + name + "\t2\t0\t0\t0\t0\t0\n";
    names.Add((folder + "snd/" + name).c_str());
  }
  for (int s = 0; s < sources; ++s) {
    definition += "EQU\tE" + std::to_string(s) + "\t1\t0\t1\ts" + std::to_string(s) + " + s" +
                  std::to_string(s + sources) + "\n";
  }
  if (!platform::WriteWholeFile(folder + "Bench.nres", definition)) return false;
  if (!platform::WriteWholeFile(folder + "Bench.prj",
                                "[Project]\nChipName=K640L330\nSDSVersion = FC,FE,FF,07\n")) {
    return false;
  }

  buildtest::Environment env;
  buildtest::Host host;
  host.project.chip = host.project.variant = "K640L330";
  host.outputFolder = folder + "Output/";
  host.project.intermediate = folder + "Output/";
  env.Kind(kFolderInternalResource).files = {folder + "Bench.nres"};
  C_CUIniFile projectFile;
  projectFile.SetFileName((folder + "Bench.prj").c_str());
  C_IDEBuildK640* build = new C_IDEBuildK640(&env);
  build->Attach(&host, &projectFile);
  if (!build->GetResourceList()) {
    build->Release();
    std::fprintf(stderr, "no resource manager library beside the program\n");
    return false;
  }
  build->OpenProjectDefinitionFiles();
  build->RemakeResourceCompanion();
  C_BuildResourceMgr& companion = *build->GetResourceCompanion();
  I_ModuleStatInfoMgr& hub = host.projectData;

  times.generate = MedianNs([&] { build->GenerateResourceInfo(1, nullptr); });
  // The sources' use of the resources, as their assembly records it.
  for (int r = 0; r < count; ++r) {
    const std::string key = names.GetAt(r);
    for (int s : {r % sources, (r + 1) % sources}) {
      const std::string source = folder + "src/S" + std::to_string(s) + ".asm";
      hub.AddResInfo(key.c_str(), source.c_str(), 1);
    }
  }
  times.adjust = MedianNs([&] { build->AutoAdjustResources(); });
  for (int r = 0; r < count; ++r) {
    const std::string name = "s" + std::to_string(r) + ".wav";
    RegisterBuilt(hub, names.GetAt(r), folder + "Output/" + name + ".rbf");
  }
  times.pass = MedianPass(companion, folder + "Output/", names, 3);
  times.related = MedianNs([&] {
    for (int k = 0; k < 50; ++k) {
      C_CUStringList related;
      const int s = static_cast<int>((static_cast<int64_t>(k) * 7919) % sources);
      companion.CollectRelatedSources((folder + "src/S" + std::to_string(s) + ".asm").c_str(), &related);
    }
  });
  build->Release();
  if (times.pass < 0) {
    std::fprintf(stderr, "the up-to-date pass touched a resource\n");
    return false;
  }
  return true;
}

int Growth(const std::string& folder) {
  StepTimes small, large;
  if (!TimeSteps(folder + "1000/", 1000, small) || !TimeSteps(folder + "10000/", 10000, large)) return 1;
  const struct {
    const char* name;
    int64_t a, b;
  } rows[] = {
      {"GenerateResourceInfo", small.generate, large.generate},
      {"AutoAdjustResources", small.adjust, large.adjust},
      {"up-to-date ConvertRbfResources", small.pass, large.pass},
      {"CollectRelatedSources (50 calls)", small.related, large.related},
  };
  for (const auto& row : rows) {
    std::printf("%-34s 1k: %9.2f ms  10k: %9.2f ms  growth %6.2f (target <= 15)\n", row.name, row.a / 1e6,
                row.b / 1e6, static_cast<double>(row.b) / static_cast<double>(std::max<int64_t>(row.a, 1)));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  std::string folder = argc > 2 ? argv[2] : "";
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (mode == "pass" && argc > 3) return Pass(folder, std::max(1, std::atoi(argv[3])));
  if (mode == "growth") return Growth(folder);
  std::fprintf(stderr, "usage: bench_resource_steps pass FOLDER RUNS | growth FOLDER\n");
  return 2;
}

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
//       in FOLDER and prints the time of GenerateResourceInfo,
//       AutoAdjustResources, the up-to-date pass and 50 calls of
//       CollectRelatedSources at each size, with the growth of each (10 is
//       linear growth). The two sizes of a step are timed by turns, in
//       rounds, so that a busy spell of the machine weighs on both.
#include "FakeBuildHost.h"

#include "engine/BuildResourceMgr.h"
#include "engine/IDEBuildK640.h"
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

// One up-to-date pass over the names; false when it touched anything.
bool PassTouchingNothing(C_BuildResourceMgr& companion, const std::string& output, C_CUStringList& names) {
  int32_t changed = 0;
  const int32_t result = companion.ConvertRbfResources(output.c_str(), &names, &changed, 0);
  return result == 1 && changed == 0 && companion.GetProducedFiles().GetCount() == 0;
}

// RUNS up-to-date passes over the names; their median, or -1 when a pass
// touched anything.
int64_t MedianPass(C_BuildResourceMgr& companion, const std::string& output, C_CUStringList& names,
                   int runs) {
  std::vector<int64_t> times;
  for (int r = 0; r < runs; ++r) {
    bool untouched = false;
    times.push_back(TimeNs([&] { untouched = PassTouchingNothing(companion, output, names); }));
    if (!untouched) return -1;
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
// number, and one equation of two of them. It holds the build object over
// the project, attached to its host.
class C_StepProject {
 public:
  C_StepProject(std::string folder, int count) : m_folder(std::move(folder)), m_count(count) {}
  ~C_StepProject() {
    if (m_build) m_build->Release();
  }
  C_StepProject(const C_StepProject&) = delete;
  C_StepProject& operator=(const C_StepProject&) = delete;

  bool Make();
  void GenerateResourceInfo() { m_build->GenerateResourceInfo(1, nullptr); }
  // The sources' use of the resources, as their assembly records it.
  void AddSourceUse();
  void AutoAdjustResources() { m_build->AutoAdjustResources(); }
  // Registers every resource as a finished build leaves it.
  void RegisterBuilt();
  // One up-to-date pass; false when it touched anything.
  bool Pass();
  void CollectRelatedSources();

 private:
  std::string m_folder;
  int m_count;
  int m_sources = 0;
  C_CUStringList m_names;
  buildtest::Environment m_env;
  buildtest::Host m_host;
  C_CUIniFile m_projectFile;
  C_IDEBuildK640* m_build = nullptr;
};

bool C_StepProject::Make() {
  m_sources = m_count / 20;
  platform::CreateDirectories(m_folder + "snd");
  platform::CreateDirectories(m_folder + "Output");
  std::string definition = "NRES\t1\n";
  for (int r = 0; r < m_count; ++r) {
    const std::string name = "s" + std::to_string(r) + ".wav";
    if (!WriteScratch(m_folder + "snd/" + name, "RIFF")) return false;
    if (!WriteScratch(m_folder + "Output/" + name + ".rbf", "rbf!")) return false;
    platform::FileTime old, newer;
    old.seconds = 1600000000;
    newer.seconds = 1600000100;
    platform::SetFileTime(m_folder + "snd/" + name, old);
    platform::SetFileTime(m_folder + "Output/" + name + ".rbf", newer);
    definition += "RES\tsnd/" + name + "\t2\t0\t0\t0\t0\t0\n";
    m_names.Add((m_folder + "snd/" + name).c_str());
  }
  for (int s = 0; s < m_sources; ++s) {
    definition += "EQU\tE" + std::to_string(s) + "\t1\t0\t1\ts" + std::to_string(s) + " + s" +
                  std::to_string(s + m_sources) + "\n";
  }
  if (!platform::WriteWholeFile(m_folder + "Bench.nres", definition)) return false;
  if (!platform::WriteWholeFile(m_folder + "Bench.prj",
                                "[Project]\nChipName=K640L330\nSDSVersion = FC,FE,FF,07\n")) {
    return false;
  }
  m_host.project.chip = m_host.project.variant = "K640L330";
  m_host.outputFolder = m_folder + "Output/";
  m_host.project.intermediate = m_folder + "Output/";
  m_env.Kind(kFolderInternalResource).files = {m_folder + "Bench.nres"};
  m_projectFile.SetFileName((m_folder + "Bench.prj").c_str());
  m_build = new C_IDEBuildK640(&m_env);
  m_build->Attach(&m_host, &m_projectFile);
  if (!m_build->GetResourceList()) {
    std::fprintf(stderr, "no resource manager library beside the program\n");
    return false;
  }
  m_build->OpenProjectDefinitionFiles();
  m_build->RemakeResourceCompanion();
  return true;
}

void C_StepProject::AddSourceUse() {
  for (int r = 0; r < m_count; ++r) {
    const std::string key = m_names.GetAt(r);
    for (int s : {r % m_sources, (r + 1) % m_sources}) {
      const std::string source = m_folder + "src/S" + std::to_string(s) + ".asm";
      m_host.projectData.AddResInfo(key.c_str(), source.c_str(), 1);
    }
  }
}

void C_StepProject::RegisterBuilt() {
  for (int r = 0; r < m_count; ++r) {
    const std::string name = "s" + std::to_string(r) + ".wav";
    ::RegisterBuilt(m_host.projectData, m_names.GetAt(r), m_folder + "Output/" + name + ".rbf");
  }
}

bool C_StepProject::Pass() {
  return PassTouchingNothing(*m_build->GetResourceCompanion(), m_folder + "Output/", m_names);
}

void C_StepProject::CollectRelatedSources() {
  C_BuildResourceMgr& companion = *m_build->GetResourceCompanion();
  for (int k = 0; k < 50; ++k) {
    C_CUStringList related;
    const int s = static_cast<int>((static_cast<int64_t>(k) * 7919) % m_sources);
    companion.CollectRelatedSources((m_folder + "src/S" + std::to_string(s) + ".asm").c_str(), &related);
  }
}

// A step timed at both sizes: in each of several rounds, the small project
// and then the large one (each the median of repeated runs), so that both
// sizes of a round run under the same conditions of a shared machine. The
// growth is the median of the rounds' ratios; the times are the medians.
struct S_Growth {
  int64_t small = 0, large = 0;
  double growth = 0;
};

// The median of three runs.
int64_t MedianOf3Ns(const std::function<void()>& work) {
  int64_t times[3];
  for (int64_t& t : times) t = TimeNs(work);
  std::sort(std::begin(times), std::end(times));
  return times[1];
}

// `measure` times one size: MedianNs, or MedianOf3Ns for the pass, which
// is timed as a build runs it, a few times and not warmed further.
S_Growth TimeBothSizes(const std::function<void()>& small, const std::function<void()>& large,
                       int64_t (*measure)(const std::function<void()>&) = MedianNs) {
  constexpr int kRounds = 5;
  std::vector<int64_t> smalls, larges;
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    smalls.push_back(measure(small));
    larges.push_back(measure(large));
    ratios.push_back(static_cast<double>(larges.back()) / static_cast<double>(std::max<int64_t>(smalls.back(), 1)));
  }
  std::sort(smalls.begin(), smalls.end());
  std::sort(larges.begin(), larges.end());
  std::sort(ratios.begin(), ratios.end());
  return {smalls[kRounds / 2], larges[kRounds / 2], ratios[kRounds / 2]};
}

int Growth(const std::string& folder) {
  C_StepProject small(folder + "1000/", 1000);
  C_StepProject large(folder + "10000/", 10000);
  if (!small.Make() || !large.Make()) return 1;
  const S_Growth generate = TimeBothSizes([&] { small.GenerateResourceInfo(); }, [&] { large.GenerateResourceInfo(); });
  small.AddSourceUse();
  large.AddSourceUse();
  const S_Growth adjust = TimeBothSizes([&] { small.AutoAdjustResources(); }, [&] { large.AutoAdjustResources(); });
  small.RegisterBuilt();
  large.RegisterBuilt();
  bool untouched = true;
  const S_Growth pass =
      TimeBothSizes([&] { untouched &= small.Pass(); }, [&] { untouched &= large.Pass(); }, MedianOf3Ns);
  if (!untouched) {
    std::fprintf(stderr, "the up-to-date pass touched a resource\n");
    return 1;
  }
  const S_Growth related =
      TimeBothSizes([&] { small.CollectRelatedSources(); }, [&] { large.CollectRelatedSources(); });
  const struct {
    const char* name;
    S_Growth g;
  } rows[] = {
      {"GenerateResourceInfo", generate},
      {"AutoAdjustResources", adjust},
      {"up-to-date ConvertRbfResources", pass},
      {"CollectRelatedSources (50 calls)", related},
  };
  for (const auto& row : rows) {
    std::printf("%-34s 1k: %9.2f ms  10k: %9.2f ms  growth %6.2f (target <= 15)\n", row.name, row.g.small / 1e6,
                row.g.large / 1e6, row.g.growth);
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

// Benchmarks of the common library's file readers:
// - loading and saving a generated project file of 20,000 keys in 200
//   sections with C_CUIniFile, against GLib's GKeyFile doing the same;
// - enciphering and deciphering a 1 MiB file with C_EncryptNewPC1, against
//   the same PC1 loop run over a buffer in memory.
// After the runs the ratios are printed (target: ini <= 1x, cipher <= 1.5x).
#include "common/CUIniFile.h"
#include "common/EncryptPC1.h"
#include "platform/File.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The benchmarks share one set of scratch files, written on the first call of BenchFiles and
// deleted at the end of main. The file benchmarks read and write through those paths, while the
// buffer loops work in memory only. RatioReporter stores a time under each benchmark's function
// name as results come in, and PrintRatio looks the times up by the same names, so main can print
// ratios only after the run. Renaming a benchmark therefore means changing the strings in main
// too.
constexpr int kSections = 200;
constexpr int kKeysPerSection = 100;
constexpr size_t kCipherBytes = 1 << 20;

// The benchmarks turn project into saved, plain into sealed, and sealed into opened. Inputs and
// outputs have separate paths, so no iteration overwrites what the next one reads.
struct Files {
  std::string folder, project, saved, plain, sealed, opened;
};

// The static local makes the lambda run once, however many benchmarks call this. The process id in
// the folder name keeps runs going on at the same time apart.
const Files& BenchFiles() {
  static const Files files = [] {
    Files f;
    f.folder = platform::GetTempPath() + "va_bench_" + std::to_string(::getpid()) + "/";
    platform::CreateDirectories(f.folder);
    f.project = f.folder + "Project.prj";
    f.saved = f.folder + "Saved.prj";
    f.plain = f.folder + "Voice.bin";
    f.sealed = f.folder + "Voice.wif";
    f.opened = f.folder + "Voice.out";
    std::string text;
    for (int s = 0; s < kSections; ++s) {
      text += "[Section" + std::to_string(s) + "]\n";
      for (int k = 0; k < kKeysPerSection; ++k) {
        text += "Resource" + std::to_string(k) + " = Voices\\Group" + std::to_string(s) +
                "\\Voice" + std::to_string(k) + ".wav," + std::to_string(8000 + k) + "\n";
      }
      text += "\n";
    }
    std::string bytes(kCipherBytes, '\0');
    // A fixed formula gives varied bytes that are the same in every run: i = 0 gives 0, and i = 1
    // gives 2654435761 >> 13 = 324027, whose low byte is 0xBB.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    if (!platform::WriteWholeFile(f.project, text) || !platform::WriteWholeFile(f.plain, bytes)) {
      std::fprintf(stderr, "cannot write the benchmark files in %s\n", f.folder.c_str());
      std::abort();
    }
    return f;
  }();
  return files;
}

void IniLoadSave(benchmark::State& state) {
  const Files& f = BenchFiles();
  for (auto _ : state) {
    C_CUIniFile ini(f.project.c_str());
    if (!ini.Load()) state.SkipWithError("load failed");
    // Saving goes to the other name, so each iteration loads the untouched project file.
    ini.SetFileName(f.saved.c_str());
    if (!ini.Save()) state.SkipWithError("save failed");
  }
}
BENCHMARK(IniLoadSave)->Unit(benchmark::kMillisecond);

void GKeyFileLoadSave(benchmark::State& state) {
  const Files& f = BenchFiles();
  for (auto _ : state) {
    // The key file is made and freed inside the timed loop, as the C_CUIniFile object is in
    // IniLoadSave, so both sides pay for setup and teardown.
    GKeyFile* key = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(key, f.project.c_str(), G_KEY_FILE_NONE, &error)) {
      state.SkipWithError(error ? error->message : "load failed");
    }
    if (!g_key_file_save_to_file(key, f.saved.c_str(), &error)) {
      state.SkipWithError(error ? error->message : "save failed");
    }
    if (error) g_error_free(error);
    g_key_file_free(key);
  }
}
BENCHMARK(GKeyFileLoadSave)->Unit(benchmark::kMillisecond);

void EncipherFile(benchmark::State& state) {
  const Files& f = BenchFiles();
  C_EncryptNewPC1 enc;
  for (auto _ : state) {
    if (enc.EncryptFile(f.plain.c_str(), f.sealed.c_str(), "Password1", nullptr) != 0) {
      state.SkipWithError("encipher failed");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}
BENCHMARK(EncipherFile)->Unit(benchmark::kMillisecond);

void DecipherFile(benchmark::State& state) {
  const Files& f = BenchFiles();
  C_EncryptNewPC1 enc;
  // The input is enciphered here, outside the timed loop, so this benchmark also works when a
  // filter leaves EncipherFile out.
  if (enc.EncryptFile(f.plain.c_str(), f.sealed.c_str(), "Password1", nullptr) != 0) {
    state.SkipWithError("encipher failed");
  }
  for (auto _ : state) {
    if (enc.DecryptFileTo(f.sealed.c_str(), f.opened.c_str(), "Password1", nullptr) != 0) {
      state.SkipWithError("decipher failed");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}
BENCHMARK(DecipherFile)->Unit(benchmark::kMillisecond);

// The PC1 loop alone: one stream over a buffer in memory, each way.
void CipherBufferLoop(benchmark::State& state, bool encipher) {
  std::vector<uint8_t> buffer(kCipherBytes, 0x5A);
  uint8_t key[16];
  C_EncryptPC1::MakeKey("Password1", key);
  for (auto _ : state) {
    // Each iteration starts a new stream from the same key, while the buffer is changed in place
    // and carries over from one iteration to the next.
    C_PC1Stream stream(key);
    if (encipher) {
      stream.Encipher(buffer.data(), buffer.size());
    } else {
      stream.Decipher(buffer.data(), buffer.size());
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCipherBytes));
}
void EncipherBufferLoop(benchmark::State& state) { CipherBufferLoop(state, true); }
void DecipherBufferLoop(benchmark::State& state) { CipherBufferLoop(state, false); }
BENCHMARK(EncipherBufferLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(DecipherBufferLoop)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // One time per benchmark: the mean when repetitions are asked for.
    for (const Run& run : runs) {
      // A failed run stores no time, so PrintRatio leaves its ratio out.
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      // The adjusted time is in the benchmark's own unit. All are registered in milliseconds; a
      // different unit on one of them would distort its ratio.
      times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& r, const char* what, const char* a, const char* b,
                double target) {
  auto x = r.times.find(a), y = r.times.find(b);
  // A benchmark that was filtered out or failed has no entry, and its line is silently skipped.
  // Otherwise 12 ms against 10 ms prints 1.20x, which passes a target of 1.5 but is marked at 1.0.
  // The mark does not change the exit code.
  if (x == r.times.end() || y == r.times.end() || y->second <= 0) return;
  const double ratio = x->second / y->second;
  std::printf("%-40s %6.2fx (target <= %.1fx)%s\n", what, ratio, target,
              ratio <= target ? "" : "  ** above target **");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "ini load+save / GKeyFile load+save", "IniLoadSave", "GKeyFileLoadSave", 1.0);
  PrintRatio(reporter, "encipher 1 MiB file / buffer loop", "EncipherFile", "EncipherBufferLoop", 1.5);
  PrintRatio(reporter, "decipher 1 MiB file / buffer loop", "DecipherFile", "DecipherBufferLoop", 1.5);
  // If no file benchmark ran, this call creates the files just before they are deleted.
  const Files& f = BenchFiles();
  for (const std::string& path : {f.project, f.saved, f.plain, f.sealed, f.opened}) {
    platform::DeleteFile(path);
  }
  platform::RemoveDirectory(f.folder);
  benchmark::Shutdown();
  return 0;
}

// Growth of the linker stand-in with the number of objects.
//
//   bench_link [SMALL LARGE]    (default 1000 10000)
//   bench_link link OUT FILE... links the files once into OUT.bin (and
//       OUT_ext.bin, OUT.map) for the chip K640L330; exit 1 when the link
//       fails (bench/link/run.sh times it against ld65).
//
// Makes SMALL and LARGE objects with the object writer, each a CODE
// section of one JSR to the previous object's global (the first to its
// own), and times RunLink of L720x.so over each set (the best of three
// runs; making the objects is not timed). Prints both times and their
// ratio; a linear linker gives about LARGE / SMALL, and the ratio must
// stay within 1.5 times that. Exit status 1 when it does not.
#include "interfaces/tools/LinkParamBlock.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Window.h"
#include "resources/object/ElfWriter.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using RunFn = int (*)(LinkParamBlock*);

// Counts the error lines of the linker.
class CountingWindow : public platform::Window {
 public:
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
    if (msg == platform::WM_USER + 100 && lParam && *reinterpret_cast<const int32_t*>(lParam) == 3) ++errors;
    return 1;
  }
  int errors = 0;
};

std::string Name(int n) { return "FN_" + std::to_string(n); }

bool MakeObject(const std::string& path, int n) {
  C_ElfWriter w;
  C_ElfExpr expressions;
  const int code = w.AddCodeSection("CODE", 0, 1, 0);
  const uint8_t jsr[3] = {0x20, 0, 0};
  w.CodeSection(code)->Add(jsr, sizeof jsr);
  w.CodeSection(code)->AddFlags(2);
  // Records: 1 the section, 2 this object's global, 3 the previous one's.
  const uint32_t target = n == 0 ? 2 : 3;
  const uint32_t first = expressions.AddRecord(C_ElfExpr::kNumber, 0);
  expressions.AddRecord(C_ElfExpr::kSymbol, target);
  const uint32_t last = expressions.AddRecord(C_ElfExpr::kAdd, 0);
  w.Relocations(code)->AddRecord(1, 15, first, last);
  if (w.Init(0, path.c_str(), 0, n == 0 ? 1 : 2) != 0) return false;
  w.SetExpressions(&expressions);
  const uint16_t section = C_ElfWriter::kFirstCodeIndex;
  bool ok = w.SetSymbol(1, "CODE", 0, 3, section) == 0 && w.SetSymbol(2, Name(n).c_str(), 0, 0, section) == 0;
  if (n > 0) ok = ok && w.SetSymbol(3, Name(n - 1).c_str(), 0, 0, 0) == 0;
  return ok && w.Write(path.c_str()) == 0;
}

// One RunLink of the multi-string texts for the chip K640L330; the number
// of error lines it sent, or -1 when it failed without one.
int LinkOnce(RunFn runLink, std::string& inputs, int count, std::string& outputs, std::string& folders) {
  CountingWindow window;
  LinkParamBlock block;
  std::memset(&block, 0, sizeof block);
  block.hwndOwner = &window;
  std::strcpy(block.chipName, "K640L330");
  block.objectFiles = inputs.data();
  block.objectFileCount = static_cast<uint32_t>(count);
  block.outputNames = outputs.data();
  block.libraryFolders = folders.data();
  block.errorBudget = block.warningBudget = 100;
  const int result = runLink(&block);
  return window.errors ? window.errors : result == 1 ? 0 : -1;
}

// Seconds of the best of three links of `count` objects in `folder`.
double TimeLink(RunFn runLink, const std::string& folder, int count) {
  std::string inputs;
  for (int n = 0; n < count; ++n) {
    const std::string name = "o" + std::to_string(n) + ".oc";
    if (!MakeObject(folder + name, n)) {
      std::fprintf(stderr, "cannot make %s\n", name.c_str());
      std::exit(1);
    }
    inputs += name + '\0';
  }
  inputs += '\0';
  std::string outputs = folder + "image.bin" + '\0' + folder + "ext.bin" + '\0' + '\0';
  std::string folders = folder;
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    const int errors = LinkOnce(runLink, inputs, count, outputs, folders);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (errors != 0) {
      std::fprintf(stderr, "the link of %d objects failed\n", count);
      std::exit(1);
    }
  }
  for (int n = 0; n < count; ++n) platform::DeleteFile(folder + "o" + std::to_string(n) + ".oc");
  for (const char* name : {"image.bin", "ext.bin", "image.map"}) platform::DeleteFile(folder + name);
  return best;
}

// One link of the given files, as a separate tool run.
int LinkFiles(RunFn runLink, const std::string& out, int count, char** files) {
  std::string inputs;
  for (int n = 0; n < count; ++n) inputs += std::string(files[n]) + '\0';
  inputs += '\0';
  std::string outputs = out + ".bin" + '\0' + out + "_ext.bin" + '\0' + '\0';
  std::string folders = platform::GetCurrentDirectory();
  const int errors = LinkOnce(runLink, inputs, count, outputs, folders);
  if (errors != 0) {
    std::fprintf(stderr, "the link of %d files into %s failed (%d error lines)\n", count, out.c_str(), errors);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool linkFiles = argc >= 4 && std::strcmp(argv[1], "link") == 0;
  const int small = argc == 3 ? std::atoi(argv[1]) : 1000;
  const int large = argc == 3 ? std::atoi(argv[2]) : 10000;
  if (!linkFiles && (small < 1 || large <= small)) {
    std::fprintf(stderr, "usage: bench_link [SMALL LARGE] | bench_link link OUT FILE...\n");
    return 2;
  }
  platform::HMODULE module = platform::LoadLibrary(VA_BIN_DIR "L720x.so");
  const RunFn runLink = module ? platform::GetProc<RunFn>(module, "RunLink") : nullptr;
  if (!runLink) {
    std::fprintf(stderr, "cannot load L720x.so: %s\n", platform::GetLoadError().c_str());
    return 1;
  }
  if (linkFiles) return LinkFiles(runLink, argv[2], argc - 3, argv + 3);
  std::string folder = platform::GetTempPath() + "va_link_bench_XXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  folder += "/";
  const double a = TimeLink(runLink, folder, small);
  const double b = TimeLink(runLink, folder, large);
  platform::RemoveDirectory(folder);
  platform::FreeLibrary(module);
  const double limit = 1.5 * large / small;
  std::printf("link %6d objects %9.2f ms\nlink %6d objects %9.2f ms  ratio %6.2f (limit %.0f)\n", small, a * 1e3,
              large, b * 1e3, b / a, limit);
  return b / a <= limit ? 0 : 1;
}

// Drives the resource output writers as the resource-binary converters do.
//
//   bench_resources obj IN.rbf OUT.oc    the object writer over the file
//   bench_resources asm IN.rbf OUT.asm   the text writer over the file
//   bench_resources growth TEMP_FOLDER   growth of the object writer
//
// Each 32 KiB of the input becomes a section with a start and an end label
// and one data call. The growth run times the object writer at two sizes of
// each dimension (bytes, sections, symbols) and prints the ratio of the
// larger to the smaller (10 or 16 means linear growth).
#include "platform/File.h"
#include "resources/object/ConvertToAsmFile.h"
#include "resources/object/ConvertToObjFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kPiece = 32 * 1024;

// Sections, labels and data calls over the bytes; 1 when every call and the
// final write succeeded.
int Convert(C_ConvertToFile& w, const std::string& bytes) {
  int ok = w.WriteHeader("K720A");
  char name[64];
  for (size_t at = 0, n = 0; at < bytes.size(); at += kPiece, ++n) {
    const uint32_t size = static_cast<uint32_t>(std::min(kPiece, bytes.size() - at));
    std::snprintf(name, sizeof name, "RES%zu", n);
    ok &= w.WriteSection(name);
    std::snprintf(name, sizeof name, "RES%zu_START", n);
    ok &= w.WriteLabel(name);
    ok &= w.WriteData(reinterpret_cast<const uint8_t*>(bytes.data()) + at, size, size);
    std::snprintf(name, sizeof name, "RES%zu_END", n);
    ok &= w.WriteLabel(name);
  }
  return ok & w.Finish();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The best of three runs of `work`.
template <class Work>
double Best(Work work) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!work()) {
      std::fprintf(stderr, "a writer call failed\n");
      std::exit(1);
    }
    best = std::min(best, Seconds(t0));
  }
  return best;
}

std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

// `sections` sections of 16 bytes each.
int ManySections(const std::string& path, int sections) {
  C_ConvertToObjFile w(path.c_str(), 0);
  const uint8_t data[16] = {};
  int ok = 1;
  for (int i = 0; i < sections; ++i) {
    ok &= w.WriteSection(("SEC" + std::to_string(i)).c_str());
    ok &= w.WriteData(data, 16, 16);
  }
  return ok & w.Finish();
}

// `symbols` labels and address bytes referring to them, in one section.
int ManySymbols(const std::string& path, int symbols) {
  C_ConvertToObjFile w(path.c_str(), 0);
  int ok = w.WriteSection("AUDIO_DATA");
  for (int i = 0; i < symbols; ++i) {
    const std::string label = "_V" + std::to_string(i) + "_@0@_";
    ok &= w.WriteLabel(label.c_str());
    ok &= w.WriteAddrByte(label.c_str(), label.c_str(), 0, static_cast<uint32_t>(i));
  }
  return ok & w.Finish();
}

void Report(const char* what, double small, double large, double limit) {
  std::printf("%-34s %9.2f ms %9.2f ms  ratio %6.2f (limit %.0f)\n", what, small * 1e3, large * 1e3,
              large / small, limit);
}

int Growth(const std::string& folder) {
  const std::string path = folder + "/growth.oc";
  const std::string mib = Bytes(1 << 20), mib16 = Bytes(16 << 20);
  Report("object writer, 1 MiB / 16 MiB", Best([&] {
           C_ConvertToObjFile w(path.c_str(), 0);
           return Convert(w, mib);
         }),
         Best([&] {
           C_ConvertToObjFile w(path.c_str(), 0);
           return Convert(w, mib16);
         }),
         20);
  Report("sections, 1k / 10k", Best([&] { return ManySections(path, 1000); }),
         Best([&] { return ManySections(path, 10000); }), 15);
  Report("symbols, 1k / 10k", Best([&] { return ManySymbols(path, 1000); }),
         Best([&] { return ManySymbols(path, 10000); }), 15);
  platform::DeleteFile(path);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "growth") == 0) return Growth(argv[2]);
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_resources obj|asm IN.rbf OUT | growth TEMP_FOLDER\n");
    return 2;
  }
  std::string bytes;
  if (!platform::ReadWholeFile(argv[2], &bytes)) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
    return 1;
  }
  std::unique_ptr<C_ConvertToFile> writer;
  if (std::strcmp(argv[1], "obj") == 0) {
    writer = std::make_unique<C_ConvertToObjFile>(argv[3], 0);
  } else {
    writer = std::make_unique<C_ConvertToAsmFile>(argv[3]);
  }
  return Convert(*writer, bytes) ? 0 : 1;
}

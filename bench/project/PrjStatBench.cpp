// Adds, finds and removes 10,000 and then 100,000 statistics by name and
// prints the time of each step and the ratio of the two sizes (10 means the
// step grows linearly with the list; 100 quadratically).
//
// Two lists:
// - the section list, statistics without source references;
// - the resource list, each statistic with one source reference into one
//   of 100 source files, so that registering with and detaching from the
//   source files is part of every add and removal.
// Names are added and removed in a scrambled order.
#include "project/PrjStatResInfo.h"
#include "project/PrjStatSectionInfo.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSourceFiles = 100;

struct Times {
  double add = 0, find = 0, remove = 0;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Names in a scrambled order: a full cycle of multiplication modulo the
// count, with a multiplier that is prime to it.
std::vector<std::string> Names(int count, int multiplier) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    long long k = (static_cast<long long>(i) * multiplier) % count;
    names.push_back("Name" + std::to_string(k));
  }
  return names;
}

Times RunSections(int count) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatSectionInfoList list("Section Info", &files);
  Times t;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& name : Names(count, 7919)) list.FindOrAdd(name.c_str(), nullptr, 0);
  t.add = Seconds(start);
  std::vector<std::string> lookups = Names(count, 104729);
  start = std::chrono::steady_clock::now();
  int found = 0;
  for (const std::string& name : lookups) found += list.FindByKey(name.c_str()) != nullptr;
  t.find = Seconds(start);
  std::vector<std::string> removals = Names(count, 1299709);
  start = std::chrono::steady_clock::now();
  int removed = 0;
  for (const std::string& name : removals) removed += list.Remove(name.c_str());
  t.remove = Seconds(start);
  if (found != count || removed != count || list.GetCount() != 0) {
    std::fprintf(stderr, "sections: found %d, removed %d of %d\n", found, removed, count);
  }
  return t;
}

Times RunResources(int count) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatResInfoList list("Resource Info", &files);
  std::vector<std::string> fileNames;
  for (int f = 0; f < kSourceFiles; ++f) fileNames.push_back("Source" + std::to_string(f) + ".asm");
  auto fileOf = [&](const std::string& name) {
    return fileNames[std::hash<std::string>{}(name) % kSourceFiles].c_str();
  };
  Times t;
  auto start = std::chrono::steady_clock::now();
  for (const std::string& name : Names(count, 7919)) list.FindOrAdd(name.c_str(), fileOf(name), 1);
  t.add = Seconds(start);
  std::vector<std::string> lookups = Names(count, 104729);
  start = std::chrono::steady_clock::now();
  int found = 0;
  for (const std::string& name : lookups) found += list.FindByKey(name.c_str()) != nullptr;
  t.find = Seconds(start);
  std::vector<std::string> removals = Names(count, 1299709);
  start = std::chrono::steady_clock::now();
  int removed = 0;
  for (const std::string& name : removals) {
    removed += list.RemoveSourceRef(name.c_str(), fileOf(name), 1);
  }
  t.remove = Seconds(start);
  if (found != count || removed != count || list.GetCount() != 0 || files.GetCount() != 0) {
    std::fprintf(stderr, "resources: found %d, removed %d of %d, %d files left\n", found,
                 removed, count, files.GetCount());
  }
  return t;
}

void Report(const char* title, Times small, Times large) {
  std::printf("%s\n", title);
  std::printf("  %-8s %12s %12s %8s\n", "step", "10,000", "100,000", "ratio");
  const struct {
    const char* step;
    double a, b;
  } rows[] = {{"add", small.add, large.add},
              {"find", small.find, large.find},
              {"remove", small.remove, large.remove}};
  for (const auto& row : rows) {
    std::printf("  %-8s %10.4f s %10.4f s %8.1f\n", row.step, row.a, row.b,
                row.a > 0 ? row.b / row.a : 0.0);
  }
}

}  // namespace

int main() {
  Report("Section list (no source references)", RunSections(10000), RunSections(100000));
  Report("Resource list (one reference each, 100 source files)", RunResources(10000),
         RunResources(100000));
  return 0;
}

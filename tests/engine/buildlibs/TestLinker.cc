// A linker library for the locate tests: SetSectionInfo reads a text
// "object" of lines "NAME SIZE" (decimal or 0x hexadecimal) and answers
// the size of the named section, or with a null name the sum of all; -1
// for a file it cannot read or a section the file lacks.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int32_t SetSectionInfo(const char* path, const char* section) {
  std::ifstream file(path ? path : "");
  if (!file) return -1;
  int64_t total = 0;
  bool found = section == nullptr;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string name, size;
    if (!(fields >> name >> size)) continue;
    const int64_t value = std::strtoll(size.c_str(), nullptr, 0);
    if (!section) {
      total += value;
    } else if (strcasecmp(name.c_str(), section) == 0) {
      total = value;
      found = true;
    }
  }
  return found ? static_cast<int32_t>(total) : -1;
}

// The instrument-information library stand-in: reads one instrument file
// of the text format described in InsInfoApi.h and answers its queries.
#include "interfaces/outside/InsInfoApi.h"
#include "platform/Export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <string>

namespace {

struct InsFile {
  std::map<std::string, uint32_t> numbers;
  std::string chip;
};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseValue(const std::string& text, uint32_t* value) {
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || parsed > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// False for a missing file, a wrong first line, an unknown key, a bad
// number, or a missing kind or subtype.
bool ReadInsFile(const char* path, InsFile* file) {
  static const char* const kKeys[] = {"kind", "subtype", "firsttone", "further", "noteflags", "formatcode"};
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || Trim(line) != "CINS630X 1") return false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    if (key == "chip") {
      if (value.empty() || value.size() > 255) return false;
      file->chip = value;
      continue;
    }
    bool known = false;
    for (const char* k : kKeys) known |= key == k;
    uint32_t number = 0;
    if (!known || !ParseValue(value, &number)) return false;
    file->numbers[key] = number;
  }
  return file->numbers.count("kind") && file->numbers.count("subtype");
}

class C_InsInfo final : public I_InsInfo {
 public:
  explicit C_InsInfo(InsFile file) : m_file(std::move(file)) {}

  int32_t Reserved0() override { return 0; }
  int32_t GetItemSizes(int32_t, int32_t*, int32_t*, int32_t*) override { return 0; }
  int32_t Reserved2() override { return 0; }
  int32_t GetNameB(int32_t, int32_t, int32_t, char*) override { return 0; }
  int32_t Reserved4() override { return 0; }
  int32_t Reserved5() override { return 0; }
  int32_t Reserved6() override { return 0; }
  int32_t Reserved7() override { return 0; }
  int32_t Reserved8() override { return 0; }
  int32_t Reserved9() override { return 0; }
  int32_t Reserved10() override { return 0; }
  int32_t Reserved11() override { return 0; }
  int32_t Reserved12() override { return 0; }
  int32_t Reserved13() override { return 0; }
  int32_t Reserved14() override { return 0; }
  int32_t GetItemValue(int32_t) override { return 0; }
  int32_t GetItemCount() override { return 0; }
  int32_t Reserved17() override { return 0; }
  int32_t Reserved18() override { return 0; }
  int32_t Reserved19() override { return 0; }
  int32_t Query20(int32_t, int32_t) override { return 0; }
  int32_t GetFormat() override { return static_cast<int32_t>(Number("subtype")); }
  int32_t GetFileKind() override { return static_cast<int32_t>(Number("kind")); }
  int32_t GetChipName(char* buffer) override {
    if (!buffer) return 0;
    std::snprintf(buffer, 256, "%s", m_file.chip.c_str());
    return 1;
  }
  int32_t Reserved24() override { return 0; }
  int32_t Reserved25() override { return 0; }
  int32_t Reserved26() override { return 0; }
  int32_t Reserved27() override { return 0; }
  int32_t Reserved28() override { return 0; }
  int32_t GetNameCount(int32_t, int32_t) override { return 0; }
  int32_t GetNameA(int32_t, char*, int32_t, int32_t) override { return 0; }
  void Release() override { delete this; }
  int32_t Query32(int32_t, int32_t) override { return 0; }
  int32_t Query33(int32_t, int32_t) override { return 0; }
  int32_t Reserved34() override { return 0; }
  int32_t Query35(int32_t, int32_t) override { return 0; }
  int32_t Query36(int32_t, int32_t) override { return 0; }
  int32_t GetFirstTone() override { return static_cast<int32_t>(Number("firsttone")); }
  uint32_t GetFurtherValue() override { return Number("further"); }
  uint32_t GetNoteFlags() override { return Number("noteflags"); }
  uint32_t GetFormatCode() override { return Number("formatcode"); }

 private:
  ~C_InsInfo() = default;
  uint32_t Number(const char* key) const {
    const auto found = m_file.numbers.find(key);
    return found == m_file.numbers.end() ? 0 : found->second;
  }

  InsFile m_file;
};

}  // namespace

extern "C" PLATFORM_API uint16_t GetInsInfo(const char* path, I_InsInfo** out) {
  if (!out) return 0;
  *out = nullptr;
  InsFile file;
  if (!path || !ReadInsFile(path, &file)) return 0;
  *out = new (std::nothrow) C_InsInfo(std::move(file));
  return *out ? 1 : 0;
}

// The linker core on a small chip of its own (two banks of 100H bytes at
// 8000H, external banks from 808000H, RAM 80H-FFH), for the failures that
// the chip table's consistent chips cannot show.
#include "LinkerTestSupport.h"
#include "outside/L720x/Linker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace linktest;

class RecordingSink : public I_LinkSink {
 public:
  void Error(const std::string& file, int line, const std::string& text) override {
    errors.push_back(file + "(" + std::to_string(line) + "): " + text);
  }
  void Warning(const std::string&, int, const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> errors, warnings;
};

LinkChip SmallChip(uint32_t romSize) {
  LinkChip chip;
  chip.name = "SMALL";
  chip.banks = {{0x8000, 0x80FF}, {0x8000, 0x80FF}};
  chip.romSize = romSize;
  chip.extBanks = {{0x8000, 0x80FF}};
  chip.ram = {{"PAGE0", 0x80, 0xFF}};
  return chip;
}

struct Case {
  const char* what;
  uint32_t romSize;
  std::vector<std::pair<const char*, uint32_t>> sections;  // name, size
  const char* locate;
  const char* phrase;  // "" when the link succeeds
};

TEST(Linker, RefusesWhatTheChipCannotHold) {
  const Case cases[] = {
      {"fits", 0x200, {{"CODE", 0x100}, {"DATA", 0x100}}, "", ""},
      {"image past the ROM size", 0x180, {{"CODE", 0x100}, {"DATA", 0x100}}, "", "larger than the internal ROM (384 bytes)"},
      {"no bank holds it", 0x200, {{"CODE", 0x101}}, "", "does not fit in the internal ROM"},
      {"RAM range too small", 0x200, {{"PAGE0", 0x81}}, "", "does not fit in the RAM range PAGE0"},
      {"RAM by address, outside RAM", 0x200, {{"VARS", 4}}, "LOCATE : VARS AT 7FEH\n", "lies outside the RAM"},
      {"range too small", 0x200, {{"CODE", 0x10}}, "LOCATE : CODE FROM 8000H To 800EH\n", "finds no room"},
      {"followers in a ring", 0x200, {{"A", 1}, {"B", 1}}, "LOCATE : A AFTER B\nLOCATE : B AFTER A\n",
       "cannot be placed after"},
      {"external past its bank", 0x200, {{"EXT", 0x10}}, "LOCATE : EXT AT 8080F8H\n", "passes the end of bank 128"},
      {"a follower that does not fit behind", 0x200, {{"CODE", 0xF0}, {"TAIL", 0x20}},
       "LOCATE : CODE AT 8000H\nLOCATE : TAIL AFTER CODE\n", "passes the end of bank 0"},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = MakeObject(dir / "x.oc", [&](C_ConvertToObjFile& w) {
      for (const auto& [name, size] : c.sections) {
        w.WriteSection(name);
        const std::vector<uint8_t> bytes(size, 0xAB);
        ASSERT_EQ(w.WriteData(bytes.data(), size, size), 1);
      }
    });
    RecordingSink sink;
    C_Linker linker(SmallChip(c.romSize), sink);
    ASSERT_TRUE(linker.AddObject(path, ScratchFolder::Read(path)));
    std::vector<LocateRule> rules;
    std::vector<LocateError> errors;
    ASSERT_TRUE(C_LocateFile::Parse(c.locate, "s.loc", &rules, &errors));
    linker.AddRules(rules);
    const bool linked = linker.Link();
    if (*c.phrase == '\0') {
      EXPECT_TRUE(linked);
      EXPECT_TRUE(sink.errors.empty()) << sink.errors[0];
      EXPECT_EQ(linker.InternalImage().size(), 0x200u);
      continue;
    }
    EXPECT_FALSE(linked);
    ASSERT_FALSE(sink.errors.empty());
    EXPECT_NE(sink.errors[0].find(c.phrase), std::string::npos) << sink.errors[0];
  }
}

}  // namespace

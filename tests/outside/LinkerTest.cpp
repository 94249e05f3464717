// The linker core on a small chip of its own (two banks of 100H bytes at
// 8000H, external banks from 808000H, RAM 80H-FFH), for the failures that
// the chip table's consistent chips cannot show.
#include "LinkerTestSupport.h"
#include "outside/L720x/Linker.h"
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// The lines of a text, each without its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Objects are read one after another: each keeps its own pieces of the
// joined sections and its own symbols, a smaller object after a larger one
// included, and the map lays its columns out as before.
TEST(Linker, ObjectsReadInTurnKeepTheirOwnPiecesAndSymbols) {
  ScratchFolder dir;
  const std::string longName = "A_SECTION_NAME_LONGER_THAN_ITS_COLUMN";
  const std::string a = MakeObject(dir / "a.oc", [&](C_ConvertToObjFile& w) {
    w.WriteSection("CODE");
    Bytes(w, {0xEA, 0xEA});
    w.WriteLabel("BIG");
    Bytes(w, {0x60});
    w.WriteSection("DATA");
    Bytes(w, {1, 2, 3, 4});
    w.WriteSection(longName.c_str());
    Bytes(w, {7});
    w.WriteSection("FAR");
    Bytes(w, {8, 9});
  });
  // Fewer sections and symbols than a, read after it.
  const std::string b = MakeObject(dir / "b.oc", [](C_ConvertToObjFile& w) {
    w.WriteExtern("big");
    w.WriteSection("code");
    w.WriteLabel("Small");
    Bytes(w, {0x4C});
    w.WriteAddrByte("", "big", 0, 1);
    w.WriteAddrByte("", "big", 1, 2);
  });
  RecordingSink sink;
  C_Linker linker(SmallChip(0x200), sink);
  ASSERT_TRUE(linker.AddObject(a, ScratchFolder::Read(a)));
  ASSERT_TRUE(linker.AddObject(b, ScratchFolder::Read(b)));
  std::vector<LocateRule> rules;
  std::vector<LocateError> errors;
  ASSERT_TRUE(C_LocateFile::Parse("LOCATE : FAR AT 808000H\n", "s.loc", &rules, &errors));
  linker.AddRules(rules);
  ASSERT_TRUE(linker.Link()) << sink.errors[0];
  // b's piece of CODE follows a's; its jump takes BIG of a.
  EXPECT_EQ(linker.InternalImage(), std::string("\xEA\xEA\x60\x4C\x02\x80\x01\x02\x03\x04\x07", 11));
  EXPECT_EQ(linker.ExternalImage(), std::string("\x08\x09", 2));
  const std::vector<std::string> map = Lines(linker.MapText("int.bin", true));
  const std::vector<std::string> expected = {
      "  Name                             Start      End        Size       Memory",
      "  CODE                             08000H     08005H     6          internal ROM",
      "  DATA                             08006H     08009H     4          internal ROM",
      "  " + longName + " 0800AH     0800AH     1          internal ROM",
      "  FAR                              808000H    808001H    2          external ROM",
      "  BIG                              08002H     a.oc",
      "  Small                            08003H     b.oc",
  };
  for (const std::string& line : expected) {
    EXPECT_NE(std::find(map.begin(), map.end(), line), map.end()) << line;
  }
  EXPECT_EQ(std::count_if(map.begin(), map.end(), [](const std::string& l) { return l.find(".oc") != std::string::npos; }), 2);
}

// The linker cuts input paths where the platform's path functions cut them.
TEST(Linker, FileNamesStartWhereThePlatformCutsThem) {
  for (const std::string path : {"a.oc", "/p/Output/a.oc", "Output\\a.oc", "C:a.oc", "C:\\p\\a.oc", "/p/", "",
                                 "x", "/:a.oc", "a/b.c/d", "..", "/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(path.substr(C_Linker::FileNameStart(path)), platform::PathFileName(path));
  }
}

// A joined section too large for any bank is reported by the link, after
// the objects that could not be read, naming the object that made it grow.
TEST(Linker, ASectionGrownTooLargeIsReportedByTheLink) {
  ScratchFolder dir;
  const auto half = [&](const char* name) {
    return MakeObject(dir / name, [](C_ConvertToObjFile& w) {
      w.WriteSection("CODE");
      const std::vector<uint8_t> bytes(0x800001, 0xEA);
      ASSERT_EQ(w.WriteData(bytes.data(), 0x800001, 0x800001), 1);
    });
  };
  const std::string first = half("first.oc"), second = half("second.oc");
  RecordingSink sink;
  C_Linker linker(SmallChip(0x200), sink);
  ASSERT_TRUE(linker.AddObject(first, ScratchFolder::Read(first)));
  ASSERT_TRUE(linker.AddObject(second, ScratchFolder::Read(second)));
  EXPECT_FALSE(linker.AddObject("cut.oc", ScratchFolder::Read(first).substr(0, 100)));
  EXPECT_FALSE(linker.Link());
  ASSERT_EQ(sink.errors.size(), 2u);
  EXPECT_EQ(sink.errors[0].rfind("cut.oc(0): cut.oc: ", 0), 0u) << sink.errors[0];
  EXPECT_EQ(sink.errors[1], second + "(0): section CODE grows past 16777216 bytes");
}

}  // namespace

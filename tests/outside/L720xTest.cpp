// The linker stand-in L720x.so through its entries, on objects made by the
// object writer and on the chip K640L330 of the chip table (banks of
// 8000H-FFFFH, program start 100H, external ROM from 808000H, RAM ranges
// PAGE0 80H-FFH and RAM 200H-7FFH).
#include "LinkerTestSupport.h"
#include "outside/L720x/LinkLibrary.h"
#include "interfaces/tools/LinkOptionsRecord.h"
#include "project/ModuleStatInfoMgr.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace linktest;

class L720x : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(lib.module, nullptr) << platform::GetLoadError();
    ASSERT_TRUE(lib.runLink && lib.runLib && lib.sectionInfo);
  }

  // Links the inputs (bare names, found in the scratch folder) into
  // "int.bin" and "ext.bin"; the entry's result.
  int Link(const std::vector<std::string>& inputs, std::vector<std::string> outputs = {}) {
    if (outputs.empty()) outputs = {dir / "int.bin", dir / "ext.bin"};
    Block b(&window, inputs, outputs, dir.Path());
    return lib.runLink(&b.block);
  }
  std::string Errors() const {
    std::string text;
    for (const auto& l : window.lines) {
      if (l.kind == OUTPUT_ERROR) text += l.file + "(" + std::to_string(l.line) + "): " + l.text + "\n";
    }
    return text;
  }
  std::string Loc(const std::string& name, const std::string& text) {
    dir.Write(name, text);
    return name;
  }

  Library lib;
  ScratchFolder dir;
  RecordingWindow window;
};

// A section whose address bytes name its own label: each byte patched with
// its part of the placed address (bank 1, 8002H).
TEST_F(L720x, PatchesAnObjectsReferencesToItsOwnLabel) {
  MakeObject(dir / "own.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("CODE");
    Bytes(w, {0xEA, 0xEA});
    w.WriteLabel("HERE");
    Bytes(w, {0x4C});
    for (uint32_t part = 0; part < 3; ++part) ASSERT_EQ(w.WriteAddrByte("HERE", "HERE", part, 3 + part), 1);
  });
  ASSERT_EQ(Link({"own.oc", Loc("p.loc", "LOCATE : CODE AT 18000H\n")}), 1) << Errors();
  const std::string image = ScratchFolder::Read(dir / "int.bin");
  ASSERT_EQ(image.size(), 0x8000u + 6);
  EXPECT_EQ(image.substr(0x8000), std::string("\xEA\xEA\x4C\x02\x80\x01", 6));
  EXPECT_EQ(image.find_first_not_of('\xFF'), 0x8000u);
  const MapFigures map = ReadMap(ScratchFolder::Read(dir / "int.map"));
  EXPECT_TRUE(map.total);
  EXPECT_EQ(map.usedRom, 6u);
  EXPECT_EQ(lib.sectionInfo((dir / "own.oc").c_str(), "CODE"), 6);
  EXPECT_EQ(lib.sectionInfo((dir / "own.oc").c_str(), nullptr), 6);
}

// Bytes after the section header table are allowed.
TEST_F(L720x, LinksAndSizesAnObjectWithBytesAfterItsTable) {
  MakeObject(dir / "tail.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("CODE");
    Bytes(w, {1, 2, 3});
  });
  std::string bytes = ScratchFolder::Read(dir / "tail.oc");
  dir.Write("tail.oc", bytes + std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(lib.sectionInfo((dir / "tail.oc").c_str(), "code"), 3);
  ASSERT_EQ(Link({"tail.oc"}), 1) << Errors();
  // No LOCATE: CODE goes to the program start, 100H into bank 0.
  const std::string image = ScratchFolder::Read(dir / "int.bin");
  EXPECT_EQ(image.substr(0x100), "\x01\x02\x03");
}

// A build looks at its objects before it links them, and the link reads an
// object named by its path in the size that look saw. An object written
// again since by other means (the look does not know) is linked as it is
// now, whatever its size; one removed since fails the link.
TEST_F(L720x, AnObjectWrittenAgainSinceTheBuildLookedAtItIsLinkedAsItIsNow) {
  auto objectOf = [&](size_t count, uint8_t fill) {
    const std::string made = dir / "made.oc";
    MakeObject(made, [&](C_ConvertToObjFile& w) {
      w.WriteSection("CODE");
      const std::vector<uint8_t> bytes(count, fill);
      ASSERT_EQ(w.WriteData(bytes.data(), static_cast<uint32_t>(count), static_cast<uint32_t>(count)), 1);
    });
    return ScratchFolder::Read(made);
  };
  const struct {
    const char* what;
    size_t before, after;  // section bytes; 0 after: removed
  } cases[] = {{"longer", 3, 700}, {"shorter", 700, 3}, {"same size", 5, 5}, {"removed", 5, 0}};
  const std::string object = dir / "code.oc";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window.lines.clear();
    dir.Write("code.oc", objectOf(c.before, 0x11));
    platform::FileInfoScope build;
    platform::FileInfo seen;
    ASSERT_TRUE(platform::GetFileInfo(object, &seen));
    if (c.after == 0) {
      ASSERT_TRUE(std::remove(object.c_str()) == 0);
      EXPECT_EQ(Link({object}), 0);
      EXPECT_NE(Errors().find("code.oc"), std::string::npos) << Errors();
      continue;
    }
    const std::string now = objectOf(c.after, 0x22);
    ASSERT_EQ(c.before == c.after, now.size() == seen.size);
    dir.Write("code.oc", now);
    ASSERT_EQ(Link({object}), 1) << Errors();
    EXPECT_EQ(ScratchFolder::Read(dir / "int.bin").substr(0x100), std::string(c.after, '\x22'));
  }
}

// An external reference to an equate named like a hexadecimal number.
TEST_F(L720x, AnEquateNamedLikeANumberStaysASymbol) {
  MakeObject(dir / "use.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("CODE");
    ASSERT_EQ(w.WriteExtern("beach"), 1);
    Bytes(w, {0xAD});
    ASSERT_EQ(w.WriteAddrByte("", "beach", 0, 1), 1);
    ASSERT_EQ(w.WriteAddrByte("", "beach", 1, 2), 1);
  });
  MakeObject(dir / "equ.oc", [](C_ConvertToObjFile& w) { ASSERT_EQ(w.WriteLine("BEACH EQU 4660"), 1); });
  ASSERT_EQ(Link({"use.oc", "equ.oc"}), 1) << Errors();
  EXPECT_EQ(ScratchFolder::Read(dir / "int.bin").substr(0x100), "\xAD\x34\x12");
  EXPECT_NE(ScratchFolder::Read(dir / "int.map").find("BEACH"), std::string::npos);
}

// No external section: output 2 is written, empty, and the map's end
// address is the external start.
TEST_F(L720x, WritesAnEmptyExternalImage) {
  dir.Write("ext.bin", "old");
  MakeObject(dir / "a.oc", [](C_ConvertToObjFile& w) { Bytes(w, {0x60}); });
  ASSERT_EQ(Link({"a.oc"}), 1) << Errors();
  EXPECT_TRUE(platform::FileExists(dir / "ext.bin"));
  EXPECT_EQ(ScratchFolder::Read(dir / "ext.bin"), "");
  const std::string map = ScratchFolder::Read(dir / "int.map");
  EXPECT_NE(map.find("External End Address = 808000H\n"), std::string::npos) << map;
  EXPECT_EQ(ReadMap(map).extUsedRom, 0u);
}

// The build's formula over the map gives the external image's size, less
// the unused gaps that the map lists.
TEST_F(L720x, TheMapGivesTheExternalImagesSize) {
  MakeExternalObject(dir / "ext.oc");
  struct Case {
    const char* locate;
    uint32_t imageSize, unused;
  };
  const Case cases[] = {
      // Exactly one bank: the end address is the next bank's first address.
      {"LOCATE : EXT_A AT 808000H\nLOCATE : EXT_B AFTER EXT_A\n", 0x8000 + 5, 0},
      {"LOCATE : EXT_A AT 808000H\nLOCATE : EXT_B AT 818010H\n", 0x8010 + 5, 0x10},
      {"LOCATE : EXT_B AT 808004H\nLOCATE : EXT_A AT 828000H\n", 0x18000, 4 + 0x10000 - 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locate);
    window.lines.clear();
    ASSERT_EQ(Link({"ext.oc", Loc("e.loc", c.locate)}), 1) << Errors();
    const std::string image = ScratchFolder::Read(dir / "ext.bin");
    EXPECT_EQ(image.size(), c.imageSize);
    const MapFigures map = ReadMap(ScratchFolder::Read(dir / "int.map"));
    EXPECT_TRUE(map.end && map.total);
    EXPECT_EQ(map.unused, c.unused);
    EXPECT_EQ(map.extUsedRom + map.unused, image.size());
    EXPECT_EQ(map.extUsedRom, 0x8000u + 5);
    EXPECT_EQ(map.usedRom, 0u);
  }
}

// RunLib's trailer, read by the library version trailer's layout, gives the
// block's version back; RunLink links every member of the library.
TEST_F(L720x, LibraryCarriesItsVersionAndLinksWhole) {
  MakeObject(dir / "m1.oc", [](C_ConvertToObjFile& w) {
    w.WriteLabel("ONE");
    Bytes(w, {0xA1});
  });
  MakeObject(dir / "m2.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("DATA");
    w.WriteLabel("TWO");
    Bytes(w, {0xB2});
  });
  Block b(&window, {"m1.oc", "m2.oc"}, {dir / "Synth.lic"}, dir.Path());
  b.block.libraryVersion = 0x02010034;
  ASSERT_EQ(lib.runLib(&b.block), 1) << Errors();
  const std::string file = ScratchFolder::Read(dir / "Synth.lic");
  ASSERT_GE(file.size(), 8u);
  const auto* t = reinterpret_cast<const uint8_t*>(file.data() + file.size() - 8);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(t), 4), std::string("WLI\0", 4));
  const uint32_t major = t[4], minor = t[5], build = t[6] | (t[7] << 8);
  EXPECT_EQ((major << 24) | (minor << 16) | build, 0x02010034u);

  ASSERT_EQ(Link({"Synth.lic"}), 1) << Errors();
  const std::string image = ScratchFolder::Read(dir / "int.bin");
  EXPECT_EQ(image.substr(0x100), "\xA1\xB2");
}

// Sections of one name join in input order; LOCATE FROM..To takes the first
// free place of the range; RAM sections take no image room.
TEST_F(L720x, JoinsSectionsAndHonoursRangesAndRam) {
  for (const char* name : {"j1.oc", "j2.oc"}) {
    MakeObject(dir / name, [&](C_ConvertToObjFile& w) {
      w.WriteSection("TABLE");
      Bytes(w, {static_cast<uint8_t>(name[1])});
      w.WriteSection("PAGE0");
      Bytes(w, {0, 0});
    });
  }
  MakeObject(dir / "code.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("CODE");
    Bytes(w, {0xEA, 0xEA, 0xEA, 0xEA});
  });
  ASSERT_EQ(Link({"j1.oc", "code.oc", "j2.oc", Loc("r.loc", "LOCATE : CODE AT 8100H\nLOCATE : TABLE FROM 8100H To 81FFH\n"
                                                           "LOCATE : NOT_IN_ANY_INPUT AT 9000H\n")}),
            1)
      << Errors();
  const std::string image = ScratchFolder::Read(dir / "int.bin");
  EXPECT_EQ(image.substr(0x100), std::string("\xEA\xEA\xEA\xEA") + "12");
  const std::string map = ScratchFolder::Read(dir / "int.map");
  const size_t page0 = map.find("  PAGE0 ");
  ASSERT_NE(page0, std::string::npos) << map;
  const std::string line = map.substr(page0, map.find('\n', page0) - page0);
  EXPECT_NE(line.find(" 00080H "), std::string::npos) << line;
  EXPECT_NE(line.find("RAM"), std::string::npos) << line;
  EXPECT_EQ(ReadMap(map).usedRom, 6u);
}

// A section LOCATEd AFTER another keeps its place right behind it even when
// the other goes by the default rule, and the default sections make room
// for the pair; a section AT a RAM address lies in RAM; a chain that ends
// on its bank's last address goes on at the next bank's first address.
TEST_F(L720x, PlacesFollowersRightBehindAndRamByAddress) {
  MakeObject(dir / "p.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("CODE");
    Bytes(w, {0xC1, 0xC2});
    w.WriteSection("DATA");
    Bytes(w, {0xD1});
    w.WriteSection("JP_TABLE");
    Bytes(w, {0x71, 0x72, 0x73});
    w.WriteSection("FPN_USED_RAM");
    Bytes(w, {0, 0, 0, 0});
    w.WriteLabel("FPN_VAR");
    w.WriteSection("DATA");
    ASSERT_EQ(w.WriteAddrByte("", "FPN_VAR", 0, 1), 1);
    ASSERT_EQ(w.WriteAddrByte("", "FPN_VAR", 1, 2), 1);
  });
  ASSERT_EQ(Link({"p.oc", Loc("f.loc", "LOCATE  :  JP_TABLE   AFTER CODE\nLOCATE  :  FPN_USED_RAM   AT   7a0H\n")}), 1)
      << Errors();
  // CODE at the program start, the table behind it, then DATA with the
  // RAM section's end label patched in.
  EXPECT_EQ(ScratchFolder::Read(dir / "int.bin").substr(0x100), "\xC1\xC2\x71\x72\x73\xD1\xA4\x07");
  const MapFigures map = ReadMap(ScratchFolder::Read(dir / "int.map"));
  EXPECT_EQ(map.usedRom, 8u);

  MakeObject(dir / "b.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("FULL");
    std::vector<uint8_t> bank(0x8000, 0x22);
    ASSERT_EQ(w.WriteData(bank.data(), 0x8000, 0x8000), 1);
    w.WriteSection("NEXT");
    w.WriteLabel("NEXT_START");
    Bytes(w, {0x33});
    w.WriteAddrByte("", "NEXT_START", 2, 1);
  });
  window.lines.clear();
  ASSERT_EQ(Link({"b.oc", Loc("b.loc", "LOCATE : FULL AT 28000H\nLOCATE : NEXT AFTER FULL\n")}), 1) << Errors();
  const std::string image = ScratchFolder::Read(dir / "int.bin");
  ASSERT_EQ(image.size(), 0x18000u + 2);
  EXPECT_EQ(image.substr(0x18000), "\x33\x03");  // the bank byte of 38000H
}

// Symbols appear in the map only when the block asks for them.
TEST_F(L720x, ListsSymbolsOnlyWhenAsked) {
  MakeObject(dir / "s.oc", [](C_ConvertToObjFile& w) {
    w.WriteLabel("SHOWN_LABEL");
    Bytes(w, {0x60});
  });
  for (uint32_t flag : {0u, 1u}) {
    Block b(&window, {"s.oc"}, {dir / "int.bin"}, dir.Path());
    b.block.mapOrListFlag = flag;
    ASSERT_EQ(lib.runLink(&b.block), 1) << Errors();
    const std::string map = ScratchFolder::Read(dir / "int.map");
    EXPECT_EQ(map.find("SHOWN_LABEL                      08100H") != std::string::npos, flag == 1) << map;
    EXPECT_TRUE(ReadMap(map).total);
  }
}

// The resource locator's placement, recorded as named ranges in the project
// data that the options record carries, puts each resource section at its
// range's start: across a bank edge, in external ROM, whatever the letter
// case of the range's name, and ahead of a LOCATE line naming the same
// section. An empty range places nothing: its section goes by the default
// rule.
TEST_F(L720x, PlacesResourceSectionsWhereTheLocatorPutThem) {
  struct Row {
    const char* range;    // the range's name in the project data
    const char* section;  // the section of the resource object
    uint32_t size, startBank, start, endBank, end;
    bool external;
    size_t imageOffset;   // where its bytes land in their image
  };
  const Row rows[] = {
      {"_VOICE.WAV_RES_@1@_", "_VOICE.WAV_RES_@1@_", 4, 0x0E, 0xFFFC, 0x0E, 0xFFFF, false, 0x0E * 0x8000 + 0x7FFC},
      {"_voice.wav_RES_@2@_", "_VOICE.WAV_RES_@2@_", 2, 0x0F, 0x8000, 0x0F, 0x8001, false, 0x0F * 0x8000},
      {"_EXTRA.WAV_RES_@1@_", "_EXTRA.WAV_RES_@1@_", 3, 0x80, 0x8010, 0x80, 0x8012, true, 0x10},
      {"EMPTY_RANGE", "EMPTY_RANGE", 1, 0x10, 0x9000, 0x10, 0x8FFF, false, 0x100},
  };
  C_ModuleStatInfoMgr hub;
  std::vector<std::string> inputs;
  uint8_t fill = 'A';
  for (const Row& r : rows) {
    I_PrjStatResInfo* res = hub.AddResInfo((std::string(r.range) + ".wav").c_str(), "main.asm", 1);
    ASSERT_NE(res, nullptr);
    void* main = nullptr;
    ASSERT_TRUE(res->QueryInterface(kPrjStatMainPartId, &main) && main);
    static_cast<I_PrjStatResUIDInfo*>(main)->CreateAddrRange(r.range, r.startBank, r.start, r.endBank, r.end);
    const std::string object = std::string("res") + static_cast<char>(fill) + ".oc";
    MakeObject(dir / object, [&](C_ConvertToObjFile& w) {
      w.WriteSection(r.section);
      const std::vector<uint8_t> bytes(r.size, fill);
      ASSERT_EQ(w.WriteData(bytes.data(), r.size, r.size), 1);
    });
    inputs.push_back(object);
    ++fill;
  }
  inputs.push_back(Loc("extra.loc", "LOCATE : _EXTRA.WAV_RES_@1@_ AT 9000H\n"));
  LinkOptionsRecord options{};
  options.projectData = &hub;
  Block b(&window, inputs, {dir / "int.bin", dir / "ext.bin"}, dir.Path());
  b.block.options = &options;
  ASSERT_EQ(lib.runLink(&b.block), 1) << Errors();
  const std::string internal = ScratchFolder::Read(dir / "int.bin");
  const std::string external = ScratchFolder::Read(dir / "ext.bin");
  const std::string map = ScratchFolder::Read(dir / "int.map");
  fill = 'A';
  for (const Row& r : rows) {
    const std::string& image = r.external ? external : internal;
    ASSERT_GE(image.size(), r.imageOffset + r.size) << r.section;
    EXPECT_EQ(image.substr(r.imageOffset, r.size), std::string(r.size, static_cast<char>(fill))) << r.section;
    ++fill;
  }
  EXPECT_NE(map.find("_VOICE.WAV_RES_@1@_              EFFFCH"), std::string::npos) << map;
  EXPECT_NE(map.find("_EXTRA.WAV_RES_@1@_              808010H"), std::string::npos) << map;
  // The LOCATE line of the same section gives way, with a warning.
  bool warned = false;
  for (const auto& l : window.lines) {
    if (l.kind == OUTPUT_WARNING && l.text.find("_EXTRA.WAV_RES_@1@_") != std::string::npos) warned = true;
  }
  EXPECT_TRUE(warned);
}

}  // namespace

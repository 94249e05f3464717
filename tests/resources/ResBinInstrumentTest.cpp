// Instrument files written by the resource-binary converters through the
// real instrument-information agent and the CIns630x stand-in: a paged
// 640-family instrument placed by the real locator and written with its
// loop address table, a 630-family instrument split into code and audio
// data, and the files that cannot be written.
#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "project/PrjStatResInfo.h"
#include "resources/LocatorTestSupport.h"
#include "resources/ObjectTestSupport.h"
#include "resources/converter/ResBinFileConverterR630.h"
#include "resources/converter/ResBinFileConverterR640.h"
#include "resources/locator/ResourceLocatorR640.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using objtest::SectionBody;
using objtest::SymbolIndex;

const std::string kPaged = va::test::FixturesDir("ins/PagedLoops.ins");
const std::string kOrgan = va::test::FixturesDir("ins/Organ630.ins");

// A binary of `size` bytes that differ from their neighbours.
std::string Pattern(size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 13 + 7);
  return bytes;
}

std::string SymbolSection(const C_ObjReader& r, const std::string& name) {
  const int i = SymbolIndex(r, name);
  return i < 0 ? "<none>" : r.Sections()[r.Symbols()[static_cast<size_t>(i)].sectionIndex].name;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// A written part of the fixture: its label (the stand-in's section name),
// its bytes, and for a loop part the loop it holds.
struct WrittenPart {
  const char* label;
  uint32_t size;
  bool loop;
};

}  // namespace

// PagedLoops.ins: placed by the 640 locator, then written from its binary.
// The binary holds the written parts one after the other; each placed
// piece becomes a section holding its share of those bytes, and the loop
// address table holds the 64-byte block of each loop's first piece.
TEST(ResBinInstrument, PagedInstrumentThroughTheLocatorAndTheAgent) {
  ScopedModule module(OutputFolderModule());
  LocatorProject project;
  I_PrjStatResInfo* res = project.hub.AddResInfo(kPaged.c_str(), nullptr, 0);
  res->SetIndex(10);
  void* out = nullptr;
  ASSERT_TRUE(res->QueryInterface(kPrjStatMainPartId, &out));
  auto* part = static_cast<I_PrjStatResUIDInfo*>(out);
  part->SetValue3(1);
  part->SetValue4(1);
  part->SetFlagsWord(2);
  C_ResourceLocatorR640 locator(0);
  ASSERT_TRUE(locator.Locate(&project.hub, 3, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF, 0, 0))
      << locator.GetErrorText();

  // From the fixture: item 0's head (396 - 200 - 136), its two loops, the
  // special plain item 2 and the loopless sample item 3; item 1 is absent.
  const std::vector<WrittenPart> parts = {{"SECTION0", 60, false},  {"SECTION1", 200, true},
                                          {"SECTION2", 136, true},  {"SECTION4", 40, false},
                                          {"SECTION5", 24, false}};
  uint32_t total = 0;
  for (const WrittenPart& p : parts) total += p.size;
  const std::string bytes = Pattern(total);
  ScratchFolder dir;
  const std::string binary = dir.Write("PagedLoops.ins.rbf", bytes);

  C_ResBinFileConverterR640 converter(nullptr);
  ASSERT_EQ(converter.ToObj(res, binary.c_str(), (dir / "p.oc").c_str(), "65C02"), 1);
  const C_ObjReader r = objtest::Read(dir / "p.oc");

  // Walk the pieces in list order with the parts' sizes.
  const std::vector<Piece> pieces = LocatorProject::Pieces(part);
  size_t piece = 0, offset = 0;
  std::string table;
  for (const WrittenPart& p : parts) {
    SCOPED_TRACE(p.label);
    ASSERT_LT(piece, pieces.size());
    EXPECT_EQ(SymbolSection(r, p.label), Upper(pieces[piece].label));
    if (p.loop) {
      const uint32_t packed = (pieces[piece].startBank << 15) | (pieces[piece].startAddress & 0x7FFF);
      table += static_cast<char>((packed >> 6) & 0xFF);
    }
    for (int64_t left = p.size; left > 0; ++piece) {
      ASSERT_LT(piece, pieces.size());
      const Piece& q = pieces[piece];
      const uint32_t size = q.endAddress - q.startAddress + 1;
      EXPECT_EQ(SectionBody(r, Upper(q.label)), bytes.substr(offset, size)) << q;
      offset += size;
      left -= size;
    }
  }
  EXPECT_EQ(offset, bytes.size());
  // One piece is left: the loop address table, one byte a loop.
  ASSERT_EQ(pieces.size(), piece + 1);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(SectionBody(r, Upper(pieces[piece].label)), table);
  EXPECT_EQ(SymbolSection(r, "_PagedLoops_LOOP_ADDR_TABLE"), Upper(pieces[piece].label));
  EXPECT_GE(SymbolIndex(r, "PAGED_VOICES"), 0);
}

// Organ630.ins: the player as "CODE", the two samples as "AUDIO_DATA",
// the third section nowhere.
TEST(ResBinInstrument, InstrumentOf630FamilyThroughTheAgent) {
  ScopedModule module(OutputFolderModule());
  const std::string bytes = Pattern(12 + 20 + 9);
  ScratchFolder dir;
  const std::string binary = dir.Write("Organ630.ins.rbf", bytes + "rest");
  C_ResBinFileConverterR630 converter(nullptr);
  C_PrjStatResInfo entry(kOrgan.c_str(), nullptr);
  ASSERT_EQ(converter.ToObjWhole(&entry, binary.c_str(), (dir / "o.oc").c_str()), 1);
  const C_ObjReader r = objtest::Read(dir / "o.oc");
  EXPECT_EQ(SectionBody(r, "CODE"), bytes.substr(0, 12));
  EXPECT_EQ(SectionBody(r, "AUDIO_DATA"), bytes.substr(12));
  EXPECT_EQ(SymbolSection(r, "SECTION0"), "CODE");
  EXPECT_EQ(SymbolSection(r, "SECTION1"), "AUDIO_DATA");
  EXPECT_EQ(SymbolIndex(r, "SECTION2"), -1);
  EXPECT_GE(SymbolIndex(r, "ORGAN_VOICES"), 0);

  // The start label follows the file kind: 2 in both files.
  EXPECT_EQ(converter.GetStartLabel(kOrgan.c_str()), "_Organ630_WTB");
  EXPECT_EQ(converter.GetStartLabel(va::test::SourceDir("examples/demo/Sounds/Flute.ins")), "_Flute_WTB");
}

// A missing or malformed instrument file, and a file of the other family,
// write nothing.
TEST(ResBinInstrument, FilesThatCannotBeWritten) {
  ScopedModule module(OutputFolderModule());
  ScratchFolder dir;
  const std::string bad = dir.Write("Bad.ins", "CINS630X 1\nkind = 1\nsubtype = 2\nloop = 0 0\n");
  const std::string binary = dir.Write("x.rbf", Pattern(600));
  struct Case {
    std::string path;
    bool family630;
  };
  const Case cases[] = {
      {dir / "Missing.ins", false}, {bad, false}, {kOrgan, false},
      {dir / "Missing.ins", true},  {bad, true},  {kPaged, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.family630 ? " (630)" : " (640)"));
    C_PrjStatResInfo entry(c.path.c_str(), nullptr);
    entry.SetIndex(10);
    void* out = nullptr;
    entry.QueryInterface(kPrjStatMainPartId, &out);
    static_cast<I_PrjStatResUIDInfo*>(out)->CreateAddrRange("r", 3, 0x8000, 3, 0x8257);
    const std::string object = dir / "x.oc";
    int result = 0;
    if (c.family630) {
      C_ResBinFileConverterR630 converter(nullptr);
      result = converter.ToObj(&entry, binary.c_str(), object.c_str(), "R630");
    } else {
      C_ResBinFileConverterR640 converter(nullptr);
      result = converter.ToObj(&entry, binary.c_str(), object.c_str(), "65C02");
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(platform::FileExists(object));
  }
}

// Flute.ins of the demo project: a voice melody of format 0, one sample
// section of 1200 bytes (the fixture's item size) over two ranges, with no
// loop address table. Its first range starts on a block's last byte, so
// the block rule puts that byte apart and the label after it.
TEST(ResBinInstrument, UnpagedVoiceMelodyOf640Family) {
  ScopedModule module(OutputFolderModule());
  const std::string flute = va::test::SourceDir("examples/demo/Sounds/Flute.ins");
  const std::string bytes = Pattern(1200);
  ScratchFolder dir;
  const std::string binary = dir.Write("Flute.ins.rbf", bytes);
  C_PrjStatResInfo entry(flute.c_str(), nullptr);
  entry.SetIndex(10);
  void* out = nullptr;
  ASSERT_TRUE(entry.QueryInterface(kPrjStatMainPartId, &out));
  auto* part = static_cast<I_PrjStatResUIDInfo*>(out);
  part->CreateAddrRange("low", 3, 0x803F, 3, 0x81FF);   // 449 bytes
  part->CreateAddrRange("high", 3, 0x9000, 3, 0x93FF);  // 1024 bytes
  C_ResBinFileConverterR640 converter(nullptr);
  ASSERT_EQ(converter.ToObj(&entry, binary.c_str(), (dir / "f.oc").c_str(), "65C02"), 1);
  const C_ObjReader r = objtest::Read(dir / "f.oc");
  EXPECT_EQ(SectionBody(r, "LOW"), bytes.substr(0, 449));
  EXPECT_EQ(SectionBody(r, "HIGH"), bytes.substr(449) + std::string(1024 - 751, '\xFF'));
  const int label = SymbolIndex(r, "SECTION0");
  ASSERT_GE(label, 0);
  EXPECT_EQ(r.Symbols()[static_cast<size_t>(label)].value, 1u);
  EXPECT_EQ(SymbolSection(r, "SECTION0"), "LOW");
  EXPECT_EQ(SymbolIndex(r, "_Flute_LOOP_ADDR_TABLE"), -1);
}

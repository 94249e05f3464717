// The program-information record cell by cell, the rounding of its
// percentages, and the ROM figures read from map files: the Part's
// snippets, bad input, and maps that the linker stand-in writes.
#include "engine/MapFileFigures.h"
#include "engine/ProgramInfo.h"
#include "common/ScratchFolder.h"
#include "outside/LinkerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One line per meaningful cell: index, kind, column,row, size, percentage,
// colours (text/fill/background, hexadecimal), group, "text".
std::string Decode(const tagProgramInfo& record) {
  // The text lists a header line, then one line a cell, so a mismatch against the golden string
  // names the cell by its index. The string has to be updated whenever a cell's place, colour or
  // text changes.
  std::string out;
  // snprintf cuts a line at 255 characters and still ends it with a NUL, so a long cell text
  // shortens the decode and cannot overrun the buffer.
  char line[256];
  std::snprintf(line, sizeof line, "cells %d rows %d\n", record.cellCount, record.rowCount);
  out += line;
  // The second bound keeps a wrong cellCount from reading past the cells array; the header line
  // still prints the count as it was found.
  for (int n = 0; n < record.cellCount && n < kProgramInfoCellCount; ++n) {
    const tagProgramInfoCell& c = record.cells[n];
    std::snprintf(line, sizeof line, "%d k%d %d,%d %dx%d p%d t%X f%X b%X g%d \"%s\"\n", n, c.kind,
                  c.column, c.row, c.width, c.height, c.percentage, c.textColour, c.fillColour,
                  c.backColour, c.group, c.text);
    out += line;
  }
  return out;
}

// Tests the raw bytes, so it also works on reserved areas and on whole cells. The cast to unsigned
// char allows any object to be inspected, and a size of 0 counts as all zero.
bool AllZero(const void* bytes, size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    if (p[i]) return false;
  }
  return true;
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
  // The first case is the plain record's headline: 12345 * 1000 / 32768 is about 376.7 tenths of a
  // percent, which rounds to 377 and prints as 37.7%. The negative halves tell this rounding from
  // floor(x + 0.5), which would turn -2.5 into -2.
  const struct {
    double x, rounded;
  } cases[] = {{376.7, 377}, {376.5, 377}, {376.4, 376}, {0.0, 0}, {-0.5, -1}, {-2.5, -3}, {-2.4, -2}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAway(c.x), c.rounded) << c.x;
}

// Every cell of a plain record: 12,345 of 32,768 bytes, resources 2,000 of
// them, 48 bytes of RAM left.
TEST(ProgramInfoRecord, GoldenDecodeOfAPlainRecord) {
  // Traced in tenths of a percent: used 376.7 becomes 377, the program 315.7 becomes 316, and the
  // resources take the remaining 61, printed as 6.1%. Available is 32768 - 12345 = 20423. Fields
  // not set here keep their defaults, which give no stale mark and no external row.
  ProgramInfoFigures f;
  f.freeRam = 48;
  f.total = 32768;
  f.usedRom = 12345;
  f.programUsed = 10345;
  f.resourcesUsed = 2000;
  tagProgramInfo record;
  ASSERT_TRUE(FillProgramInfo(f, &record));
  // The percentage field holds the whole part only, 37 for 37.7%. Colours carry blue in the high
  // byte and red in the low one, so FF0000 is blue. Cells 12, 15 and 18 are empty but keep their
  // places, so the indices after them stay fixed.
  EXPECT_EQ(Decode(record),
            "cells 27 rows 7\n"
            "0 k4 0,0 -1x-1 p37 tFF0000 fD2AAFF bB4FF64 g0 \"37.7%\"\n"
            "1 k2 0,0 0x0 p0 t0 f0 b0 g2 \"Available RAMs:\"\n"
            "2 k2 16,0 0x0 p0 tFF0000 f0 b0 g2 \"R0 ~ R47\"\n"
            "3 k2 0,1 0x0 p0 t0 f0 b0 g1 \"Program ROM:\"\n"
            "4 k3 16,1 300x17 p37 tFF0000 fD2AAFF bB4FF64 g1 \"37.7%\"\n"
            "5 k2 2,2 0x0 p0 t0 f0 b0 g1 \"Total:\"\n"
            "6 k2 16,2 0x0 p0 tFF0000 f0 b0 g1 \"32768\"\n"
            "7 k2 27,2 0x0 p0 t0 f0 b0 g1 \"Bytes\"\n"
            "8 k2 2,3 0x0 p0 t0 f0 b0 g1 \"Used:\"\n"
            "9 k2 16,3 0x0 p0 tFF0000 f0 b0 g1 \"12345\"\n"
            "10 k2 27,3 0x0 p0 t0 f0 b0 g1 \"Bytes\"\n"
            "11 k1 0,3 8x8 p0 t0 fD2AAFF b0 g1 \"\"\n"
            "12 k0 0,0 0x0 p0 t0 f0 b0 g0 \"\"\n"
            "13 k2 2,4 0x0 p0 t0 f0 b0 g1 \"Program Used:\"\n"
            "14 k2 16,4 0x0 p0 tFF0000 f0 b0 g1 \"10345(31.6%)\"\n"
            "15 k0 0,0 0x0 p0 t0 f0 b0 g0 \"\"\n"
            "16 k2 27,4 0x0 p0 t0 f0 b0 g1 \"Bytes\"\n"
            "17 k1 0,4 8x8 p0 t0 fD2AAFF b0 g1 \"\"\n"
            "18 k0 0,0 0x0 p0 t0 f0 b0 g0 \"\"\n"
            "19 k2 2,5 0x0 p0 t0 f0 b0 g1 \"Resources Used:\"\n"
            "20 k2 16,5 0x0 p0 tFF0000 f0 b0 g1 \"2000(6.1%)\"\n"
            "21 k2 27,5 0x0 p0 t0 f0 b0 g1 \"Bytes\"\n"
            "22 k1 0,5 8x8 p0 t0 fD2AAFF b0 g1 \"\"\n"
            "23 k2 2,6 0x0 p0 t0 f0 b0 g1 \"Available:\"\n"
            "24 k2 16,6 0x0 p0 tFF0000 f0 b0 g1 \"20423\"\n"
            "25 k2 27,6 0x0 p0 t0 f0 b0 g1 \"Bytes\"\n"
            "26 k1 0,6 8x8 p0 t0 fB4FF64 b0 g1 \"\"\n");
  // The header's gap, the cells' tails and the unused cells stay zero.
  EXPECT_TRUE(AllZero(record.reserved, sizeof record.reserved));
  // Runs over the whole array and not just the 27 filled cells, so the reserved bytes of unused
  // cells are checked too.
  for (int n = 0; n < kProgramInfoCellCount; ++n) {
    EXPECT_TRUE(AllZero(record.cells[n].reserved, sizeof record.cells[n].reserved)) << n;
  }
  // Cells 27 to 31 follow the last filled one; the first three of them are used only when there is
  // an external row.
  EXPECT_TRUE(AllZero(&record.cells[27], sizeof(tagProgramInfoCell) * 5));
}

// The cells that change with the figures, one case a row.
TEST(ProgramInfoRecord, EdgeCasesOfTheFigures) {
  // One expected cell: its index in the record, its text and its text colour. A case lists just
  // the cells it is about.
  struct Cell {
    int index;
    const char* text;
    int32_t colour;
  };
  // The figures are filled by position: free RAM, total, used, program, resources, external bytes,
  // stale mark, external row. A field inserted in the middle of ProgramInfoFigures would shift
  // every row here.
  const struct Case {
    const char* name;
    ProgramInfoFigures figures;
    // Expected in both the headline cell and the bar. 34144 of 32768 is 1042 tenths, so 104, and
    // the bar turns red. 32800 gives 1001 tenths and the text 100.1%, but the whole part is 100
    // and the bar stays blue, although the -32 bytes left are already red.
    int32_t percentage;
    std::vector<Cell> cells;
  } cases[] = {
      {"overflow: headline in colour 0, the bar and the rest in red",
       {48, 32768, 34144, 34144, 0, 0, 0, false},
       104,
       {{0, "Overflow! (104.2%)", 0}, {4, "Overflow! (104.2%)", 0x0000FF}, {24, "-1376", 0x0000FF}}},
      {"overflow at exactly 100%: the bar keeps its blue",
       {48, 32768, 32800, 0, 32800, 0, 0, false},
       100,
       {{0, "Overflow! (100.1%)", 0}, {4, "Overflow! (100.1%)", 0xFF0000}, {24, "-32", 0x0000FF}}},
      {"stale: both headline texts marked, the shares not",
       {48, 32768, 12345, 10345, 2000, 0, 1, false},
       37,
       {{0, "*37.7%", 0xFF0000}, {4, "*37.7%", 0xFF0000}, {14, "10345(31.6%)", 0xFF0000}}},
      {"stale overflow",
       {48, 32768, 34144, 34144, 0, 0, 1, false},
       104,
       {{0, "*Overflow! (104.2%)", 0}, {4, "*Overflow! (104.2%)", 0x0000FF}}},
      {"no RAM left: 0 in blue",
       {0, 32768, 0, 0, 0, 0, 0, false},
       0,
       {{2, "0", 0xFF0000}, {14, "0(0.0%)", 0xFF0000}, {20, "0(0.0%)", 0xFF0000}}},
      {"RAM short: red, and the two shares with it",
       {-3, 32768, 100, 60, 40, 0, 0, false},
       0,
       {{2, "-3", 0x0000FF}, {14, "60(0.2%)", 0x0000FF}, {20, "40(0.1%)", 0x0000FF}}},
      {"external row: truncation toward zero",
       {1, 32768, 0, 0, 0, -1500, 0, true},
       0,
       {{2, "R0 ~ R0", 0xFF0000}, {27, "External ROM Used:", 0}, {28, "-1", 0xFF0000}, {29, "KBytes", 0}}},
      {"external row: 2,047 bytes are 1 KByte",
       {1, 32768, 0, 0, 0, 2047, 0, true},
       0,
       {{28, "1", 0xFF0000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tagProgramInfo record;
    // ASSERT leaves the whole test, so the cases after a failing one do not run; the trace above
    // names the case that stopped it.
    ASSERT_TRUE(FillProgramInfo(c.figures, &record));
    // The external row adds three cells, 27 to 29, and an eighth row.
    EXPECT_EQ(record.cellCount, c.figures.externalRow ? 30 : 27);
    EXPECT_EQ(record.rowCount, c.figures.externalRow ? 8 : 7);
    EXPECT_EQ(record.cells[0].percentage, c.percentage);
    EXPECT_EQ(record.cells[4].percentage, c.percentage);
    for (const Cell& cell : c.cells) {
      EXPECT_STREQ(record.cells[cell.index].text, cell.text) << cell.index;
      EXPECT_EQ(record.cells[cell.index].textColour, cell.colour) << cell.index;
    }
    // The external row has its own columns: the value stands at 17 and its unit at 22, against 16
    // and 27 in the rows above it.
    if (c.figures.externalRow) {
      EXPECT_EQ(record.cells[27].group, kInfoGroupRom);
      EXPECT_EQ(record.cells[28].column, 17);
      EXPECT_EQ(record.cells[29].column, 22);
    }
  }
}

// The program and resource shares add up to the headline: the resources'
// is the difference of the two rounded figures.
TEST(ProgramInfoRecord, SharesAddUpToTheHeadline) {
  // Of 3000 bytes, 1000 are 333 tenths and the program's 333 are 111, which leaves 222 for the
  // resources: 11.1% + 22.2% = 33.3%.
  ProgramInfoFigures f{10, 3000, 1000, 333, 667, 0, 0, false};
  tagProgramInfo record;
  ASSERT_TRUE(FillProgramInfo(f, &record));
  EXPECT_STREQ(record.cells[0].text, "33.3%");
  EXPECT_STREQ(record.cells[14].text, "333(11.1%)");
  EXPECT_STREQ(record.cells[20].text, "667(22.2%)");
}

// No program ROM size: no share can be computed, nothing is filled.
TEST(ProgramInfoRecord, NoRecordWithoutAProgramRomSize) {
  // Zero would be a division by zero, and a negative size has no meaning as a divisor either; both
  // must be refused.
  for (int32_t total : {0, -256}) {
    ProgramInfoFigures f{48, total, 12345, 12345, 0, 0, 0, true};
    tagProgramInfo record;
    // The pattern shows that the zeros found below were written by FillProgramInfo, which clears
    // the record even when it returns false.
    std::memset(&record, 0xAB, sizeof record);
    EXPECT_FALSE(FillProgramInfo(f, &record)) << total;
    EXPECT_TRUE(AllZero(&record, sizeof record)) << total;
  }
}

// ---- Map files -------------------------------------------------------------

TEST(MapFileFigures, SnippetsAndBadInput) {
  const struct Case {
    const char* name;
    // A std::string and not a char pointer, because one case has a NUL inside the line. Its length
    // of 36 is given by hand: 25 characters of phrase, the NUL, and 10 from the bracket on.
    std::string text;
    // Set as soon as the phrase is found, even if no digits follow it: a line ending in "(" gives
    // true with the figure 0.
    bool hasUsed;
    int32_t used;
    bool hasExt;
    // The expected value is (bank - 0x80) * 0x8000 + (offset - 0x8000) less the gaps read so far.
    // 828000H is bank 0x82, offset 0x8000, so 65536 - 16384 - 256 = 48896. The arithmetic is
    // unsigned and wraps: a gap sum held at FFFFFFFFH taken from 0 gives 1.
    int32_t ext;
  } cases[] = {
      {"the total", "Total size of used memory in internal ROM ( 12345 bytes)\n", true, 12345, false, 0},
      {"gaps before the end address count",
       "External ROM unused space from 808000H to 80BFFFH ( 16384 bytes)\n"
       "External ROM unused space from 818000H to 8180FFH ( 256 bytes)\n"
       "External End Address = 828000H\n",
       false, 0, true, 2 * 0x8000 - 16384 - 256},
      {"an end address before the gaps ignores them",
       "External End Address = 828000H\n"
       "External ROM unused space from 808000H to 80BFFFH ( 16384 bytes)\n",
       false, 0, true, 2 * 0x8000},
      {"nothing after the total is read",
       "Total size of used memory in internal ROM ( 7 bytes)\nExternal End Address = 818000H\n",
       true, 7, false, 0},
      {"a CRLF map", "External End Address = 818000H\r\nTotal size of used memory ( 99 bytes)\r\n", true, 99,
       true, 0x8000},
      {"no phrase changes nothing", "Link map of x\nSections\n", false, 0, false, 0},
      {"an empty map", "", false, 0, false, 0},
      {"\"(\" as the last character", "Total size of used memory in internal ROM (", true, 0, false, 0},
      {"\"(\" before index 20 is not the number's",
       "(x) Total size of used memory in internal ROM ( 5 bytes)", true, 5, false, 0},
      {"no \")\": digits up to the first other character",
       "Total size of used memory in internal ROM ( 4096 bytes", true, 4096, false, 0},
      {"digits past 32 bits saturate",
       "Total size of used memory in internal ROM ( 99999999999999999999 bytes)", true, 2147483647, false, 0},
      {"a gap past 32 bits saturates the sum",
       "External ROM unused space from 808000H to 80BFFFH ( 99999999999999999999 bytes)\n"
       "External ROM unused space from 808000H to 80BFFFH ( 5 bytes)\n"
       "External End Address = 808000H\n",
       false, 0, true, 1},
      {"\"=\" as the last character", "External End Address =", false, 0, true,
       static_cast<int32_t>((0u - 0x80u) * 0x8000u + (0u - 0x8000u))},
      {"an address past 32 bits saturates", "External End Address = FFFFFFFFFFFFH", false, 0, true,
       static_cast<int32_t>((0xFFFFu - 0x80u) * 0x8000u + (0xFFFFu - 0x8000u))},
      {"a NUL inside a line", std::string("Total size of used memory\0( 3 bytes)", 36), true, 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MapFileFigures f = ParseMapFileFigures(c.text);
    // The flags tell a figure of 0 that was read from one that was absent; the numbers are
    // compared in both cases, so an absent figure must stay 0.
    EXPECT_EQ(f.hasUsedRom, c.hasUsed);
    EXPECT_EQ(f.usedRom, c.used);
    EXPECT_EQ(f.hasExtUsedRom, c.hasExt);
    EXPECT_EQ(f.extUsedRom, c.ext);
  }
}

TEST(MapFileFigures, AMissingFileIsNoFigures) {
  MapFileFigures f;
  // A value other than the default, so that a failed read that cleared or changed the figures
  // would show.
  f.usedRom = 5;
  EXPECT_FALSE(ReadMapFileFigures("/nonexistent/folder/x.map", &f));
  EXPECT_EQ(f.usedRom, 5);
  EXPECT_FALSE(ReadMapFileFigures(nullptr, &f));
}

// Maps as the linker stand-in writes them: the figures are the images'.
TEST(MapFileFigures, MapsOfTheLinkerStandIn) {
  using namespace linktest;
  Library lib;
  ASSERT_NE(lib.module, nullptr) << platform::GetLoadError();
  ScratchFolder dir;
  RecordingWindow window;
  // Seven bytes of code are the whole internal content, hence the used figure of 7 expected in
  // every case below.
  MakeObject(dir / "int.oc", [](C_ConvertToObjFile& w) {
    w.WriteSection("CODE");
    Bytes(w, {1, 2, 3, 4, 5, 6, 7});
  });
  MakeExternalObject(dir / "ext.oc");
  const struct Case {
    const char* name;
    std::vector<std::string> inputs;
    // Text of a location file; an empty string means that none is written or passed to the linker.
    const char* locate;
    // The image size includes the gap between the sections and the used figure does not: 0x8105 -
    // 0x100 = 0x8005.
    uint32_t extImage;  // bytes of the external image
    int32_t extUsed;
  } cases[] = {
      {"internal only", {"int.oc"}, "", 0, 0},
      // A bank and 5 bytes: the end is bank 0x81, offset 0x8005.
      {"external content from bank 0x80",
       {"int.oc", "ext.oc"},
       "LOCATE : EXT_A AT 808000H\nLOCATE : EXT_B AT 818000H\n",
       0x8005, 0x8005},
      // A gap of 0x100 bytes before EXT_B: listed, and taken off.
      {"external content with a gap",
       {"int.oc", "ext.oc"},
       "LOCATE : EXT_A AT 808000H\nLOCATE : EXT_B AT 818100H\n",
       0x8105, 0x8005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> inputs = c.inputs;
    // The scratch folder is shared by the cases, so p.loc and the outputs are written again over
    // those of the case before.
    if (*c.locate) {
      dir.Write("p.loc", c.locate);
      inputs.push_back("p.loc");
    }
    Block b(&window, inputs, {dir / "out.bin", dir / "out.ext"}, dir.Path());
    ASSERT_EQ(lib.runLink(&b.block), 1);
    // The external file must exist even when there is no external content; it is then empty.
    uint64_t size = 0;
    ASSERT_TRUE(platform::GetFileSize(dir / "out.ext", &size));
    EXPECT_EQ(size, c.extImage);
    MapFileFigures f;
    // The map's path is not handed to the linker: it appears beside the outputs under their base
    // name.
    ASSERT_TRUE(ReadMapFileFigures((dir / "out.map").c_str(), &f));
    EXPECT_TRUE(f.hasUsedRom);
    EXPECT_EQ(f.usedRom, 7);
    // True for the internal-only case as well, so its 0 is a figure read from the map and not a
    // missing one.
    EXPECT_TRUE(f.hasExtUsedRom);
    EXPECT_EQ(f.extUsedRom, c.extUsed);
  }
}

}  // namespace

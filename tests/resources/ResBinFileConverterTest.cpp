// The resource-binary converters: a resource's ".rbf" written range by
// range as assembler text and as an object file, the 640 family's block
// rule, sampled sounds, frame lists and instruments, and the 630 family's
// whole-binary writing.
#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "project/PrjStatResInfo.h"
#include "resources/ObjectTestSupport.h"
#include "resources/converter/ResBinFileConverterR630.h"
#include "resources/converter/ResBinFileConverterR640.h"
#include "resources/converter/ResBinInsAgent.h"
#include "resources/object/ConvertToAsmFile.h"
#include "resources/object/ConvertToObjFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

namespace {

using objtest::SectionBody;
using objtest::SymbolIndex;

// Both ends are inclusive addresses in the one bank, so {0x8000, 0x8004} covers five bytes and an
// end one below the start gives an empty range.
struct RangeSpec {
  const char* name;
  uint32_t bank, start, end;
};

// A statistics entry of a resource with its ranges.
std::unique_ptr<C_PrjStatResInfo> Entry(const std::string& key, std::vector<RangeSpec> ranges,
                                        int32_t type = 2) {
  // The key is the resource's path. The converters build the start and end labels from its file
  // name, so the name chosen here decides the symbols a test looks for.
  auto entry = std::make_unique<C_PrjStatResInfo>(key.c_str(), nullptr);
  // The type tells the converters what sort of resource the entry is. The tests pass 25 for
  // sampled sounds, 129 for frame lists and 10 for instruments; the default 2 serves the plain
  // range copies.
  entry->SetIndex(type);
  void* out = nullptr;
  entry->QueryInterface(kPrjStatMainPartId, &out);
  // Ranges are added in the order given, and that order matters: the converters hand out the
  // binary's bytes along the list, not by address.
  for (const RangeSpec& r : ranges)
    static_cast<I_PrjStatResUIDInfo*>(out)->CreateAddrRange(r.name, r.bank, r.start, r.bank, r.end);
  return entry;
}

// Gives a range of the entry by its place in the list, counted from 0. The converters write a
// label back into the ranges as their section name, and the tests read it through this pointer, so
// the entry must outlive it.
I_PrjStatAddrRange* RangeAt(I_PrjStatResInfo* entry, int32_t index) {
  void* out = nullptr;
  entry->QueryInterface(kPrjStatMainPartId, &out);
  return static_cast<I_PrjStatResUIDInfo*>(out)->GetAddrRangeList()->GetAt(index);
}

// Splits at line feeds and drops them. A line feed at the very end adds no empty line, so
// comparing these lists doesn't show whether the last line was ended.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The six lines that open the assembler text. The first one names the chip and is the only one
// that WithHeader changes.
const std::vector<std::string> kHeader = {"    CHIP 65C02",  "    LONGA OFF", "    LONGI OFF",
                                          "    LINEAR ON",   "    SYMBOLS",   "    DEBUG ASM"};

// Builds a whole expected text: a copy of the header with its chip line replaced, then the lines
// of the test. The chip is what the output should name, which need not be the name passed to the
// converter, as the 630 converter shows.
std::vector<std::string> WithHeader(std::vector<std::string> rest, const char* chip = "65C02") {
  std::vector<std::string> lines = kHeader;
  lines[0] = std::string("    CHIP ") + chip;
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

// A symbol's (section name, value), or ("<none>", 0).
std::pair<std::string, uint32_t> SymbolAt(const C_ObjReader& r, const std::string& name) {
  // A missing symbol gives a negative index, which must be caught before the cast to size_t below
  // turns it into a huge one.
  const int i = SymbolIndex(r, name);
  if (i < 0) return {"<none>", 0};
  const C_ObjReader::Symbol& s = r.Symbols()[static_cast<size_t>(i)];
  return {r.Sections()[s.sectionIndex].name, s.value};
}

}  // namespace

TEST(ResBinFileConverter, FiveByteRangeOverAThreeByteBinary) {
  ScratchFolder dir;
  const std::string binary = dir.Write("Hello.wav.rbf", "\x01\x02\x03");
  // 0x8004 - 0x8000 + 1 is 5 bytes against 3 in the binary, so the last two are filled with 0xFF.
  // The folder part of the key must not reach the labels: only Hello.wav does, upper-cased and
  // with an underscore in front.
  auto entry = Entry("C:\\Sounds\\Hello.wav", {{"Bank1", 1, 0x8000, 0x8004}});
  C_ResBinFileConverter converter(nullptr);
  ASSERT_EQ(converter.ToAsm(entry.get(), binary.c_str(), (dir / "h.app").c_str(), "65C02"), 1);
  // The first section line stands twice, once before the start label and once after it. The range
  // name Bank1 is upper-cased as a section name.
  EXPECT_EQ(Lines(ScratchFolder::Read(dir / "h.app")),
            WithHeader({"    PUBLIC  _HELLO.WAV", "    PUBLIC  _END_HELLO.WAV",
                        "    BANK1:      SECTION", "_HELLO.WAV:", "    BANK1:      SECTION",
                        "    DB      01H, 02H, 03H, FFH, FFH", "_END_HELLO.WAV:"}));
  // A single range ends with the end label as its label.
  EXPECT_STREQ(RangeAt(entry.get(), 0)->GetSectionName(), "_END_HELLO.WAV");

  ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), (dir / "h.oc").c_str(), "65C02"), 1);
  const C_ObjReader r = objtest::Read(dir / "h.oc");
  EXPECT_EQ(SectionBody(r, "BANK1"), std::string("\x01\x02\x03\xFF\xFF", 5));
  EXPECT_EQ(SymbolAt(r, "_HELLO.WAV"), std::make_pair(std::string("BANK1"), 0u));
  // The end label lies one past the last byte written and counts the filling: 3 bytes of the
  // binary and 2 of 0xFF give 5.
  EXPECT_EQ(SymbolAt(r, "_END_HELLO.WAV"), std::make_pair(std::string("BANK1"), 5u));
}

// Three ranges of 2, 3 and 4 bytes over binaries of exactly 9 bytes, fewer
// (padded with 0xFF) and more (the rest ignored); text and object agree.
TEST(ResBinFileConverter, ThreeRangesInListOrder) {
  // One binary and the bytes expected in each of the three sections. With "ABCD" the first range
  // takes AB, the second CD and one 0xFF, and the third finds nothing left and is 0xFF throughout.
  struct Case {
    std::string binary;
    std::string bodies[3];
  };
  const Case cases[] = {
      {"ABCDEFGHI", {"AB", "CDE", "FGHI"}},
      {"ABCD", {"AB", "CD\xFF", "\xFF\xFF\xFF\xFF"}},
      {"ABCDEFGHIJKLMN", {"AB", "CDE", "FGHI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.binary);
    ScratchFolder dir;
    const std::string binary = dir.Write("Tune.mid.rbf", c.binary);
    // The inclusive ends give 2, 3 and 4 bytes. The second and third range start at the same
    // address in different banks, which has no bearing on which bytes they get.
    auto entry = Entry("Tune.mid", {{"r1", 0, 0x10, 0x11}, {"r2", 1, 0x8000, 0x8002},
                                    {"r3", 2, 0x8000, 0x8003}});
    C_ResBinFileConverter converter(nullptr);
    ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), (dir / "t.oc").c_str(), "65C02"), 1);
    const C_ObjReader r = objtest::Read(dir / "t.oc");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(SectionBody(r, "R" + std::to_string(i + 1)), c.bodies[i]);
      // Writing leaves the start label in the first range and the end label in the last, while a
      // range between them keeps an empty name. With a single range both fall on the same one, and
      // the end label wins.
      EXPECT_EQ(RangeAt(entry.get(), i)->GetSectionName(),
                std::string(i == 0 ? "_TUNE.MID" : i == 1 ? "" : "_END_TUNE.MID"));
    }
    EXPECT_EQ(SymbolAt(r, "_TUNE.MID"), std::make_pair(std::string("R1"), 0u));
    EXPECT_EQ(SymbolAt(r, "_END_TUNE.MID"), std::make_pair(std::string("R3"), 4u));

    ASSERT_EQ(converter.ToAsm(entry.get(), binary.c_str(), (dir / "t.app").c_str(), "65C02"), 1);
    // The full text isn't compared here, only the order of the section lines and of the labels,
    // which are the lines that end in a colon.
    std::vector<std::string> sections, labels;
    for (const std::string& line : Lines(ScratchFolder::Read(dir / "t.app"))) {
      if (line.find("SECTION") != std::string::npos) sections.push_back(line);
      if (!line.empty() && line.back() == ':') labels.push_back(line);
    }
    // R1 stands twice because the first section line is repeated around the start label; the later
    // sections are opened once each.
    EXPECT_EQ(sections, (std::vector<std::string>{"    R1:      SECTION", "    R1:      SECTION",
                                                  "    R2:      SECTION", "    R3:      SECTION"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"_TUNE.MID:", "_END_TUNE.MID:"}));
  }
}

// The binary is opened by its name as given, and found without regard to
// case when no file has that name exactly; a missing binary fails.
TEST(ResBinFileConverter, TheBinaryIsFoundWhateverTheCaseOfItsName) {
  ScratchFolder dir;
  dir.Write("Hello.wav.rbf", "\x01\x02\x03");
  const struct {
    const char* name;
    int result;
  } cases[] = {{"Hello.wav.rbf", 1}, {"HELLO.WAV.RBF", 1}, {"hello.wav.rbf", 1}, {"Missing.rbf", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One byte more than the binary holds, so a successful run shows three bytes of the file and
    // one 0xFF.
    auto entry = Entry("Hello.wav", {{"Bank1", 1, 0x8000, 0x8003}});
    C_ResBinFileConverter converter(nullptr);
    const std::string object = dir / "h.oc";
    // The cases share one folder. Without this the object of the case before would still lie
    // there, and the check of its bytes could pass although this run wrote nothing.
    std::remove(object.c_str());
    ASSERT_EQ(converter.ToObj(entry.get(), (dir / c.name).c_str(), object.c_str(), "65C02"), c.result);
    if (c.result) {
      EXPECT_EQ(SectionBody(objtest::Read(dir / "h.oc"), "BANK1"), std::string("\x01\x02\x03\xFF", 4));
    }
  }
}

// Small ranges are copied from the binary's stream, large ones written by
// reference to the file: one stream that mixes both gives every range its
// own bytes, the last one running past the binary's end padded with 0xFF.
TEST(ResBinFileConverter, CopiedAndReferredRangesOfOneBinaryEachTakeTheirOwnBytes) {
  ScratchFolder dir;
  std::string bytes(140000, '\0');
  // The term i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern as it goes on. Byte 0
  // is 0 but byte 256 is (1792 + 1) & 0xFF = 1, so a range read 256 bytes off its place is
  // noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  const std::string binary = dir.Write("Long.wav.rbf", bytes);
  struct Slice {
    const char* range;  // its section is the name upper-cased
    const char* section;
    uint32_t size;
  };
  // The sizes add up to 140010, ten more than the binary has. r4 starts at 70008 and gets 69992
  // bytes of the file and eight of 0xFF; r5 starts at 140008, behind the end, and is only filling.
  const Slice slices[] = {{"r1", "R1", 3},     {"r2", "R2", 70000}, {"r3", "R3", 5},
                          {"r4", "R4", 70000}, {"r5", "R5", 2}};
  std::vector<RangeSpec> ranges;
  // Each range starts at 0x1000 in bank 0, so they overlap as addresses. That does no harm, since
  // the bytes are dealt out by size and list order. The - 1 makes the end inclusive.
  for (const Slice& p : slices) ranges.push_back({p.range, 0, 0x1000, 0x1000 + p.size - 1});
  auto entry = Entry("Long.wav", ranges);
  C_ResBinFileConverter converter(nullptr);
  ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), (dir / "l.oc").c_str(), "65C02"), 1);
  const C_ObjReader r = objtest::Read(dir / "l.oc");
  size_t at = 0;
  for (const Slice& p : slices) {
    SCOPED_TRACE(p.section);
    // substr throws when its start lies past the end of the string. For r5 the running offset is
    // 140008, so it is held at 140000, which gives an empty string that the next line fills up to
    // the range's size.
    std::string expected = bytes.substr(std::min(at, bytes.size()), p.size);
    expected.resize(p.size, '\xFF');
    const std::string body = SectionBody(r, p.section);
    EXPECT_EQ(body.size(), expected.size());
    EXPECT_TRUE(body == expected);  // not printed: tens of kilobytes
    at += p.size;
  }
}

TEST(ResBinFileConverter, HalfEndChipDefinesTheEndLabelAtHalfTheTotal) {
  ScratchFolder dir;
  const std::string binary = dir.Write("a.bin.rbf", "0123456789");
  // The ranges hold 4 and 6 bytes, 10 in total, so the half used for the end label is 5.
  auto entry = Entry("a.bin", {{"r1", 0, 0, 3}, {"r2", 0, 0x10, 0x15}});
  C_ResBinFileConverter converter(nullptr);
  ASSERT_EQ(converter.ToAsm(entry.get(), binary.c_str(), (dir / "a.app").c_str(), "r840xyz"), 1);
  const std::string text = ScratchFolder::Read(dir / "a.app");
  // For these chips the text must not hold the end label as a line of its own behind the last
  // byte.
  EXPECT_EQ(text.find("_END_A.BIN:"), std::string::npos) << text;
  // This chip name differs from the one above in its first letter, its case and its tail, yet
  // takes the same path; 840 is what they have in common.
  ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), (dir / "a.oc").c_str(), "K840"), 1);
  // The value is 5, half of all ten bytes, and is counted from the start of the last section, R2,
  // although four of the ten lie in R1.
  EXPECT_EQ(SymbolAt(objtest::Read(dir / "a.oc"), "_END_A.BIN"),
            std::make_pair(std::string("R2"), 5u));
  EXPECT_STREQ(RangeAt(entry.get(), 1)->GetSectionName(), "_END_A.BIN");
}

TEST(ResBinFileConverter, RangeSizes) {
  struct Case {
    uint32_t start, end, size;
  };
  // The size is end - start + 1, and 0 when the end lies below the start. Without that check 0x10
  // to 0x05 would wrap to a size near 4 GB. The full span 0 to 0xFFFFFFFF has 2^32 bytes, which 32
  // bits can't hold, and comes out as 0.
  const Case cases[] = {
      {0x8000, 0x8004, 5}, {0x10, 0x10, 1},   {0x10, 0x0F, 0},
      {0x10, 0x05, 0},     {0, 0xFFFFFFFF, 0}, {0x8000, 0xFFFF, 0x8000},
  };
  C_ResBinFileConverter converter(nullptr);
  for (const Case& c : cases) {
    auto entry = Entry("x.bin", {{"r", 0, c.start, c.end}});
    EXPECT_EQ(converter.GetRangeSize(RangeAt(entry.get(), 0)), c.size) << c.start << "-" << c.end;
  }
  EXPECT_EQ(converter.GetRangeSize(nullptr), 0u);
}

TEST(ResBinFileConverter, AnEmptyRangeWritesNothing) {
  ScratchFolder dir;
  const std::string binary = dir.Write("e.bin.rbf", "XYZ");
  // The first range ends one below its start and has size 0. It must take no bytes from the
  // stream, so the second range still begins at X; the Z left over is ignored.
  auto entry = Entry("e.bin", {{"r1", 0, 0x10, 0x0F}, {"r2", 0, 0x20, 0x21}});
  C_ResBinFileConverter converter(nullptr);
  ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), (dir / "e.oc").c_str(), "65C02"), 1);
  const C_ObjReader r = objtest::Read(dir / "e.oc");
  EXPECT_EQ(SectionBody(r, "R1"), "");
  EXPECT_EQ(SectionBody(r, "R2"), "XY");
}

// No ranges, a missing binary, an output that cannot be written: 0, and an
// older output stays as it was.
TEST(ResBinFileConverter, FailuresKeepTheOldOutput) {
  ScratchFolder dir;
  const std::string binary = dir.Write("k.bin.rbf", "KEEP");
  auto none = Entry("k.bin", {});
  auto one = Entry("k.bin", {{"r", 0, 0, 3}});
  C_ResBinFileConverter converter(nullptr);
  // Both writers go through the same failures, each with an old output in place. The extension of
  // the name chooses the writer.
  for (const char* name : {"k.oc", "k.app"}) {
    dir.Write(name, "old");
    const std::string out = dir / name;
    const bool obj = std::string(name).ends_with(".oc");
    auto run = [&](I_PrjStatResInfo* e, const std::string& bin) {
      return obj ? converter.ToObj(e, bin.c_str(), out.c_str(), "65C02")
                 : converter.ToAsm(e, bin.c_str(), out.c_str(), "65C02");
    };
    EXPECT_EQ(run(none.get(), binary), 0) << name;
    EXPECT_EQ(run(one.get(), dir / "missing.rbf"), 0) << name;
    // Checked after both failed runs, so neither of them may have emptied or replaced the file on
    // its way to failing.
    EXPECT_EQ(ScratchFolder::Read(out), "old") << name;
  }
  // A folder where the output should be, and a file where its folder
  // should be.
  platform::CreateDirectory(dir / "taken.oc");
  EXPECT_EQ(converter.ToObj(one.get(), binary.c_str(), (dir / "taken.oc").c_str(), "65C02"), 0);
  EXPECT_TRUE(platform::IsDirectory(dir / "taken.oc"));
  dir.Write("file", "x");
  EXPECT_EQ(converter.ToAsm(one.get(), binary.c_str(), (dir / "file/k.app").c_str(), "65C02"), 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "file"), "x");
  // The listing also shows that the failed runs left no half-written or temporary file behind, and
  // no k.app under another name.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"file", "k.app", "k.bin.rbf", "k.oc",
                                                  "taken.oc"}));
}

TEST(ResBinFileConverter, ObjIfNewerMarksTheStartLabelOfACurrentObject) {
  ScratchFolder dir;
  const std::string resource = dir.Write("Hello.wav", "RIFF");
  dir.Write("Hello.wav.rbf", "AB");
  dir.Write("Hello.wav.oc", "old");
  // The key is the full path here, because the resource's own file time is compared with those of
  // the binary and the object.
  auto entry = Entry(resource, {{"r", 0, 0, 1}});
  // Times are set by hand in the order resource, binary, object. The writes above happen almost
  // together, so their natural times would not give a dependable order.
  platform::SetFileTime(resource, {1000, 0});
  platform::SetFileTime(dir / "Hello.wav.rbf", {2000, 0});
  platform::SetFileTime(dir / "Hello.wav.oc", {3000, 0});
  C_ResBinFileConverter converter(nullptr);
  // The two extensions are added to the resource's file name to find the binary and the object in
  // the folder. The object is the newest of the three, so the call succeeds without writing it.
  EXPECT_EQ(converter.ToObjIfNewer(entry.get(), dir.Path().c_str(), ".rbf", ".oc", "65C02"), 1);
  EXPECT_EQ(ScratchFolder::Read(dir / "Hello.wav.oc"), "old");
  // The label set on this path keeps the case of the file name, unlike the upper-cased one that
  // ToObj leaves in a range.
  EXPECT_STREQ(RangeAt(entry.get(), 0)->GetSectionName(), "_Hello.wav");
  // A resource newer than both: the binary is stale.
  platform::SetFileTime(resource, {4000, 0});
  EXPECT_EQ(converter.ToObjIfNewer(entry.get(), dir.Path().c_str(), ".rbf", ".oc", "65C02"), 0);
  // The binary newer than the object: written.
  platform::SetFileTime(dir / "Hello.wav.rbf", {5000, 0});
  // The order is now object 3000, resource 4000, binary 5000: the binary is current again and the
  // object is behind it, so the old bytes are replaced.
  EXPECT_EQ(converter.ToObjIfNewer(entry.get(), dir.Path().c_str(), ".rbf", ".oc", "65C02"), 1);
  EXPECT_EQ(SectionBody(objtest::Read(dir / "Hello.wav.oc"), "R"), "AB");
  // Without an extension for the binary there is no file name to look for, and the call answers 0.
  EXPECT_EQ(converter.ToObjIfNewer(entry.get(), dir.Path().c_str(), nullptr, ".oc", "65C02"), 0);
}

// An object that already holds the bytes the converter would write and
// is newer than its binary is left as it is, time included; one older than
// (or as old as) its binary, or with other bytes, is written again. So is
// one that the caller's look took as missing (made after that look).
TEST(ResBinFileConverter, AnIdenticalObjectNewerThanItsBinaryIsNotWrittenAgain) {
  // The object always has time 2000 at the second run, so a binary time of 1000 is older, 3000
  // newer and 2000 a tie. Only strictly older with equal bytes, and no word that the object is
  // missing, lets it be kept.
  struct Case {
    const char* what;
    const char* binaryThen;   // the binary's bytes at the second run
    int64_t binarySeconds;    // the binary's time at the second run
    bool takenAsMissing;
    bool kept;
  } cases[] = {
      {"same bytes, object newer", "AB", 1000, false, true},
      {"same bytes, binary newer", "AB", 3000, false, false},
      {"same bytes, same time", "AB", 2000, false, false},
      {"other bytes, object newer", "AC", 1000, false, false},
      {"same bytes, object newer, taken as missing", "AB", 1000, true, false},
      {"other bytes, object newer, taken as missing", "AC", 1000, true, false},
  };
  for (const Case& c : cases) {
    ScratchFolder dir;
    const std::string binary = dir.Write("Hello.wav.rbf", "AB");
    const std::string object = dir / "Hello.wav.oc";
    auto entry = Entry("Hello.wav", {{"r", 0, 0, 1}});
    C_ResBinFileConverter converter(nullptr);
    ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), object.c_str(), "65C02"), 1);
    dir.Write("Hello.wav.rbf", c.binaryThen);
    // The times are set after the binary is written again, since writing would stamp it with the
    // present time and undo them.
    platform::SetFileTime(binary, {c.binarySeconds, 0});
    platform::SetFileTime(object, {2000, 0});
    platform::FileInfo before, after;
    ASSERT_TRUE(platform::GetFileInfo(object, &before));

    converter.TakeObjectAsMissing(c.takenAsMissing);
    // The result is 1 whether the object was kept or written, so it can't tell the two apart; the
    // file's time and inode below do that.
    ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), object.c_str(), "65C02"), 1) << c.what;
    ASSERT_TRUE(platform::GetFileInfo(object, &after));
    // Kept means that neither sign of a rewrite shows. A new file put in place of the old one
    // would change the inode, and writing into the old one would change its time.
    EXPECT_EQ(after.lastWrite.seconds == 2000 && after.inode == before.inode, c.kept) << c.what;
    EXPECT_EQ(SectionBody(objtest::Read(object), "R"), c.binaryThen) << c.what;
  }
}

// ---- 640 family -----------------------------------------------------------------

TEST(ResBinFileConverterR640, PackAddressAndTheLoopTable) {
  C_ResBinFileConverterR640 converter(nullptr);
  // The bank counts steps of 0x8000 and the address gives its low 15 bits: 3 * 0x8000 + 0x0040 is
  // 0x18040. With bank 0 and 0xFFFF the top bit falls away and 0x7FFF is left.
  EXPECT_EQ(converter.PackAddress(3, 0x8040), 0x18040u);
  EXPECT_EQ(converter.PackAddress(0, 0xFFFF), 0x7FFFu);
  ScratchFolder dir;
  {
    C_ConvertToAsmFile writer((dir / "t.app").c_str());
    // The list is read in threes beginning with bank and address, and each three gives one byte:
    // the packed address divided by 64, cut to 8 bits. 0x18040 / 64 is 0x601, written as 01H; bank
    // 2 at 0x8000 packs to 0x10000, giving 0x400, written as 00H.
    EXPECT_EQ(converter.WriteLoopAddrTable(&writer, {3, 0x8040, 9, 2, 0x8000, 0}), 1);
    EXPECT_EQ(writer.Finish(), 1);
  }
  EXPECT_EQ(ScratchFolder::Read(dir / "t.app"), "    DB      01H, 00H\n");
}

TEST(ResBinFileConverterR640, BlockRuleSetsTheLastByteOfABlockApart) {
  struct Case {
    uint32_t start;
    S_BlockRule rule;
    std::string binary;
    std::vector<std::string> lines;
  };
  // A block is 64 bytes, so 0x7F and 0xBF are last bytes of one and 0x7E is not. With the rule at
  // {1, 0} such a first byte is written ahead of the label, which then falls on the next block's
  // start, 0x80 or 0xC0. An empty binary is split the same way, with 0xFF for its bytes.
  const Case cases[] = {
      {0x7F, {1, 0}, "ABCDEF", {"    DB      41H", "L:", "    DB      42H, 43H, 44H, 45H, 46H"}},
      {0xBF, {1, 0}, "", {"    DB      FFH", "L:", "    DB      FFH, FFH, FFH, FFH, FFH"}},
      {0x7F, {1, 1}, "ABCDEF", {"L:", "    DB      41H, 42H, 43H, 44H, 45H, 46H"}},
      {0x7F, {0, 0}, "ABCDEF", {"L:", "    DB      41H, 42H, 43H, 44H, 45H, 46H"}},
      {0x7E, {1, 0}, "ABCDEF", {"L:", "    DB      41H, 42H, 43H, 44H, 45H, 46H"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ScratchFolder dir;
    const std::string binary = dir.Write("b.rbf", c.binary);
    auto entry = Entry("b.bin", {{"r", 1, c.start, c.start + 5}});
    C_ResBinFileConverterR640 converter(nullptr);
    FILE* stream = fopen(binary.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    {
      C_ConvertToAsmFile writer((dir / "b.app").c_str());
      // The call takes the rule through a pointer that allows writing, so it gets a copy and the
      // constant case stays as it is.
      S_BlockRule rule = c.rule;
      EXPECT_EQ(converter.CopyRangeLabelFirst(stream, &writer, RangeAt(entry.get(), 0), "L", &rule),
                1);
      // The text is read back only after Finish has succeeded and the writer has gone out of
      // scope.
      EXPECT_EQ(writer.Finish(), 1);
    }
    fclose(stream);
    EXPECT_EQ(Lines(ScratchFolder::Read(dir / "b.app")), c.lines);
  }
}

// The object writer takes a range's bytes where they lie in the binary; the
// byte read apart by the block rule, the label after it and the ranges
// that follow keep their places, and the stream moves on past them.
TEST(ResBinFileConverterR640, BlockRuleThroughTheObjectWriter) {
  ScratchFolder dir;
  const std::string binary = dir.Write("b.rbf", "ABCDEFGHI");
  // The ranges hold 6 and 5 bytes, 11 together, against 9 in the binary. The second one therefore
  // ends in two bytes of 0xFF.
  auto entry = Entry("b.bin", {{"r", 1, 0x7F, 0x84}, {"s", 1, 0x85, 0x89}});
  C_ResBinFileConverterR640 converter(nullptr);
  FILE* stream = fopen(binary.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  {
    C_ConvertToObjFile writer((dir / "b.oc").c_str(), 0);
    S_BlockRule rule = {1, 0};
    // CopyRangeLabelFirst opens no section itself, so this one must be open before it. Both ranges
    // go into it one after the other, which is why the symbol values below are offsets into a
    // joint body.
    ASSERT_EQ(writer.WriteSection("R"), 1);
    EXPECT_EQ(converter.CopyRangeLabelFirst(stream, &writer, RangeAt(entry.get(), 0), "L", &rule),
              1);
    // One byte read apart and five taken by reference make 6. The stream must be moved over the
    // referred bytes too, or the next range would start again at B.
    EXPECT_EQ(ftell(stream), 6);
    rule.done = 1;
    EXPECT_EQ(converter.CopyRangeLabelFirst(stream, &writer, RangeAt(entry.get(), 1), "M", &rule),
              1);
    EXPECT_EQ(writer.Finish(), 1);
  }
  fclose(stream);
  const C_ObjReader r = objtest::Read(dir / "b.oc");
  EXPECT_EQ(SectionBody(r, "R"), "ABCDEFGHI\xFF\xFF");
  EXPECT_EQ(r.Symbols()[static_cast<size_t>(SymbolIndex(r, "L"))].value, 1u);
  // M lies directly behind the six bytes of the first range, with no byte set apart before it. L
  // is at 1, behind the single A.
  EXPECT_EQ(r.Symbols()[static_cast<size_t>(SymbolIndex(r, "M"))].value, 6u);
}

namespace {

// A 16-bit mono wave file of `bytes` data bytes with cue points at the
// given sample offsets.
std::string Wave(uint32_t bytes, std::vector<uint32_t> cues = {}) {
  // Gives the low n bytes of a number, lowest first, as the RIFF format stores them; le(8000, 4)
  // is 40 1F 00 00 in hex.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // The format chunk has 16 bytes: PCM, one channel, 8000 samples a second, 16000 bytes a second,
  // 2 bytes a sample frame, 16 bits a sample. No padding is added after the data chunk, so callers
  // should ask for an even number of bytes.
  std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
                     le(2, 2) + le(16, 2);
  body += "data" + le(bytes, 4) + std::string(bytes, 'S');
  if (!cues.empty()) {
    // A cue chunk is a count and then 24 bytes for each point: its number from 1, its position,
    // the chunk it refers to, two zero offsets and the sample offset. One point makes a chunk of
    // 28 bytes.
    std::string cue = le(static_cast<uint32_t>(cues.size()), 4);
    for (size_t i = 0; i < cues.size(); ++i)
      cue += le(static_cast<uint32_t>(i + 1), 4) + le(cues[i], 4) + "data" + le(0, 4) + le(0, 4) +
             le(cues[i], 4);
    body += "cue " + le(static_cast<uint32_t>(cue.size()), 4) + cue;
  }
  // The RIFF size leaves out the first eight bytes of the file. It covers the body from WAVE on,
  // which is 56 for 20 data bytes without cues.
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

}  // namespace

// The rule holds until the play budget (the sound's length, or its one
// marker) is used up by the ranges; two markers fail the sound.
TEST(ResBinFileConverterR640, SampledSoundBudget) {
  ScopedModule module(OutputFolderModule());
  struct Case {
    std::vector<uint32_t> cues;
    int result;
    bool secondRangeAligned;
  };
  // Without a marker the budget outlasts the first range and the rule still holds for the second.
  // A marker at 5 is used up by the first range's ten bytes, so the second is written without a
  // split. With two markers nothing is written.
  const Case cases[] = {{{}, 1, true}, {{5}, 1, false}, {{1, 3}, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cues.size());
    ScratchFolder dir;
    const std::string wav = dir.Write("s.wav", Wave(20, c.cues));
    const std::string binary = dir.Write("s.wav.rbf", std::string(20, 'x'));
    // Both ranges hold ten bytes and start on the last byte of a 64-byte block: 0x803F and 0x807F
    // both end in 0x3F under the mask 0x3F. The rule would thus apply to either of them, and only
    // the budget makes the difference.
    auto entry = Entry(wav, {{"p1", 2, 0x803F, 0x8048}, {"p2", 2, 0x807F, 0x8088}}, 25);
    C_ResBinFileConverterR640 converter(nullptr);
    ASSERT_EQ(converter.ToAsm(entry.get(), binary.c_str(), (dir / "s.app").c_str(), "K640"),
              c.result);
    if (!c.result) continue;
    // A DB line holds at most eight bytes, so a split range of ten is written as 1, 8 and 1, and
    // an unsplit one as 8 and 2. The second range has no label, and this line pattern is what
    // shows whether it was split.
    const std::string x8 = "    DB      78H, 78H, 78H, 78H, 78H, 78H, 78H, 78H";
    std::vector<std::string> expected = WithHeader(
        {"    PUBLIC  _S.WAV", "    P1:      SECTION", "    DB      78H", "_S.WAV:", x8,
         "    DB      78H", "    P2:      SECTION"},
        "K640");
    if (c.secondRangeAligned)
      expected.insert(expected.end(), {"    DB      78H", x8, "    DB      78H"});
    else
      expected.insert(expected.end(), {x8, "    DB      78H, 78H"});
    EXPECT_EQ(Lines(ScratchFolder::Read(dir / "s.app")), expected);
  }
}

namespace {

// The frame-list fixture: a frame file naming the frames' targets and a
// binary; the entry's source text names the frame file.
struct FrameCase {
  std::string frameFile;
  std::string binary;
  const char* chip;
};

// Writes both input files, converts them as a frame list and returns the converter's result. The
// object is read into out only on success and when out is given, so the refusal tests can pass
// null.
int WriteFrameObject(const FrameCase& c, ScratchFolder& dir, C_ObjReader* out) {
  const std::string frames = dir.Write("list.txt", c.frameFile);
  const std::string binary = dir.Write("f.lfm.rbf", c.binary);
  // The range has 256 bytes, far more than the binaries used here. The expected sections are 13
  // bytes long: a frame list isn't filled up to its range.
  auto entry = Entry(dir / "f.lfm", {{"fr", 3, 0x8000, 0x80FF}}, 129);
  entry->SetSourceText(frames.c_str());
  C_ResBinFileConverterR640 converter(nullptr);
  const int result = converter.ToObj(entry.get(), binary.c_str(), (dir / "f.oc").c_str(), c.chip);
  if (result && out) *out = objtest::Read(dir / "f.oc");
  return result;
}

// Each relocation as (offset, shift).
std::vector<std::pair<uint32_t, uint32_t>> Relocations(const C_ObjReader& r) {
  std::vector<std::pair<uint32_t, uint32_t>> list;
  for (const C_ObjReader::Relocation& rel : r.Relocations()) {
    // An expression of four entries carries a shift, whose amount is the operand of the fourth, at
    // first + 3. One of another length is taken as the plain address, shift 0. Shifts 16, 0 and 8
    // thus stand for the high, low and middle byte of an address.
    const uint32_t shift = rel.last - rel.first == 4 ? r.Expressions()[rel.first + 3].operand : 0;
    list.emplace_back(rel.offset, shift);
  }
  return list;
}

}  // namespace

TEST(ResBinFileConverterR640, FrameListWithAHead) {
  ScopedModule module(OutputFolderModule());
  ScratchFolder dir;
  C_ObjReader r;
  // The closing 0xFE announces a head of four bytes. The 13 bytes less the mark and the head leave
  // 8, which is 4 for each of the two frames: one byte of its own and three that give way to the
  // target's address.
  ASSERT_EQ(WriteFrameObject({"a.wav\nb.wav\n", "HEAD1xyz2uvw\xFE", "K640L330"}, dir, &r), 1);
  // The mark 0xFE comes out as 0xFF, and the address bytes are zero with a relocation on each. The
  // literal is broken before the 2 because "\02" would be read as one octal escape, and the length
  // is given because of the zero bytes inside.
  EXPECT_EQ(SectionBody(r, "FR"), std::string("HEAD1\0\0\0" "2\0\0\0\xFF", 13));
  EXPECT_EQ(Relocations(r), (std::vector<std::pair<uint32_t, uint32_t>>{
                                {5, 16}, {6, 0}, {7, 8}, {9, 16}, {10, 0}, {11, 8}}));
  EXPECT_EQ(SymbolAt(r, "_F.LFM"), std::make_pair(std::string("FR"), 0u));
  EXPECT_GE(SymbolIndex(r, "_A.WAV"), 0);
  EXPECT_GE(SymbolIndex(r, "_B.WAV"), 0);
}

TEST(ResBinFileConverterR640, FrameListOfTheR380Chips) {
  ScopedModule module(OutputFolderModule());
  ScratchFolder dir;
  C_ObjReader r;
  // These chips use records of six bytes, three kept and three replaced by the address, so two
  // frames take 12 bytes. The byte that follows them, 0xEE here, is carried over unchanged.
  ASSERT_EQ(WriteFrameObject({"a.wav\nb.wav\n", "123abc456def\xEE", "R380A"}, dir, &r), 1);
  EXPECT_EQ(SectionBody(r, "FR"), std::string("123\0\0\0" "456\0\0\0\xEE", 13));
  EXPECT_EQ(Relocations(r), (std::vector<std::pair<uint32_t, uint32_t>>{
                                {3, 16}, {4, 0}, {5, 8}, {9, 16}, {10, 0}, {11, 8}}));
}

// Reader answers and binaries that leave no frames to write: each a 0,
// never a division by zero or a size that wraps.
TEST(ResBinFileConverterR640, FrameListRefusals) {
  ScopedModule module(OutputFolderModule());
  // In the third case the closing byte leaves three bytes for two frames, 3 / 2 = 1 each, too few
  // for a three-byte address. In the last one the second record would need bytes 6 to 11 but the
  // binary ends after byte 7.
  const FrameCase cases[] = {
      {"a.wav\n", "", "K640"},                 // an empty binary
      {"a.wav\n", "\x01\xFE", "K640"},         // a head mark without room for a head
      {"a.wav\nb.wav\n", "\x01\x02\x03\x04", "K640"},  // frames of one byte
      {"\n\n", "123456\xFF", "K640"},          // no frames
      {"dir/\n", "123456\xFF", "K640"},        // the reader refuses the file
      {"a.wav\nb.wav\n", "123abc45", "R380"},  // a record cut short
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.frameFile + "|" + c.binary);
    ScratchFolder dir;
    EXPECT_EQ(WriteFrameObject(c, dir, nullptr), 0);
  }
  ScratchFolder dir;
  // No source text is set on this entry, so there is no frame file to take targets from, and the
  // binary alone must not be enough.
  auto entry = Entry(dir / "none.lfm", {{"fr", 3, 0x8000, 0x80FF}}, 129);
  const std::string binary = dir.Write("n.rbf", "123456\xFF");
  C_ResBinFileConverterR640 converter(nullptr);
  EXPECT_EQ(converter.ToObj(entry.get(), binary.c_str(), (dir / "n.oc").c_str(), "K640"), 0);
}

namespace {

// An instrument file's answers, as a table.
class FakeAgent : public I_ResBinInsAgent {
 public:
  struct Part {
    std::string name;
    uint32_t size;
    int32_t partClass;  // 1 plain, 2 samples, 0 neither
    // Plain parts use first and count as a run of items. Sampled parts pass the same two on as p
    // and q and add r and t, which plain parts leave unused.
    int32_t first, count, r, t;
  };
  std::string chip = "K640L330";
  int32_t format = 2, fileKind = 1;
  std::vector<Part> parts;
  // An item that isn't in the map counts as not skipped, because looking it up inserts a zero.
  std::map<int32_t, int32_t> skipped;  // item -> nonzero when passed over
  // The two special items a plain part can hold. With 0 and 5, a part of items 0 to 1 holds one of
  // them and a part of items 2 to 3 holds neither.
  int32_t a0 = 0, a1 = 5;

  std::string GetChipName() override { return chip; }
  int32_t GetFormat() override { return format; }
  int32_t GetFileKind() override { return fileKind; }
  void GetPublicNames(C_CUStringList* list) override { list->Add("INS_TABLE"); }
  void GetEquateLines(C_CUStringList* list) override { list->Add("INS_COUNT EQU 2"); }
  int32_t GetPartCount() override { return static_cast<int32_t>(parts.size()); }
  int32_t GetPart(int32_t i, std::string* name, uint32_t* size) override {
    *name = parts[static_cast<size_t>(i)].name;
    *size = parts[static_cast<size_t>(i)].size;
    return parts[static_cast<size_t>(i)].partClass;
  }
  bool IsPlainClass(int32_t c) override { return c == 1; }
  bool IsSampleClass(int32_t c) override { return c == 2; }
  void GetPlainItems(int32_t i, int32_t* first, int32_t* count) override {
    *first = parts[static_cast<size_t>(i)].first;
    *count = parts[static_cast<size_t>(i)].count;
  }
  void GetSampledItems(int32_t i, int32_t* p, int32_t* q, int32_t* r, int32_t* t) override {
    const Part& part = parts[static_cast<size_t>(i)];
    *p = part.first, *q = part.count, *r = part.r, *t = part.t;
  }
  int32_t GetSpecialItem(int32_t which) override { return which ? a1 : a0; }
  int32_t IsItemSkipped(int32_t item) override { return skipped[item]; }
  // Gives a number that tells item and loop apart while loops stay below 100; item 7 with loop 3
  // gives 703.
  uint32_t GetLoopValue(int32_t item, int32_t loop) override {
    return static_cast<uint32_t>(item * 100 + loop);
  }
};

// Puts the table in place of a real instrument file for either converter family, by overriding the
// one step that opens the agent. The rest of the conversion is the base's own.
template <typename Base>
class AgentConverter : public Base {
 public:
  // The agent is taken by value. Later changes to a test's agent don't reach a converter already
  // made, which is why the tests make a new one after each change.
  explicit AgentConverter(FakeAgent agent) : Base(nullptr), m_agent(std::move(agent)) {}
  int opened = 0;

 protected:
  I_ResBinInsAgent* OpenInstrumentAgent(const char*, uint32_t kind) override {
    EXPECT_EQ(kind, 10u);
    ++opened;
    // Every call gives a fresh copy on the heap, so a converter may open and dispose of agents
    // repeatedly without touching the stored one.
    return new FakeAgent(m_agent);
  }

 private:
  FakeAgent m_agent;
};

}  // namespace

TEST(ResBinFileConverterR640, InstrumentPartsInOrderWithTheLoopTable) {
  FakeAgent agent;
  agent.parts = {
      {"CODE_PART", 4, 1, 0, 2, 0, 0},    // holds a0: written
      {"UNUSED", 3, 1, 2, 2, 0, 0},       // holds neither special item
      {"SAMPLE_A", 6, 2, 7, 1, 3, 0},     // a loop part: the rule, a triple
      {"SAMPLE_B", 2, 2, 8, 1, 0, 1},     // present, rule on, no triple
      {"SAMPLE_C", 2, 2, 9, 1, 0, 0},     // item 9 passed over
      {"OTHER", 5, 0, 0, 0, 0, 0},
  };
  agent.skipped[9] = 1;
  ScratchFolder dir;
  // The letters show who owns the bytes: four C for CODE_PART, six A for SAMPLE_A, two B for
  // SAMPLE_B. UNUSED has size 3 but no bytes here, so a part left out must not move the stream on.
  // The ZZ at the end is never written.
  const std::string binary = dir.Write("Piano.ins.rbf", "CCCCAAAAAABBZZ");
  // SAMPLE_A's six bytes fill two ranges of three, and the two of SAMPLE_B fill s3, which starts
  // on the last byte of a block. The last range is kept for the loop table, one byte for the one
  // triple.
  auto entry = Entry("Piano.ins", {{"c1", 0, 0x100, 0x103},
                                   {"s1", 3, 0x8040, 0x8042},
                                   {"s2", 3, 0x8080, 0x8082},
                                   {"s3", 4, 0x807F, 0x8080},
                                   {"lt", 4, 0x8040, 0x8040}},
                     10);
  AgentConverter<C_ResBinFileConverterR640> converter(agent);
  // The chip given here only goes into the header. Whether the instrument is accepted depends on
  // the chip its agent names.
  ASSERT_EQ(converter.ToAsm(entry.get(), binary.c_str(), (dir / "p.app").c_str(), "65C02"), 1);
  EXPECT_EQ(Lines(ScratchFolder::Read(dir / "p.app")),
            WithHeader({"    PUBLIC  INS_TABLE", "INS_COUNT EQU 2",
                        "    C1:      SECTION", "CODE_PART:", "    DB      43H, 43H, 43H, 43H",
                        // A loop part (t 0): no block rule, a triple.
                        "    S1:      SECTION", "SAMPLE_A:", "    DB      41H, 41H, 41H",
                        "    S2:      SECTION", "    DB      41H, 41H, 41H",
                        // The rule sets the block's last byte apart.
                        "    S3:      SECTION", "    DB      42H", "SAMPLE_B:",
                        "    DB      42H", "    PUBLIC  _Piano_LOOP_ADDR_TABLE",
                        "    LT:      SECTION", "_Piano_LOOP_ADDR_TABLE:",
                        // 3:0x8040 packs to 0x18040, block 0x601 cut to 0x01.
                        "    DB      01H"}));
  EXPECT_STREQ(RangeAt(entry.get(), 4)->GetSectionName(), "_Piano_LOOP_ADDR_TABLE");

  // A foreign chip, and more part bytes than ranges.
  agent.chip = "R720";
  AgentConverter<C_ResBinFileConverterR640> foreign(agent);
  EXPECT_EQ(foreign.ToAsm(entry.get(), binary.c_str(), (dir / "f.app").c_str(), "65C02"), 0);
  agent.chip = "K630";
  // The ranges hold 4 + 3 + 3 + 2 + 1 = 13 bytes in all, so a part of 400 can't fit. The call must
  // fail without leaving an object behind.
  agent.parts[0].size = 400;
  AgentConverter<C_ResBinFileConverterR640> tooBig(agent);
  EXPECT_EQ(tooBig.ToObj(entry.get(), binary.c_str(), (dir / "b.oc").c_str(), "65C02"), 0);
  EXPECT_FALSE(platform::FileExists(dir / "b.oc"));
}

// ---- 630 family -----------------------------------------------------------------

TEST(ResBinFileConverterR630, WholeBinaryAsOneAudioSection) {
  ScratchFolder dir;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  const std::string binary = dir.Write("hello.wav.rbf", bytes);
  C_ResBinFileConverterR630 converter(nullptr);
  // The entry has no ranges, which ToObj would refuse; ToObjWhole takes its size from the binary
  // alone. The temporary entry lives until the end of the full expression, so the pointer stays
  // valid during the call.
  ASSERT_EQ(converter.ToObjWhole(Entry(dir / "hello.wav", {}).get(), binary.c_str(),
                                 (dir / "hello.oc").c_str()),
            1);
  const C_ObjReader r = objtest::Read(dir / "hello.oc");
  EXPECT_EQ(SectionBody(r, "AUDIO_DATA"), bytes);
  EXPECT_EQ(SymbolAt(r, "_HELLO.WAV"), std::make_pair(std::string("AUDIO_DATA"), 0u));
  EXPECT_EQ(SymbolAt(r, "_END_HELLO.WAV"), std::make_pair(std::string("AUDIO_DATA"), 1000u));
  // An empty binary gives an empty section; a missing one nothing.
  const std::string empty = dir.Write("e.wav.rbf", "");
  ASSERT_EQ(converter.ToObjWhole(Entry("e.wav", {}).get(), empty.c_str(), (dir / "e.oc").c_str()), 1);
  EXPECT_EQ(SectionBody(objtest::Read(dir / "e.oc"), "AUDIO_DATA"), "");
  EXPECT_EQ(converter.ToObjWhole(Entry("m.wav", {}).get(), (dir / "m.rbf").c_str(), (dir / "m.oc").c_str()), 0);
  EXPECT_FALSE(platform::FileExists(dir / "m.oc"));
}

TEST(ResBinFileConverterR630, ChipNameAndStartLabels) {
  ScratchFolder dir;
  const std::string binary = dir.Write("a.rbf", "AB");
  auto entry = Entry("Voice.wav", {{"AUDIO_DATA", 0, 0, 1}});
  C_ResBinFileConverterR630 converter(nullptr);
  ASSERT_EQ(converter.ToAsm(entry.get(), binary.c_str(), (dir / "a.app").c_str(), "R630"), 1);
  // The chip line names the processor 65816, not the chip name passed in.
  EXPECT_EQ(Lines(ScratchFolder::Read(dir / "a.app"))[0], "    CHIP 65816");

  FakeAgent agent;
  agent.fileKind = 2;
  AgentConverter<C_ResBinFileConverterR630> waveTable(agent);
  // File kind 2 gives the ending _WTB and kind 1 gives _EVP. Folder and extension are removed, the
  // case of the name is kept, and .INS counts the same as .ins.
  EXPECT_EQ(waveTable.GetStartLabel("C:\\ins\\Organ.INS"), "_Organ_WTB");
  agent.fileKind = 1;
  AgentConverter<C_ResBinFileConverterR630> events(agent);
  EXPECT_EQ(events.GetStartLabel("Organ.ins"), "_Organ_EVP");
  // Without an instrument extension the whole file name is kept behind the underscore. The end
  // label below keeps it for instruments as well and gets no ending for the file kind.
  EXPECT_EQ(events.GetStartLabel("Organ.wav"), "_Organ.wav");
  EXPECT_EQ(events.GetEndLabel("Organ.ins"), "_END_Organ.ins");
}

TEST(ResBinFileConverterR630, InstrumentPartsIntoCodeAndAudio) {
  FakeAgent agent;
  agent.chip = "R630A";
  // Plain parts go to CODE and sample parts to AUDIO_DATA. The part of neither class has size 9,
  // but the binary's 7 bytes are just 3 + 4, so it must be passed over without taking any. PLAYER
  // has no items and is still written: the item test of the 640 converter doesn't apply here.
  agent.parts = {{"PLAYER", 3, 1, 0, 0, 0, 0}, {"SKIPPED", 9, 0, 0, 0, 0, 0},
                 {"WAVES", 4, 2, 0, 0, 0, 0}};
  ScratchFolder dir;
  const std::string binary = dir.Write("o.ins.rbf", "pppWWWW");
  auto entry = Entry("o.ins", {{"AUDIO_DATA", 0, 0, 6}}, 10);
  AgentConverter<C_ResBinFileConverterR630> converter(agent);
  ASSERT_EQ(converter.ToObj(entry.get(), binary.c_str(), (dir / "o.oc").c_str(), "R630"), 1);
  const C_ObjReader r = objtest::Read(dir / "o.oc");
  EXPECT_EQ(SectionBody(r, "CODE"), "ppp");
  EXPECT_EQ(SectionBody(r, "AUDIO_DATA"), "WWWW");
  EXPECT_EQ(SymbolAt(r, "PLAYER"), std::make_pair(std::string("CODE"), 0u));
  // Offsets start at 0 in each section, so WAVES is at 0 of AUDIO_DATA although its bytes begin at
  // 3 in the binary.
  EXPECT_EQ(SymbolAt(r, "WAVES"), std::make_pair(std::string("AUDIO_DATA"), 0u));
  // The equate line from the agent must arrive in the object as a symbol, not only in the
  // assembler text.
  EXPECT_GE(SymbolIndex(r, "INS_COUNT"), 0);

  // The agent's chip decides here too: a 640 instrument is refused although the caller still asks
  // for R630.
  agent.chip = "K640";
  AgentConverter<C_ResBinFileConverterR630> foreign(agent);
  EXPECT_EQ(foreign.ToObj(entry.get(), binary.c_str(), (dir / "f.oc").c_str(), "R630"), 0);
}

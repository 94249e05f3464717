// Written objects seen through the system's own tools: od for the header
// layout; readelf and objdump over a copy in the standard 32-bit layout
// (made by the ObjToElf32 test tool), whose listings must agree with the
// object reader field by field.
#include "ObjectTestSupport.h"
#include "resources/object/ConvertToObjFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using objtest::Shell;

// An object through the writer: sections, local and global labels, an
// absolute symbol, an external with references.
std::string WriteSample(const ScratchFolder& dir) {
  const std::string path = dir / "sample.oc";
  C_ConvertToObjFile w(path.c_str(), 0);
  const uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
  w.WriteExtern("EXT_RES");
  w.WriteLabel("START");
  w.WriteData(bytes, 5, 6);
  w.WriteAddrByte("START", "EXT_RES", 1, 6);
  // Becomes the absolute symbol SIZE that the symbol listing is searched for.
  w.WriteLine("SIZE EQU 0x20");
  w.WriteSection("AUDIO_DATA");
  w.WriteLabel("VOICE_RES");
  w.WriteData(bytes, 2, 2);
  w.WriteAddrByte("VOICE_RES", "START", 0, 2);
  // EXPECT is used because the ASSERT macros need a function returning void; a failure here is
  // recorded and the path is still returned.
  EXPECT_EQ(w.Finish(), 1);
  return path;
}

// Splitting at white space makes the comparisons independent of how a tool pads its columns.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The width is a minimum filled with zeros: 0x20 at width 8 gives 00000020, and width 0 adds no
// padding.
std::string Hex(uint32_t v, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", width, v);
  return text;
}

TEST(StandardTools, HeaderLayoutThroughOd) {
  ScratchFolder dir;
  for (const std::string& path : {WriteSample(dir), std::string(va::test::FixturesDir()) + "object/reset.oc"}) {
    SCOPED_TRACE(path);
    const C_ObjReader r = objtest::Read(path);
    const std::string n = std::to_string(r.Sections().size());
    // The section table is the last thing in the file, with 40 bytes per section, so its offset
    // follows from the file size: 1000 bytes with 8 sections would put it at 680.
    const std::string shoff = std::to_string(r.FileSize() - 40 * r.Sections().size());
    EXPECT_EQ(Words(Shell("od -An -tx1 -N16 '" + path + "'")),
              Words("7f 45 4c 46 00 01 02 00 00 00 00 00 00 00 00 00"));
    // Seven 32-bit words from offset 16, the sixth being the section table's offset. od reads them
    // in the host's byte order, so the expected numbers hold on a little-endian machine.
    EXPECT_EQ(Words(Shell("od -An -tu4 -j16 -N28 '" + path + "'")), Words("1 0 2 0 0 " + shoff + " 1"));
    // Six 16-bit fields that end the 56-byte header, among them its own size, the section entry
    // size of 40 and the section count.
    EXPECT_EQ(Words(Shell("od -An -tu2 -j44 -N12 '" + path + "'")), Words("56 0 0 40 " + n + " 1"));
  }
}

class StandardElfTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so machines without binutils report
    // these tests as skipped, not failed.
    if (!objtest::HaveTool("readelf") || !objtest::HaveTool("objdump")) GTEST_SKIP() << "binutils missing";
    object_ = WriteSample(dir_);
    elf_ = dir_ / "sample.elf";
    int status = -1;
    Shell("'" + std::string(va::test::TestDir()) + "ObjToElf32' '" + object_ + "' '" + elf_ + "'", &status);
    ASSERT_EQ(status, 0);
    // The reader takes the original object, not the copy, so expected values come from the source
    // format and the tests account for what the copy changes.
    reader_ = objtest::Read(object_);
  }
  // Standard output of the tool on the copy; its standard error must stay
  // empty (no warnings).
  std::string Tool(const std::string& command) {
    const std::string err = dir_ / "err.txt";
    std::string out = Shell(command + " '" + elf_ + "' 2>'" + err + "'");
    EXPECT_EQ(ScratchFolder::Read(err), "") << command;
    return out;
  }

  ScratchFolder dir_;
  std::string object_, elf_;
  C_ObjReader reader_;
};

TEST_F(StandardElfTools, RawObjectHasNoSectionsForReadelf) {
  // The widened header has zeros at offsets 32 and 48, where ELF32 keeps the section table's
  // offset and count, so readelf finds none. Its complaints are discarded here, since Tool would
  // count them as a failure.
  const std::string out = Shell("readelf -S '" + object_ + "' 2>/dev/null");
  EXPECT_NE(out.find("no sections"), std::string::npos) << out;
}

// The reader holds the original type while the copy holds it plus 0x80000000. readelf prints the
// distance from that base, so type 18 is expected as LOUSER+0x12.
std::string TypeName(uint32_t type) {
  switch (type) {
    case 0: return "NULL";
    case 1: return "PROGBITS";
    case 2: return "SYMTAB";
    case 3: return "STRTAB";
    default: return "LOUSER+0x" + Hex(type, 0);
  }
}

TEST_F(StandardElfTools, ReadelfListsTheReadersSections) {
  const std::string out = Tool("readelf -W -S");
  std::istringstream in(out);
  size_t seen = 0;
  for (std::string line; std::getline(in, line);) {
    // Section rows start with two blanks and a bracket; the column titles do too and are left out
    // by their [Nr].
    const size_t open = line.find("  [");
    if (open != 0 || line.find("[Nr]") != std::string::npos) continue;
    const size_t index = std::stoul(line.substr(3));
    ASSERT_LT(index, reader_.Sections().size());
    const C_ObjReader::Section& s = reader_.Sections()[index];
    std::vector<std::string> want = {TypeName(s.type),
                                     Hex(s.address, 8),
                                     Hex(index ? s.offset - 4 : 0, 6),
                                     Hex(s.size, 6),
                                     Hex(s.recordSize, 2)};
    // An empty flags column vanishes when the row is split into words, so it must not be expected
    // either; the same goes for an empty name.
    if (s.flags == 2) want.push_back("A");
    for (uint32_t v : {s.link, s.info, s.alignment}) want.push_back(std::to_string(v));
    if (!s.name.empty()) want.insert(want.begin(), s.name);
    std::vector<std::string> got = Words(line.substr(line.find(']') + 1));
    EXPECT_EQ(got, want) << line;
    ++seen;
  }
  // Guards against a changed listing format, where no row would match and the loop would pass
  // without comparing anything.
  EXPECT_EQ(seen, reader_.Sections().size()) << out;
}

TEST_F(StandardElfTools, ReadelfListsTheSymbols) {
  const std::string out = Tool("readelf -W -s");
  std::istringstream in(out);
  size_t seen = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = Words(line);
    // Symbol rows begin with a number and a colon. Seven words are enough because symbol 0 has no
    // name; the size test comes first so that w[0] is never read from an empty line.
    if (w.size() < 7 || w[0].back() != ':' || w[0] == "Num:") continue;
    const size_t index = std::stoul(w[0]);
    ASSERT_LT(index, reader_.Symbols().size());
    const C_ObjReader::Symbol& s = reader_.Symbols()[index];
    ++seen;
    if (index == 0) continue;
    EXPECT_EQ(w[1], Hex(s.value, 8)) << line;
    EXPECT_EQ(w[3], s.Type() == 3 ? "SECTION" : "NOTYPE") << line;
    // Local symbols come before global ones in the table, so the position alone decides the
    // binding.
    EXPECT_EQ(w[4], index >= reader_.FirstGlobal() ? "GLOBAL" : "LOCAL") << line;
    const std::string ndx = s.sectionIndex == 0 ? "UND"
                            : s.sectionIndex == C_ObjReader::kAbsoluteIndex ? "ABS"
                                                                           : std::to_string(s.sectionIndex);
    EXPECT_EQ(w[6], ndx) << line;
    // Must stop the test here, because the next check reads the eighth word.
    ASSERT_EQ(w.size(), 8u) << line;
    EXPECT_EQ(w[7], s.name) << line;
  }
  EXPECT_EQ(seen, reader_.Symbols().size()) << out;
  // The sample has every kind of section index.
  for (const char* text : {" UND EXT_RES", " ABS SIZE", " ABS DEREVORU", "SECTION LOCAL  DEFAULT    7 AUDIO_DATA"}) {
    EXPECT_NE(out.find(text), std::string::npos) << text;
  }
}

TEST_F(StandardElfTools, ReadelfStringDumpStartsWithTheObjectPath) {
  const std::vector<std::string> w = Words(Tool("readelf -p .strtab"));
  // The dump's title makes five words, so the first entry starts at the sixth. Its offset is 1
  // because a string table begins with an empty string. The path is compared as one word and so
  // must contain no blanks.
  ASSERT_GE(w.size(), 8u);
  EXPECT_EQ(w[5], "[");
  EXPECT_EQ(w[6], "1]");
  EXPECT_EQ(w[7], object_);
}

TEST_F(StandardElfTools, ObjdumpShowsTheEmittedBytes) {
  const std::string out = Tool("objdump -s -j CODE");
  EXPECT_NE(out.find("Contents of section CODE:"), std::string::npos) << out;
  // The five sample bytes, then FF where the length of 6 exceeds the data, then one byte for the
  // address reference, which stays 00 in the object.
  EXPECT_NE(out.find(" deadbeef 01ff00 "), std::string::npos) << out;
}

}  // namespace

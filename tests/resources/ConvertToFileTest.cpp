// The two resource output writers: the exact assembler texts, data lines
// against the standard hex-dump pipeline, equate lines of the object
// writer, the three ways a writer ends, and one call sequence through both
// writers giving the same bytes and labels.
#include "ObjectTestSupport.h"
#include "common/VtableSlot.h"
#include "resources/object/ConvertToAsmFile.h"
#include "resources/object/ConvertToObjFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using objtest::Read;
using objtest::SymbolIndex;

// The slots in the interface's documented order (the destructor takes two
// slots under this ABI, so the documented slot n is n + 1 here).
TEST(ConvertToFile, SlotsInOrder) {
  // With two destructor slots in front, the first documented function sits at 2 and the eleventh
  // at 12. Adding, removing or moving a virtual function shifts every later number, and a caller
  // built against the old table would reach the wrong function.
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WriteHeader), 2u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WritePublic), 3u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WriteSection), 4u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WriteLabel), 5u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WriteLine), 6u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WriteData), 7u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WriteExtern), 8u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::WriteAddrByte), 9u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::DefineSymbol), 10u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::Finish), 11u);
  EXPECT_EQ(VtableSlot(&C_ConvertToFile::Abandon), 12u);
}

// The text one call sequence gives.
std::string AsmText(const std::function<void(C_ConvertToFile&)>& calls) {
  // The writer is declared after the folder and so is destroyed first. Finish has to come before
  // the read, because the text reaches its path only when the writer ends.
  ScratchFolder dir;
  C_ConvertToAsmFile w((dir / "out.asm").c_str());
  EXPECT_TRUE(w.IsOpen());
  calls(w);
  EXPECT_EQ(w.Finish(), 1);
  return ScratchFolder::Read(dir / "out.asm");
}

// Each case runs on a fresh writer, so the expected text is the whole file that one call produces,
// and the call itself must answer 1.
TEST(ConvertToAsmFile, ExactTexts) {
  // Nine bytes, one more than a data line holds, so the case that writes all of them has to wrap
  // to a second line.
  const uint8_t data[] = {0x12, 0x34, 0xA5, 0x00, 0xFF, 0x7E, 0x01, 0x80, 0x99};
  struct Case {
    const char* name;
    std::function<int(C_ConvertToFile&)> call;
    std::string text;
  };
  // Twelve characters: four spaces, "DB" and six spaces. ParseText below cuts the same twelve off,
  // so the two must change together.
  const std::string prefix = "    DB      ";
  // The third argument of WriteAddrByte picks the operator: 0, 1 and 2 have one each, and 3 leaves
  // only the tab before the label. Data takes eight bytes to a line and is filled with FFH up to
  // the size. With count 2 and size 10 that is 12H, 34H and six fills, then two fills on a second
  // line, with no separator at a line's end.
  const std::vector<Case> cases = {
      {"header", [](C_ConvertToFile& w) { return w.WriteHeader("K720A"); },
       "    CHIP K720A\n    LONGA OFF\n    LONGI OFF\n    LINEAR ON\n    SYMBOLS\n    DEBUG ASM\n"},
      {"public", [](C_ConvertToFile& w) { return w.WritePublic("VOICE_RES"); }, "    PUBLIC  VOICE_RES\n"},
      {"extern", [](C_ConvertToFile& w) { return w.WriteExtern("_T_@1@_"); }, "    EXTERN  _T_@1@_\n"},
      {"section", [](C_ConvertToFile& w) { return w.WriteSection("AUDIO_DATA"); },
       "    AUDIO_DATA:      SECTION\n"},
      {"label", [](C_ConvertToFile& w) { return w.WriteLabel("VOICE_RES"); }, "VOICE_RES:\n"},
      {"line", [](C_ConvertToFile& w) { return w.WriteLine("N EQU 5"); }, "N EQU 5\n"},
      {"low byte", [](C_ConvertToFile& w) { return w.WriteAddrByte("B", "LBL", 0, 4); }, prefix + ".LOW.\tLBL\n"},
      {"high byte", [](C_ConvertToFile& w) { return w.WriteAddrByte("B", "LBL", 1, 4); }, prefix + ".HIGH.\tLBL\n"},
      {"third byte", [](C_ConvertToFile& w) { return w.WriteAddrByte("B", "LBL", 2, 4); }, prefix + ".HIGH8.\tLBL\n"},
      {"other part", [](C_ConvertToFile& w) { return w.WriteAddrByte("B", "LBL", 3, 4); }, prefix + "\tLBL\n"},
      {"define symbol", [](C_ConvertToFile& w) { return w.DefineSymbol("S", 3); }, ""},
      {"data 0 of 3", [&](C_ConvertToFile& w) { return w.WriteData(data, 0, 3); }, prefix + "FFH, FFH, FFH\n"},
      {"data 2 of 10", [&](C_ConvertToFile& w) { return w.WriteData(data, 2, 10); },
       prefix + "12H, 34H, FFH, FFH, FFH, FFH, FFH, FFH\n" + prefix + "FFH, FFH\n"},
      {"data 8 of 8", [&](C_ConvertToFile& w) { return w.WriteData(data, 8, 8); },
       prefix + "12H, 34H, A5H, 00H, FFH, 7EH, 01H, 80H\n"},
      {"data 9 of 9", [&](C_ConvertToFile& w) { return w.WriteData(data, 9, 9); },
       prefix + "12H, 34H, A5H, 00H, FFH, 7EH, 01H, 80H\n" + prefix + "99H\n"},
      {"data of size 0", [&](C_ConvertToFile& w) { return w.WriteData(data, 0, 0); }, ""},
  };
  for (const Case& c : cases) {
    int result = 0;
    // AsmText takes a callback that returns nothing, so the call's own answer comes out through
    // the captured result.
    EXPECT_EQ(AsmText([&](C_ConvertToFile& w) { result = c.call(w); }), c.text) << c.name;
    EXPECT_EQ(result, 1) << c.name;
  }
}

TEST(ConvertToAsmFile, CountAboveTheSizeIsRefused) {
  const uint8_t data[4] = {};
  // It starts at 1 so that the 0 expected below can only come from the refused call. AsmText still
  // expects Finish to give 1, so a refusal adds no text but does not fail the writer.
  int result = 1;
  EXPECT_EQ(AsmText([&](C_ConvertToFile& w) { result = w.WriteData(data, 4, 3); }), "");
  EXPECT_EQ(result, 0);
}

// The data lines equal those of xxd and sed over the same bytes.
TEST(ConvertToAsmFile, DataLinesMatchTheHexDumpPipeline) {
  if (!objtest::HaveTool("xxd") || !objtest::HaveTool("sed")) GTEST_SKIP() << "xxd or sed missing";
  ScratchFolder dir;
  std::string bytes;
  uint32_t x = 7;
  // 1001 is 125 full lines of eight and one byte over, so the comparison also covers a short last
  // line.
  for (int i = 0; i < 1001; ++i) {
    // The unsigned product wraps modulo 2^32, and the fixed seed gives the same bytes on every
    // run. The byte is taken from bits 16 to 23 because the lowest bits of such a generator repeat
    // after a short cycle.
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 16);
  }
  dir.Write("in.rbf", bytes);
  const std::string text = AsmText([&](C_ConvertToFile& w) {
    w.WriteData(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                static_cast<uint32_t>(bytes.size()));
  });
  // xxd prints eight bytes a line as plain upper-case hex. sed then puts "H, " after each pair,
  // drops the last separator and adds the prefix: 12A5 becomes "12H, A5H, ", then "12H, A5H", then
  // the finished DB line.
  const std::string reference = objtest::Shell(
      "xxd -p -u -c 8 '" + (dir / "in.rbf") +
      "' | sed -E 's/(..)/\\1H, /g; s/, $//; s/^/    DB      /'");
  EXPECT_EQ(text, reference);
}

TEST(ConvertToAsmFile, WriterWithoutItsFileAnswersZero) {
  ScratchFolder dir;
  // The parent folder does not exist, so the file cannot be opened. The object can still be
  // called, and its answers have to carry the failure.
  C_ConvertToAsmFile w((dir / "missing/out.asm").c_str());
  const uint8_t b = 1;
  EXPECT_FALSE(w.IsOpen());
  EXPECT_EQ(w.WriteHeader("C"), 0);
  EXPECT_EQ(w.WritePublic("L"), 0);
  EXPECT_EQ(w.WriteSection("S"), 0);
  EXPECT_EQ(w.WriteLabel("L"), 0);
  EXPECT_EQ(w.WriteLine("x"), 0);
  EXPECT_EQ(w.WriteData(&b, 1, 1), 0);
  // Even a call with nothing to write answers 0, so success depends on the open file and not on
  // the number of bytes.
  EXPECT_EQ(w.WriteData(&b, 0, 0), 0);
  EXPECT_EQ(w.WriteExtern("E"), 0);
  EXPECT_EQ(w.WriteAddrByte("B", "L", 0, 0), 0);
  // The exception: this writer produces no text for a defined symbol, so the call answers 1 even
  // without a file.
  EXPECT_EQ(w.DefineSymbol("S", 1), 1);
  EXPECT_EQ(w.Finish(), 0);
}

TEST(ConvertToAsmFile, FinishAbandonAndTheDestructor) {
  ScratchFolder dir;
  const std::string path = dir / "out.asm";
  dir.Write("out.asm", "old\n");
  {
    C_ConvertToAsmFile w(path.c_str());
    w.WriteLabel("NEW");
    w.Abandon();
    // After Abandon the writer takes no more text, and its destructor must not replace the old
    // file either.
    EXPECT_EQ(w.WriteLabel("MORE"), 0);
  }
  EXPECT_EQ(ScratchFolder::Read(path), "old\n");
  {
    // Neither Finish nor Abandon is called here, so it is the destructor that puts the new text in
    // place. A caller that wants the old file kept has to call Abandon.
    C_ConvertToAsmFile w(path.c_str());
    w.WriteLabel("NEW");
    EXPECT_EQ(ScratchFolder::Read(path), "old\n");  // nothing replaced before the end
  }
  EXPECT_EQ(ScratchFolder::Read(path), "NEW:\n");
  // The folder holds the output alone, so neither end left a temporary file behind.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.asm"});
}

TEST(ConvertToAsmFile, FailedReplaceReportsAndKeepsTheFolder) {
  ScratchFolder dir;
  // A folder with something in it stands at the output path, and a file cannot replace it. Writing
  // still succeeds, and only Finish shows the failure, so callers must check its answer.
  ASSERT_TRUE(platform::CreateDirectories(dir / "out.asm/inner"));
  C_ConvertToAsmFile w((dir / "out.asm").c_str());
  EXPECT_EQ(w.WriteLabel("L"), 1);
  EXPECT_EQ(w.Finish(), 0);
  EXPECT_TRUE(platform::IsDirectory(dir / "out.asm/inner"));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.asm"});
}

// ---- The object writer -----------------------------------------------------

// Runs the calls on an object writer of "o.oc" and reads the object.
C_ObjReader ObjectOf(const ScratchFolder& dir, const std::function<void(C_ConvertToFile&)>& calls) {
  // The folder belongs to the caller, so the object stays readable after the writer is gone. The
  // second constructor argument ends up as the object's header value, as the test with 7 further
  // down shows.
  C_ConvertToObjFile w((dir / "o.oc").c_str(), 0);
  calls(w);
  EXPECT_EQ(w.Finish(), 1);
  C_ObjReader r = Read(dir / "o.oc");
  objtest::ExpectWriterInvariants(r);
  return r;
}

TEST(ConvertToObjFile, EquateLines) {
  struct Case {
    const char* line;
    int result;
    const char* name;  // the symbol made
    uint32_t value;
  };
  // The keyword may be in either case and may have tabs around it. Values may be decimal, 0x hex,
  // hex with H or binary with B: 1FH is 16 + 15 = 31 and 101B is 4 + 1 = 5.
  const Case cases[] = {
      {"VOICE_SIZE EQU 0x1F", 1, "VOICE_SIZE", 31},
      {"  \tVOICE_SIZE EQU 1FH  \t", 1, "VOICE_SIZE", 31},
      {"VOICE_SIZE  EQU 12", 1, "VOICE_SIZE ", 12},      // a second space stays in the name
      {"N\tequ\t101B", 1, "N", 5},
      {"FREQUENCY EQU 5", 1, "FREQUENCY", 5},            // "EQU" inside the name does not count
      {"EQUAL EQU 7", 1, "EQUAL", 7},
      {"; a comment", 0, nullptr, 0},
      {"EQU 5", 0, nullptr, 0},                           // no name
      {"X EQU", 0, nullptr, 0},                           // no value
      {"X EQU   ", 0, nullptr, 0},
      {"X EQUATE 5", 0, nullptr, 0},                      // no separate keyword
      {"X EQU five", 0, nullptr, 0},
      {"", 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ScratchFolder dir;
    // Starts at -1, which no case expects, so a call that never ran cannot pass for an accepted or
    // a refused line.
    int result = -1;
    const C_ObjReader r = ObjectOf(dir, [&](C_ConvertToFile& w) { result = w.WriteLine(c.line); });
    EXPECT_EQ(result, c.result);
    if (!c.name) {
      // Five is the count of an object to which no call added a symbol, so a refused line must
      // leave nothing behind.
      EXPECT_EQ(r.Symbols().size(), 5u);
      continue;
    }
    const int i = SymbolIndex(r, c.name);
    // Record 0 of an ELF symbol table is the reserved empty one, so a named symbol must have a
    // higher index. The assertion also guards the indexing below.
    ASSERT_GT(i, 0);
    EXPECT_EQ(r.Symbols()[i].value, c.value);
    // An equate is a plain number and belongs to no section, unlike a label or a defined symbol.
    // Binding 1 is global in ELF.
    EXPECT_EQ(r.Symbols()[i].sectionIndex, C_ObjReader::kAbsoluteIndex);
    EXPECT_EQ(r.Symbols()[i].Binding(), 1);
  }
  C_ConvertToObjFile w("unused.oc", 0);
  EXPECT_EQ(w.WriteLine(nullptr), 0);
  // Without this the destructor would write unused.oc into the current directory.
  w.Abandon();
}

TEST(ConvertToObjFile, RefusedCalls) {
  ScratchFolder dir;
  const C_ObjReader r = ObjectOf(dir, [](C_ConvertToFile& w) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(w.WriteData(bytes, 4, 3), 0);  // count above the size
    // The object writer has to know the name already, from a label or an extern, whereas the
    // assembler writer puts any name into its text.
    EXPECT_EQ(w.WriteAddrByte("B", "UNKNOWN", 0, 0), 0);
    EXPECT_EQ(w.WriteLine("DATA EQU 5"), 0);
    EXPECT_EQ(w.WriteLine("DEREVORU EQU 1"), 0);
    EXPECT_EQ(w.WriteExtern("CODE"), 0);
    EXPECT_EQ(w.WriteLabel("PAGE0"), 0);
    // These two are accepted but add no symbol, as the count after the calls shows.
    EXPECT_EQ(w.WriteHeader("ANY"), 1);
    EXPECT_EQ(w.WritePublic("ANY"), 1);
  });
  EXPECT_EQ(objtest::SectionBody(r, "CODE"), "");
  EXPECT_EQ(r.Symbols().size(), 5u);
}

TEST(ConvertToObjFile, DataAddressBytesAndSymbols) {
  ScratchFolder dir;
  const C_ObjReader r = ObjectOf(dir, [](C_ConvertToFile& w) {
    const uint8_t bytes[2] = {0xA5, 0x5A};
    EXPECT_EQ(w.WriteSection("AUDIO"), 1);
    EXPECT_EQ(w.WriteLabel("START"), 1);
    EXPECT_EQ(w.WriteData(bytes, 2, 5), 1);
    EXPECT_EQ(w.WriteExtern("EXT"), 1);
    EXPECT_EQ(w.WriteAddrByte("START", "EXT", 2, 5), 1);
    EXPECT_EQ(w.DefineSymbol("AT", 3), 1);
  });
  // Two data bytes, three FF fills up to size 5, then the address byte's zero placeholder at
  // offset 5, where the relocation points. The explicit length 6 keeps that last zero in the
  // string.
  EXPECT_EQ(objtest::SectionBody(r, "AUDIO"), std::string("\xA5\x5A\xFF\xFF\xFF\x00", 6));
  ASSERT_EQ(r.Relocations().size(), 1u);
  EXPECT_EQ(r.Relocations()[0].offset, 5u);
  EXPECT_EQ(r.Expressions().back().operation, 14u);
  EXPECT_EQ(r.Expressions()[3].operand, 16u);
  // The value is an offset from the start of the current section. It stays 3 although six bytes
  // have been written by then.
  const C_ObjReader::Symbol& at = r.Symbols()[SymbolIndex(r, "AT")];
  EXPECT_EQ(at.value, 3u);
  EXPECT_EQ(at.sectionIndex, r.FindSection("AUDIO"));
  EXPECT_EQ(at.Binding(), 1);
}

// Bytes taken from files are read only when the object is written, through
// the writer's own descriptors, between held bytes and across files; the
// object is the one the same bytes written as data give.
TEST(ConvertToObjFile, FileDataGivesTheSameObjectAsData) {
  ScratchFolder dir;
  std::string a(300 * 1024, '\0');
  // The i / 509 term shifts the pattern as it goes on, so it does not simply repeat every 256
  // bytes and a read from a wrong offset shows up.
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i * 31 + i / 509);
  const std::string b = "\x10\x20\x30\x40";
  const int fdA = open(dir.Write("a.bin", a).c_str(), O_RDONLY);
  const int fdB = open(dir.Write("b.bin", b).c_str(), O_RDONLY);
  ASSERT_GE(fdA, 0);
  ASSERT_GE(fdB, 0);
  const auto bytes = [](const std::string& s, size_t at) {
    return reinterpret_cast<const uint8_t*>(s.data()) + at;
  };
  const uint8_t held[] = {1, 2, 3};
  // The long piece starts at 5 and seven more bytes follow it, so reading ends at 290012, inside
  // the file's 307200 bytes.
  const uint32_t longCount = 290000;

  C_ConvertToObjFile fromFiles((dir / "files.oc").c_str(), 0);
  C_ConvertToObjFile fromData((dir / "data.oc").c_str(), 0);
  for (C_ConvertToObjFile* w : {&fromFiles, &fromData}) {
    const bool files = w == &fromFiles;
    ASSERT_EQ(w->WriteSection("AUDIO_DATA"), 1);
    ASSERT_EQ(w->WriteData(held, 3, 3), 1);
    ASSERT_EQ(w->WriteLabel("AFTER_HELD"), 1);
    ASSERT_EQ(files ? w->WriteFileData(fdA, 5, longCount, longCount)
                    : w->WriteData(bytes(a, 5), longCount, longCount),
              1);
    ASSERT_EQ(w->WriteLabel("AFTER_LONG"), 1);
    // The bytes that follow in the file, then a fill.
    ASSERT_EQ(files ? w->WriteFileData(fdA, 5 + longCount, 7, 17)
                    : w->WriteData(bytes(a, 5 + longCount), 7, 17),
              1);
    ASSERT_EQ(w->WriteData(held, 2, 2), 1);
    ASSERT_EQ(files ? w->WriteFileData(fdB, 0, 4, 4) : w->WriteData(bytes(b, 0), 4, 4), 1);
    ASSERT_EQ(files ? w->WriteFileData(fdA, 0, 1, 1) : w->WriteData(bytes(a, 0), 1, 1), 1);
    ASSERT_EQ(w->WriteSection("DATA"), 1);
    ASSERT_EQ(files ? w->WriteFileData(fdB, 1, 2, 2) : w->WriteData(bytes(b, 1), 2, 2), 1);
    // Held bytes between two pieces that follow each other in the file.
    ASSERT_EQ(w->WriteData(held, 1, 1), 1);
    ASSERT_EQ(files ? w->WriteFileData(fdB, 3, 1, 1) : w->WriteData(bytes(b, 3), 1, 1), 1);
    ASSERT_EQ(w->WriteLabel("END"), 1);
    EXPECT_EQ(w->WriteFileData(fdB, 0, 3, 2), 0);  // a count above the size
  }
  // Closed before Finish on purpose: the bytes are read only then, so the writer must not depend
  // on the caller's descriptors.
  close(fdA);
  close(fdB);
  ASSERT_EQ(fromFiles.Finish(), 1);
  ASSERT_EQ(fromData.Finish(), 1);

  const C_ObjReader files = Read(dir / "files.oc"), data = Read(dir / "data.oc");
  objtest::ExpectWriterInvariants(files);
  const std::string audio = objtest::SectionBody(files, "AUDIO_DATA");
  EXPECT_EQ(audio.size(), 3 + longCount + 17 + 2 + 4 + 1);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 290027 bytes.
  EXPECT_TRUE(audio == objtest::SectionBody(data, "AUDIO_DATA"));
  EXPECT_EQ(objtest::SectionBody(files, "DATA"), b.substr(1, 2) + "\x01" + b.substr(3, 1));
  for (const char* label : {"AFTER_HELD", "AFTER_LONG", "END"}) {
    EXPECT_EQ(files.Symbols()[static_cast<size_t>(SymbolIndex(files, label))].value,
              data.Symbols()[static_cast<size_t>(SymbolIndex(data, label))].value)
        << label;
  }
}

// A file that no longer holds the bytes referred to when the object is
// written fails the writer, and the old object stays.
TEST(ConvertToObjFile, FileDataCutShortBeforeTheObjectIsWritten) {
  ScratchFolder dir;
  const std::string binary = dir.Write("in.bin", std::string(100, 'x'));
  dir.Write("out.oc", "old");
  const int fd = open(binary.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  C_ConvertToObjFile w((dir / "out.oc").c_str(), 0);
  ASSERT_EQ(w.WriteSection("DATA"), 1);
  ASSERT_EQ(w.WriteFileData(fd, 0, 100, 100), 1);
  close(fd);
  // Truncating changes the same file the writer holds open, so its own descriptor sees only 50 of
  // the 100 bytes it was promised.
  ASSERT_EQ(truncate(binary.c_str(), 50), 0);
  EXPECT_EQ(w.Finish(), 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "out.oc"), "old");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.bin", "out.oc"}));
}

TEST(ConvertToObjFile, SourceNameAndTheThreeEnds) {
  ScratchFolder dir;
  const std::string path = dir / "res.oc";
  dir.Write("res.oc", "old");
  {
    C_ConvertToObjFile w(path.c_str(), 0);
    w.WriteLabel("L");
    w.Abandon();
  }
  EXPECT_EQ(ScratchFolder::Read(path), "old");
  {
    // The destructor writes the object although no call was made, so this also shows what an empty
    // object contains.
    C_ConvertToObjFile w(path.c_str(), 7);  // neither finished nor abandoned
  }
  const C_ObjReader r = Read(path);
  EXPECT_EQ(r.HeaderValue(), 7u);
  EXPECT_EQ(r.Symbols().size(), 5u);
  // The source name is the output path with .oc turned into .app. It sits at offset 1, since an
  // ELF string table starts with an empty string at 0. The object's own path is stored the same
  // way in section 2.
  EXPECT_EQ(r.StringAt(static_cast<uint32_t>(r.FindSection(".filestrtab")), 1), dir / "res.app");
  EXPECT_EQ(r.StringAt(2, 1), path);

  ASSERT_TRUE(platform::CreateDirectories(dir / "dir.oc/inner"));
  C_ConvertToObjFile bad((dir / "dir.oc").c_str(), 0);
  EXPECT_EQ(bad.Finish(), 0);
  // Asking again must not turn the failure into a success.
  EXPECT_EQ(bad.Finish(), 0);
  EXPECT_TRUE(platform::IsDirectory(dir / "dir.oc/inner"));
}

// ---- Both writers ----------------------------------------------------------

// Section bytes and label offsets read back from the assembler text.
struct TextImage {
  // Keyed by section name, so text that returns to an earlier section goes on at the end of that
  // body.
  std::map<std::string, std::string> bodies;
  std::map<std::string, std::pair<std::string, uint32_t>> labels;  // section, offset
};

TextImage ParseText(const std::string& text) {
  TextImage image;
  std::string section = "CODE";
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t sectionAt = line.find(":      SECTION");
    if (sectionAt != std::string::npos) {
      // Cuts off the four leading spaces and stops at the colon: for AUDIO_DATA the match is at
      // 14, which leaves ten characters.
      section = line.substr(4, sectionAt - 4);
    } else if (!line.empty() && line.back() == ':') {
      image.labels[line.substr(0, line.size() - 1)] = {section, static_cast<uint32_t>(image.bodies[section].size())};
    } else if (line.rfind("    DB      ", 0) == 0) {
      const std::string items = line.substr(12);
      // Only address byte lines have a tab after the prefix. The object holds a zero byte there,
      // so the same byte is added here to keep later offsets equal.
      if (items.find('\t') != std::string::npos) {
        image.bodies[section] += '\0';  // an address byte: the placeholder
        continue;
      }
      // An item with its separator, such as "12H, ", is five characters long, so the hex digits
      // start at 0, 5, 10 and so on.
      for (size_t at = 0; at < items.size(); at += 5) {
        image.bodies[section] += static_cast<char>(std::stoi(items.substr(at, 2), nullptr, 16));
      }
    }
  }
  // Header, PUBLIC and EXTERN lines match no branch above and add neither bytes nor labels.
  return image;
}

TEST(ConvertToFile, BothWritersAgree) {
  const auto calls = [](C_ConvertToFile& w) {
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    w.WriteHeader("K720A");
    w.WriteExtern("OTHER_RES");
    w.WriteSection("AUDIO_DATA");
    w.WritePublic("A_RES");
    w.WriteLabel("A_RES");
    w.WriteData(bytes.data(), 300, 301);
    w.WriteLabel("A_END");
    w.WriteSection("DATA");
    w.WriteLabel("TABLE");
    w.WriteAddrByte("TABLE", "OTHER_RES", 0, 0);
    w.WriteAddrByte("TABLE", "A_RES", 1, 1);
    w.WriteData(bytes.data() + 5, 3, 3);
    // Going back to a section must continue it. The first visit left 300 bytes and one fill, so
    // B_RES lands at 301, the same offset as A_END.
    w.WriteSection("AUDIO_DATA");
    w.WriteLabel("B_RES");
    w.WriteData(bytes.data(), 17, 20);
  };
  const TextImage text = ParseText(AsmText(calls));
  ScratchFolder dir;
  const C_ObjReader r = ObjectOf(dir, calls);
  for (const auto& [section, body] : text.bodies) {
    EXPECT_EQ(objtest::SectionBody(r, section), body) << section;
  }
  // A_RES, A_END, TABLE and B_RES; the extern has no place in the text and is not counted.
  ASSERT_EQ(text.labels.size(), 4u);
  for (const auto& [label, place] : text.labels) {
    const int i = SymbolIndex(r, label);
    ASSERT_GT(i, 0) << label;
    EXPECT_EQ(r.Symbols()[i].value, place.second) << label;
    EXPECT_EQ(r.Symbols()[i].sectionIndex, r.FindSection(place.first)) << label;
  }
  // One for each address byte: a label of the object itself needs a relocation just as the extern
  // does.
  EXPECT_EQ(r.Relocations().size(), 2u);
}

}  // namespace

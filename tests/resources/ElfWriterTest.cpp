// The object file writer on its own: the header and section layout, the
// section limits of the format, symbol records, line records, and writes
// that fail (an uncreatable path, a file-size limit) without touching the
// old object.
#include "ObjectTestSupport.h"
#include "resources/object/ElfWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

using objtest::Read;

// Before Init the writer makes nothing: a code section only takes its
// number, and the write gives 0 without making a file or touching the one
// there.
TEST(ElfWriter, WritesNothingBeforeInit) {
  ScratchFolder dir;
  C_ElfWriter w;
  EXPECT_EQ(w.AddCodeSection("CODE", 0, 1, 0), 0);
  EXPECT_EQ(w.SetSymbol(1, "A", 0, 0, 4), -1);
  EXPECT_EQ(w.Write((dir / "a.oc").c_str()), 0);
  EXPECT_FALSE(platform::FileExists(dir / "a.oc"));
  ASSERT_TRUE(platform::WriteWholeFile(dir / "b.oc", "old"));
  EXPECT_EQ(w.Write((dir / "b.oc").c_str()), 0);
  std::string kept;
  ASSERT_TRUE(platform::ReadWholeFile(dir / "b.oc", &kept));
  EXPECT_EQ(kept, "old");
  EXPECT_EQ(w.Init(0, nullptr, 0, 0), -1);
  EXPECT_EQ(w.Write((dir / "a.oc").c_str()), 0);  // a failed Init leaves it so
  EXPECT_FALSE(platform::FileExists(dir / "a.oc"));
}

TEST(ElfWriter, HeaderFieldsAndLayout) {
  ScratchFolder dir;
  C_ElfWriter w;
  ASSERT_EQ(w.Init(0x1234, "obj.oc", 1, 1), 0);
  EXPECT_EQ(w.AddCodeSection("CODE", 0, 1, 0), 0);
  EXPECT_EQ(w.AddCodeSection("ROM", 0x8000, 1, 2), 1);
  w.CodeSection(1)->Add("\x01\x02\x03", 3);
  ASSERT_EQ(w.SetSymbol(1, "LOC", 7, 0, 4), 0);
  ASSERT_EQ(w.SetSymbol(3, "GLOB", 9, 0, 5), 0);
  ASSERT_EQ(w.Write((dir / "obj.oc").c_str()), 0);

  const C_ObjReader r = Read(dir / "obj.oc");
  objtest::ExpectWriterInvariants(r);
  EXPECT_EQ(r.HeaderValue(), 0x1234u);
  const std::vector<std::string> names = {"", ".shstrndx", ".strtab", ".symtab", "CODE", "ROM", ".filestrtab"};
  ASSERT_EQ(r.Sections().size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(r.Sections()[i].name, names[i]);
  // A section made at an address keeps it and links the symbol names.
  const C_ObjReader::Section& rom = r.Sections()[5];
  EXPECT_EQ(rom.address, 0x8000u);
  EXPECT_EQ(rom.link, 2u);
  EXPECT_EQ(rom.flags, 2u);
  EXPECT_EQ(r.Sections()[4].address, 0xFFFFFFFFu);
  EXPECT_EQ(r.Sections()[4].link, 0u);
  EXPECT_EQ(objtest::SectionBody(r, "ROM"), std::string("\x01\x02\x03"));
  // One local, one global: four records, globals from 3; record 2 (the
  // writer's spare local) stays empty.
  ASSERT_EQ(r.Symbols().size(), 4u);
  EXPECT_EQ(r.FirstGlobal(), 3u);
  EXPECT_EQ(r.Symbols()[1].name, "LOC");
  EXPECT_EQ(r.Symbols()[3].name, "GLOB");
  EXPECT_EQ(r.Symbols()[3].Binding(), 1);
  EXPECT_EQ(r.StringAt(2, 1), "obj.oc");
}

// Large bodies take their chunks from the writer's blocks, which grow from
// heap blocks to huge-page ones: sections filled in turns, in pieces of odd
// sizes, keep every byte in order across the blocks' edges.
TEST(ElfWriter, LargeBodiesFilledInTurnsKeepTheirBytes) {
  ScratchFolder dir;
  std::string expected[3];
  {
    C_ElfWriter w;
    ASSERT_EQ(w.Init(0, "big.oc", 0, 0), 0);
    for (int n = 0; n < 3; ++n) ASSERT_EQ(w.AddCodeSection(("BIG" + std::to_string(n)).c_str(), 0, 1, 0), n);
    uint32_t seed = 1;
    for (size_t piece = 0; piece < 700; ++piece) {
      const int n = static_cast<int>(piece % 3);
      std::string bytes(1000 + piece * 37 % 13001, '\0');
      for (char& c : bytes) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
      w.CodeSection(n)->Add(bytes.data(), bytes.size());
      expected[n] += bytes;
    }
    ASSERT_EQ(w.Write((dir / "big.oc").c_str()), 0);
  }
  ASSERT_GT(expected[0].size() + expected[1].size() + expected[2].size(), size_t{4} << 20);
  const C_ObjReader r = Read(dir / "big.oc");
  objtest::ExpectWriterInvariants(r);
  for (int n = 0; n < 3; ++n) {
    EXPECT_TRUE(objtest::SectionBody(r, "BIG" + std::to_string(n)) == expected[n]) << n;
  }
}

TEST(ElfWriter, SymbolIndexOutsideTheTableIsRefused) {
  C_ElfWriter w;
  ASSERT_EQ(w.Init(0, "o", 2, 1), 0);  // records 0..4
  for (uint32_t index : {0u, 5u, 6u, 0xFFFFFFFFu}) EXPECT_EQ(w.SetSymbol(index, "X", 0, 0, 4), -1) << index;
  EXPECT_EQ(w.SetSymbol(4, "X", 0, 0, 4), 0);
  EXPECT_EQ(w.SetSymbol(4, nullptr, 0, 0, 4), -1);
}

TEST(ElfWriter, LineRecordsGetTheirOwnSections) {
  ScratchFolder dir;
  C_ElfWriter w;
  ASSERT_EQ(w.Init(0, "l.oc", 0, 0), 0);
  for (const char* name : {"CODE", "DATA", "PAGE0"}) w.AddCodeSection(name, 0, 1, 0);
  w.CodeSection(0)->Add("\xEA\xEA", 2);
  w.CodeSection(2)->Add("\x60", 1);
  const uint32_t file = w.AddSourceFile("main.asm");
  EXPECT_EQ(w.AddLine(0, 0, 10, file), 0);
  EXPECT_EQ(w.AddLine(0, 2, 11, file), 0);
  EXPECT_EQ(w.AddLine(2, 0, 3, file), 0);
  EXPECT_EQ(w.AddLine(2, 2, 4, file), -1);      // past the section's bytes
  EXPECT_EQ(w.AddLine(3, 0, 4, file), -1);      // no such section
  EXPECT_EQ(w.AddLine(0, 0, 4, 1000), -1);      // file name outside the table
  ASSERT_EQ(w.Write((dir / "l.oc").c_str()), 0);

  const C_ObjReader r = Read(dir / "l.oc");
  const int files = r.FindSection(".filestrtab");
  const int first = r.FindSection(".linetab");
  const int second = r.FindSection(".linetab1");
  ASSERT_GT(first, files);
  ASSERT_EQ(second, first + 1);
  EXPECT_EQ(r.Sections()[first].info, 4u);
  EXPECT_EQ(r.Sections()[second].info, 6u);
  EXPECT_EQ(r.Sections()[first].link, static_cast<uint32_t>(files));
  EXPECT_EQ(r.Sections()[first].recordSize, 12u);
  ASSERT_EQ(r.Lines().size(), 3u);
  EXPECT_EQ(r.Lines()[1].codeOffset, 2u);
  EXPECT_EQ(r.Lines()[1].line, 11u);
  EXPECT_EQ(r.Lines()[2].file, "main.asm");
}

TEST(ElfWriter, TwoSectionsOfOneNameShareItsString) {
  ScratchFolder dir;
  C_ElfWriter w;
  ASSERT_EQ(w.Init(0, "s.oc", 0, 0), 0);
  w.AddCodeSection("AUDIO_DATA", 0, 1, 0);
  w.AddCodeSection("AUDIO_DATA", 0, 1, 0);
  ASSERT_EQ(w.Write((dir / "s.oc").c_str()), 0);
  const C_ObjReader r = Read(dir / "s.oc");
  EXPECT_EQ(r.Sections()[4].nameOffset, r.Sections()[5].nameOffset);
  const std::string names(r.Body(1));
  EXPECT_EQ(names.find("AUDIO_DATA"), names.rfind("AUDIO_DATA"));
}

// Code-section indexes stop below 0xFF00, where the reserved indexes begin
// (0xFFF1 is "absolute"); the section count is a 16-bit field.
TEST(ElfWriter, SectionLimitsOfTheFormat) {
  ScratchFolder dir;
  C_ElfWriter w;
  ASSERT_EQ(w.Init(0, "big.oc", 0, 0), 0);
  const int last = 0xFEFF - C_ElfWriter::kFirstCodeIndex;
  for (int n = 0; n <= last; ++n) ASSERT_EQ(w.AddCodeSection("S", 0, 1, 0), n);
  EXPECT_EQ(w.AddCodeSection("S", 0, 1, 0), -1);
  EXPECT_EQ(w.CodeSectionCount(), last + 1);
  // 0xFF00 code sections and the fixed ones fit ...
  const std::string path = dir / "big.oc";
  EXPECT_EQ(w.Write(path.c_str()), 0);
  EXPECT_EQ(Read(path).Sections().size(), 0xFF00u + 1);  // ... with ".filestrtab"
  // ... but not once their line tables push the count past 65535.
  const uint32_t file = w.AddSourceFile("f");
  for (int n = 0; n < 0xFF; ++n) ASSERT_EQ(w.AddLine(n, 0, 1, file), 0);
  const std::string before = ScratchFolder::Read(path);
  EXPECT_EQ(w.Write(path.c_str()), -1);
  EXPECT_EQ(ScratchFolder::Read(path), before);
}

TEST(ElfWriter, UncreatablePathKeepsWhatIsThere) {
  ScratchFolder dir;
  C_ElfWriter w;
  ASSERT_EQ(w.Init(0, "x.oc", 0, 0), 0);
  // A non-empty folder where the file should go.
  ASSERT_TRUE(platform::CreateDirectories(dir / "x.oc/inner"));
  EXPECT_EQ(w.Write((dir / "x.oc").c_str()), -1);
  EXPECT_TRUE(platform::IsDirectory(dir / "x.oc/inner"));
  EXPECT_EQ(dir.List(), std::vector<std::string>{"x.oc"});  // no temporary file left
  EXPECT_EQ(w.Write((dir / "missing/x.oc").c_str()), -1);
}

// A write that fails halfway (the file-size limit, EFBIG) leaves the old
// object as it was. Run in a child, whose limit does not reach the tests.
TEST(ElfWriter, WriteFailingHalfwayKeepsTheOldObject) {
  ScratchFolder dir;
  const std::string path = dir / "old.oc";
  const std::string old(300, 'o');
  dir.Write("old.oc", old);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    C_ElfWriter w;
    w.Init(0, "old.oc", 0, 0);
    w.AddCodeSection("CODE", 0, 1, 0);
    const std::string bytes(20000, '\x5A');
    w.CodeSection(0)->Add(bytes.data(), bytes.size());
    const int result = w.Write(path.c_str());
    _exit(result == -1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not report its failure";
  EXPECT_EQ(ScratchFolder::Read(path), old);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"old.oc"});
}

}  // namespace

// The object reader on damaged files: each damage is refused with an error
// that names the file and the field, never read past; bytes after the
// section header table are accepted.
#include "ObjectTestSupport.h"
#include "resources/object/ElfWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An object with every kind of section: symbols, two code sections, one
// expression, one relocation, a line record.
std::string FullObject(const ScratchFolder& dir) {
  // The assembled object is small enough that the damage cases below can be worked out by hand:
  // four symbol records, four bytes of CODE, three expression records and one relocation. Changing
  // a count here shifts the numbers those cases expect in their errors.
  C_ElfWriter w;
  EXPECT_EQ(w.Init(0, "full.oc", 1, 1), 0);
  w.AddCodeSection("CODE", 0, 1, 0);
  w.AddCodeSection("DATA", 0, 1, 0);
  // The length is passed because the first byte is a NUL, which would end a plain C string at
  // once.
  w.CodeSection(0)->Add("\x00\x01\x02\x03", 4);
  C_ElfExpr expressions;
  // The three records are in postfix order: push the number 0, push the value of symbol 3, add the
  // two.
  expressions.AddRecord(C_ElfExpr::kNumber, 0);
  expressions.AddRecord(C_ElfExpr::kSymbol, 3);
  expressions.AddRecord(C_ElfExpr::kAdd, 0);
  w.SetExpressions(&expressions);
  // The relocation patches a field at offset 2 of the four code bytes with the value of expression
  // records 0 to 2, both ends included. The field is two bytes wide, so it ends exactly at the
  // last byte; the case that moves it to 3 relies on that.
  w.Relocations(0)->AddRecord(2, 15, 0, 2);
  // Record 2 is left unset on purpose of numbering: EXT sits in record 3, so the table holds
  // records 0 to 3 and index 4 is the first one outside it.
  w.SetSymbol(1, "LOCAL", 1, 0, 4);
  w.SetSymbol(3, "EXT", 0, 0, 0);
  EXPECT_EQ(w.AddLine(0, 4, 12, w.AddSourceFile("full.app")), 0);
  EXPECT_EQ(w.Write((dir / "full.oc").c_str()), 0);
  return ScratchFolder::Read(dir / "full.oc");
}

// Stores the value lowest byte first, the order of the object file: 9999 (0x270F) becomes 0F 27 00
// 00. Nothing checks the range, so the four bytes from `at` must already exist in the string.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
// The inverse of Put32, built from the highest byte down: 10 02 00 00 gives 0x210. The cast to
// uint8_t keeps a byte of 0x80 or more from being sign-extended into the upper bits.
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

TEST(ObjReader, TheFullObjectReads) {
  ScratchFolder dir;
  const std::string bytes = FullObject(dir);
  C_ObjReader r;
  ASSERT_TRUE(r.ReadBuffer(bytes.data(), bytes.size(), "full.oc")) << r.Error();
  EXPECT_EQ(r.Relocations().size(), 1u);
  EXPECT_EQ(r.Lines().size(), 1u);
  EXPECT_EQ(r.Lines()[0].file, "full.app");
  EXPECT_EQ(r.Symbols()[3].name, "EXT");
  // A trailing value after the header table is accepted.
  const std::string longer = bytes + std::string("\x01\x02\x03\x04", 4);
  ASSERT_TRUE(r.ReadBuffer(longer.data(), longer.size(), "clock.oc")) << r.Error();
  // The file size counts the four extra bytes, so for this input the header table no longer ends
  // at FileSize, as it does in a file straight from the writer.
  EXPECT_EQ(r.FileSize(), bytes.size() + 4);
}

// A reader that has accepted the good object supplies the positions of the fields to damage, so
// the cases hold no absolute offsets beyond the fixed file header. Positions are those of the good
// file, whatever a case has already changed in its copy.
TEST(ObjReader, DamagedFilesAreRefusedNamingTheField) {
  ScratchFolder dir;
  const std::string good = FullObject(dir);
  C_ObjReader layout;
  ASSERT_TRUE(layout.ReadBuffer(good.data(), good.size(), "full.oc"));
  const size_t table = layout.TableOffset();
  // Section headers are 40 bytes each, so CODE, section 4, has its header at table + 160. Within a
  // header the cases use +4 for the type, +16 body offset, +20 size, +24 link, +28 info and +36
  // record size. The name must exist: FindSection gives -1 for an unknown one, which the cast
  // would turn into a huge offset.
  const auto header = [&](const char* name) {
    return table + 40 * static_cast<size_t>(layout.FindSection(name));
  };
  // Record positions count from here. A symbol takes 16 bytes, so symbol 1 starts at +16 and its
  // section index is at +30; an expression record takes 8, so the operand of record 1 is at +12
  // and the operation of record 2 at +16.
  const auto body = [&](const char* name) {
    return static_cast<size_t>(layout.Sections()[layout.FindSection(name)].offset);
  };
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* error;  // a part of the expected text
  };
  // A damage must get past the checks made before the one it aims at, or another error appears
  // first. The offset 0xFFFFFFF0 is there for wraparound: adding a single 40-byte header in 32
  // bits would give 24, which looks well inside the file. The damages call `header` and `body` by
  // reference, so they may run only inside this test.
  const std::vector<Case> cases = {
      {"short file", [](std::string& b) { b.resize(55); }, "too short for the 56-byte header"},
      {"empty file", [](std::string& b) { b.clear(); }, "file of 0 bytes"},
      {"wrong magic", [](std::string& b) { b[1] = 'e'; }, "identification"},
      {"wrong class byte", [](std::string& b) { b[4] = 1; }, "identification"},
      {"wrong fixed word", [](std::string& b) { Put32(b, 24, 3); }, "header field 24 (fixed word) is 3, not 2"},
      {"wrong header size", [](std::string& b) { b[44] = 52; }, "header field 44 (header size) is 52"},
      {"one section", [](std::string& b) { b[52] = 1; b[53] = 0; }, "header field 52 (section count) is 1"},
      {"table past the end", [](std::string& b) { Put32(b, 36, Get32(b, 36) + 1); }, "past the end of the file"},
      {"table offset huge", [](std::string& b) { Put32(b, 36, 0xFFFFFFF0u); }, "past the end of the file"},
      {"bodies not up to the table", [&](std::string& b) { b.insert(table, 40, '\0'); Put32(b, 36, static_cast<uint32_t>(table + 40)); },
       "not at the section header table offset"},
      {"a gap between bodies", [&](std::string& b) { Put32(b, header(".strtab") + 16, Get32(b, header(".strtab") + 16) + 1); },
       "section 2: body offset"},
      {"section 0 not empty", [&](std::string& b) { b[table + 4] = 1; }, "section 0: header is not all zero"},
      {"string table without its first NUL", [&](std::string& b) { b[body(".strtab")] = 'x'; },
       "section 2: string table does not begin with a NUL"},
      {"string table without its last NUL", [&](std::string& b) { b[body(".strtab") - 1] = 'x'; },
       "section 1: string table does not end with a NUL"},
      {"section name outside its table", [&](std::string& b) { Put32(b, header("CODE"), 9999); },
       "section 4: name offset 9999 lies outside"},
      {"size not a multiple of the record", [&](std::string& b) {
         // Three edits keep the bodies adjoining, so that only the size check can object. The
         // string table grows by one byte, taking in the first byte of the all-zero symbol 0, and
         // therefore still ends with a NUL.
         Put32(b, header(".strtab") + 20, Get32(b, header(".strtab") + 20) + 1);
         // The symbol table starts one byte later and is one byte shorter, 64 - 1 = 63, so its end
         // stays where the next body begins.
         Put32(b, header(".symtab") + 16, Get32(b, header(".symtab") + 16) + 1);
         Put32(b, header(".symtab") + 20, Get32(b, header(".symtab") + 20) - 1);
       }, "(\".symtab\"): size 63 is not a multiple of its record size 16"},
      {"wrong record size", [&](std::string& b) { Put32(b, header(".exprtab") + 36, 7); }, "record size 7, expected 8"},
      {"symbol name outside its table", [&](std::string& b) { Put32(b, body(".symtab") + 16, 9999); },
       "symbol 1: name offset 9999"},
      {"symbol of no section", [&](std::string& b) { b[body(".symtab") + 16 + 14] = 100; }, "section index 100 names no section"},
      {"symbol 0 not empty", [&](std::string& b) { b[body(".symtab") + 4] = 1; }, "symbol 0 is not all zero"},
      {"symbol table linked to a code section", [&](std::string& b) { Put32(b, header(".symtab") + 24, 4); },
       "link 4 is not a string table"},
      {"first global past the table", [&](std::string& b) { Put32(b, header(".symtab") + 28, 5); }, "info (first global) 5"},
      {"expression of a symbol past the table", [&](std::string& b) { Put32(b, body(".exprtab") + 12, 4); },
       "record 1: symbol index 4 outside the symbol table"},
      {"unknown expression operation", [&](std::string& b) { Put32(b, body(".exprtab") + 16, 9); }, "unknown operation 9"},
      {"relocation of no code section", [&](std::string& b) { Put32(b, header(".relxeb") + 28, 2); }, "info 2 is not a code section"},
      {"relocation section index past the count", [&](std::string& b) { Put32(b, header(".relxeb") + 28, 999); },
       "info 999 is not a code section"},
      {"relocation not linked to the expressions", [&](std::string& b) { Put32(b, header(".relxeb") + 24, 0); },
       "link 0 is not the expression table"},
      {"patched field past the code", [&](std::string& b) { Put32(b, body(".relxeb"), 3); },
       "patched field at 3 lies outside section 4 (\"CODE\") (4 bytes)"},
      {"unknown field kind", [&](std::string& b) { b[body(".relxeb") + 10] = 8; }, "field kind 8"},
      {"expression records past the table", [&](std::string& b) { Put32(b, body(".relxeb") + 16, 3); },
       "expression records 0..3 outside"},
      {"expression records reversed", [&](std::string& b) { Put32(b, body(".relxeb") + 12, 2); Put32(b, body(".relxeb") + 16, 1); },
       "expression records 2..1"},
      {"line past the code", [&](std::string& b) { Put32(b, body(".linetab"), 5); }, "code offset 5 lies outside"},
      {"line file name outside", [&](std::string& b) { Put32(b, body(".linetab") + 8, 99); }, "file name offset 99"},
      {"line table linked to the symbols", [&](std::string& b) { Put32(b, header(".linetab") + 24, 3); }, "link 3 is not a string table"},
  };
  // Every case damages a new copy of the good bytes and uses a new reader, so neither damage nor
  // reader state carries over to the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    C_ObjReader r;
    EXPECT_FALSE(r.ReadBuffer(bytes.data(), bytes.size(), "bad.oc"));
    // With position 0, rfind can match only at the very start, so this demands that the message
    // begin with the file name.
    EXPECT_EQ(r.Error().rfind("bad.oc: ", 0), 0u) << r.Error();
    EXPECT_NE(r.Error().find(c.error), std::string::npos) << r.Error();
    // A refusal must leave no sections behind, even when the damage is found late, for example in
    // the line table.
    EXPECT_TRUE(r.Sections().empty());
  }
}

// One reader serves a link's objects in turn: what it reads from a smaller
// object, or after a refused one, is what a fresh reader reads, with nothing
// left over from the object before.
TEST(ObjReader, AReaderReadsEachObjectAsAFreshOneWould) {
  ScratchFolder dir;
  const std::string full = FullObject(dir);
  C_ElfWriter w;
  ASSERT_EQ(w.Init(0, "small.oc", 1, 1), 0);
  w.AddCodeSection("TABLE", 0, 1, 0);
  w.CodeSection(0)->Add("\x09", 1);
  w.SetSymbol(1, "T", 0, 0, 4);
  ASSERT_EQ(w.Write((dir / "small.oc").c_str()), 0);
  const std::string small = ScratchFolder::Read(dir / "small.oc");
  // The header table ends the file, so dropping one byte cuts into the last header and the object
  // must be refused.
  const std::string cut = full.substr(0, full.size() - 1);
  // The small object with its symbol table made a section of a type the
  // reader passes over: an object without symbols.
  std::string bare = small;
  C_ObjReader layout;
  ASSERT_TRUE(layout.ReadBuffer(small.data(), small.size(), "small.oc"));
  // Only the type word at +4 of the header changes. Offsets and sizes stay as they were, so the
  // layout checks still pass and the reader merely finds no symbol table.
  Put32(bare, layout.TableOffset() + 40 * static_cast<size_t>(layout.SymbolSection()) + 4, 7);
  // A failed ASSERT leaves only this lambda, not the test. The size checks are ASSERTs because the
  // loops index both readers with the count of the first. Expressions, relocations and lines are
  // compared by count alone.
  const auto same = [](const C_ObjReader& a, const C_ObjReader& b) {
    ASSERT_EQ(a.Sections().size(), b.Sections().size());
    for (size_t i = 0; i < a.Sections().size(); ++i) {
      EXPECT_EQ(a.Sections()[i].name, b.Sections()[i].name);
      EXPECT_EQ(a.Sections()[i].size, b.Sections()[i].size);
      EXPECT_EQ(a.Body(static_cast<uint32_t>(i)), b.Body(static_cast<uint32_t>(i)));
    }
    ASSERT_EQ(a.Symbols().size(), b.Symbols().size());
    for (size_t i = 0; i < a.Symbols().size(); ++i) {
      EXPECT_EQ(a.Symbols()[i].name, b.Symbols()[i].name);
      EXPECT_EQ(a.Symbols()[i].sectionIndex, b.Symbols()[i].sectionIndex);
    }
    EXPECT_EQ(a.Expressions().size(), b.Expressions().size());
    EXPECT_EQ(a.Relocations().size(), b.Relocations().size());
    EXPECT_EQ(a.Lines().size(), b.Lines().size());
    EXPECT_EQ(a.FileSize(), b.FileSize());
    EXPECT_EQ(a.SymbolSection(), b.SymbolSection());
    EXPECT_EQ(a.FirstGlobal(), b.FirstGlobal());
  };
  C_ObjReader fullAlone, smallAlone, bareAlone;
  ASSERT_TRUE(bareAlone.ReadBuffer(bare.data(), bare.size(), "bare.oc")) << bareAlone.Error();
  ASSERT_TRUE(bareAlone.Symbols().empty());
  ASSERT_TRUE(fullAlone.ReadBuffer(full.data(), full.size(), "full.oc"));
  ASSERT_TRUE(smallAlone.ReadBuffer(small.data(), small.size(), "small.oc"));
  // These conditions give the comparison its force: the small object has none of the tables the
  // full one has, so anything left in a reused reader would show as a difference.
  ASSERT_LT(small.size(), full.size());
  ASSERT_TRUE(smallAlone.Lines().empty() && smallAlone.Relocations().empty() && smallAlone.Expressions().empty());

  C_ObjReader reused;
  ASSERT_TRUE(reused.ReadBuffer(full.data(), full.size(), "full.oc"));
  ASSERT_TRUE(reused.ReadBuffer(small.data(), small.size(), "small.oc")) << reused.Error();
  same(reused, smallAlone);
  EXPECT_EQ(reused.Error(), "");
  // The refusal follows a successful read, so the empty tables checked next prove that the small
  // object's contents were dropped and not kept.
  EXPECT_FALSE(reused.ReadBuffer(cut.data(), cut.size(), "cut.oc"));
  EXPECT_TRUE(reused.Sections().empty() && reused.Symbols().empty() && reused.Relocations().empty());
  ASSERT_TRUE(reused.ReadBuffer(full.data(), full.size(), "full.oc")) << reused.Error();
  same(reused, fullAlone);
  EXPECT_EQ(reused.Error(), "");
  // Here the object before had symbols and this one has no symbol table at all, so the symbols,
  // the symbol section and the first global must be reset without a table to overwrite them.
  ASSERT_TRUE(reused.ReadBuffer(bare.data(), bare.size(), "bare.oc")) << reused.Error();
  same(reused, bareAlone);
}

TEST(ObjReader, MissingFile) {
  ScratchFolder dir;
  C_ObjReader r;
  EXPECT_FALSE(r.ReadFile(dir / "none.oc"));
  // The comparison is exact: the whole path as given, then the reason.
  EXPECT_EQ(r.Error(), (dir / "none.oc") + ": cannot be read");
}

// The dump program prints what it reads and refuses what the reader refuses.
TEST(ObjReader, DumpProgram) {
  ScratchFolder dir;
  FullObject(dir);
  // Shell leaves the status untouched when the pipe cannot be opened, so starting from -1 keeps
  // that from passing as success.
  int status = -1;
  const std::string dump = std::string(va::test::BinDir()) + "ObjDump";
  // The quotes keep a path with spaces together as one shell word.
  const std::string out = objtest::Shell("'" + dump + "' '" + (dir / "full.oc") + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find(".relxeb"), std::string::npos) << out;
  EXPECT_NE(out.find("EXT"), std::string::npos) << out;
  dir.Write("bad.oc", "short");
  // Shell collects standard output only, so the error stream is redirected into it. The status
  // still holds 0 from the first run, so a command that could not be started fails the check
  // below.
  const std::string err = objtest::Shell("'" + dump + "' '" + (dir / "bad.oc") + "' 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(err.find("bad.oc: file of 5 bytes is too short"), std::string::npos) << err;
}

}  // namespace

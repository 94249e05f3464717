// The resource assembler: the committed reset-state object, call sequences
// written and read back, symbol numbering in hash order, and the refusals
// that keep the symbol table consistent.
#include "ObjectTestSupport.h"
#include "resources/object/ConvertToObjFile.h"
#include "resources/object/ResBinAssembler.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using objtest::Read;
using objtest::SectionBody;
using objtest::SymbolIndex;

// Runs the calls on a reset assembler, writes "t.oc" and reads it back.
C_ObjReader Assemble(const ScratchFolder& dir, const std::function<void(C_ResBinAssembler&)>& calls) {
  // Reset has to come before the calls, since the assembler refuses bytes until then. A written
  // file the reader refuses is reported as a failure by Read but does not stop the test, so
  // callers may get a reader without sections.
  C_ResBinAssembler a;
  a.Reset();
  calls(a);
  const std::string path = dir / "t.oc";
  EXPECT_EQ(a.WriteObjectFile(path.c_str(), (dir / "t.app").c_str(), 0), 1);
  C_ObjReader r = Read(path);
  objtest::ExpectWriterInvariants(r);
  return r;
}

// The reset state written as "x.oc" from the working folder: byte for byte
// the committed object (which also pins the symbols' hash order).
TEST(ResBinAssembler, ResetStateMatchesTheGoldenObject) {
  ScratchFolder dir;
  // The writer gets the bare name "x.oc", so no scratch path, which differs from run to run, is
  // passed in where the object is compared byte for byte. The old working folder is kept because
  // the change affects the whole process.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  {
    // The inner block ends the writer's life while the scratch folder is still current. The result
    // is checked with EXPECT so that the return to the old folder below runs even on failure.
    C_ConvertToObjFile writer("x.oc", 0);
    EXPECT_EQ(writer.Finish(), 1);
  }
  ASSERT_EQ(chdir(cwd), 0);
  const std::string golden = std::string(va::test::FixturesDir()) + "object/reset.oc";
  int status = -1;
  // cmp exits with 0 only when both files are identical, so a missing fixture fails here as well.
  objtest::Shell("cmp '" + golden + "' '" + (dir / "x.oc") + "'", &status);
  EXPECT_EQ(status, 0) << "the reset-state object differs from " << golden;
}

// The ELF symbol hash over unsigned bytes, and over signed ones as a
// compiler with signed char would compute it.
uint32_t ReferenceHash(const std::string& name, bool signedBytes) {
  // Four bits enter per character: "AB" gives 0x41, then 0x410 + 0x42 = 0x452. Once bits reach the
  // top four, they are folded into bits 4 to 7 and cleared, so the result always stays below
  // 0x10000000.
  uint32_t h = 0;
  for (char ch : name) {
    // The byte 0xE9 is 233 unsigned and -23 signed. Signed, the sum wraps to 0xFFFFFFE9 and folds
    // to 0x0FFFFF19, which is bucket 0x19 instead of 0xE9.
    const int32_t c = signedBytes ? static_cast<signed char>(ch) : static_cast<unsigned char>(ch);
    h = (h << 4) + static_cast<uint32_t>(c);
    const uint32_t g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

// Locals in bucket order (256 buckets), the newest first within a bucket.
std::vector<std::string> HashOrder(const std::vector<std::string>& madeInOrder, bool signedBytes) {
  std::vector<std::pair<std::pair<uint32_t, int>, std::string>> keyed;
  for (size_t i = 0; i < madeInOrder.size(); ++i) {
    // The key sorts by bucket first and then by the negated position, so of two names made at 2
    // and 5 in one bucket, -5 comes before -2 and the newer name leads. Positions differ, so the
    // name itself never decides.
    keyed.push_back({{ReferenceHash(madeInOrder[i], signedBytes) & 255u, -static_cast<int>(i)},
                     madeInOrder[i]});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  for (const auto& k : keyed) names.push_back(k.second);
  return names;
}

TEST(ResBinAssembler, KnownHashValues) {
  // The steps are 0x70, 0x772, 0x7789, 0x778FE, 0x779054 and 0x77905A6; the top four bits stay
  // clear, so this value does not exercise the fold.
  EXPECT_EQ(ElfHash("printf"), 0x077905A6u);
  EXPECT_EQ(ElfHash(""), 0u);
  // A sign-extended byte would give 0x0FFFFF19 here.
  EXPECT_EQ(ElfHash("\xE9"), 0xE9u);
}

// One case of the table: `calls` drives a reset assembler, and `check` sees only what the reader
// got back from the written file.
struct RoundTrip {
  const char* name;
  std::function<void(C_ResBinAssembler&)> calls;
  std::function<void(const C_ObjReader&)> check;
};

// Emits n bytes 0, 1, 2, ...
void EmitCounting(C_ResBinAssembler& a, uint32_t n) {
  std::vector<uint8_t> bytes(n);
  // Values wrap after 255, so byte 256 is 0 again; Counting builds the same sequence for
  // comparison.
  for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  a.EmitBytes(bytes.data(), n);
}

std::string Counting(uint32_t n) {
  std::string s(n, '\0');
  for (uint32_t i = 0; i < n; ++i) s[i] = static_cast<char>(i);
  return s;
}

// n references to one external, each a 3-record expression (5 records
// with a shift of 8).
void EmitReferences(C_ResBinAssembler& a, uint32_t n, uint32_t shift) {
  // The name must be known first, because a reference to an unknown symbol is refused.
  a.DeclareExternal("EXT");
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t zero = 0;
    // Each reference patches a byte that has to exist already, so the byte goes out before it.
    // Offset i is right only if the current section was empty at the start.
    a.EmitBytes(&zero, 1);
    a.EmitSymbolRef("EXT", "", i, 1, shift);
  }
}

const std::vector<RoundTrip>& RoundTrips() {
  static const std::vector<RoundTrip> cases = {
      {"reset only", [](C_ResBinAssembler&) {},
       [](const C_ObjReader& r) {
         // Section 0, three tables (1 to 3), CODE, DATA and PAGE0 (4 to 6), and the source-file
         // string table make eight.
         EXPECT_EQ(r.Sections().size(), 8u);
         for (const char* name : {"CODE", "DATA", "PAGE0"}) {
           const int i = r.FindSection(name);
           ASSERT_GT(i, 0) << name;
           EXPECT_EQ(r.Sections()[i].flags, 0u);
           EXPECT_EQ(r.Sections()[i].size, 0u);
         }
         // Without references neither the expression table nor a relocation section is written.
         EXPECT_EQ(r.FindSection(".exprtab"), -1);
         EXPECT_EQ(r.FindSection(".relxeb"), -1);
         // Record 0, DEREVORU and one symbol for each of the three sections.
         EXPECT_EQ(r.Symbols().size(), 5u);
       }},
      {"labels in two sections",
       [](C_ResBinAssembler& a) {
         a.DefineLabel("START", 1);
         EmitCounting(a, 5);
         // A label takes the current offset of the selected section, so after five bytes END is 5.
         a.DefineLabel("END", 0);
         a.SelectSection("AUDIO");
         EmitCounting(a, 2);
         a.DefineLabel("TWO", 1);
         // The given offset is stored as it is: 9 is accepted although AUDIO holds only two bytes.
         a.DefineLabelAt("AT9", 9, 1);
       },
       [](const C_ObjReader& r) {
         const int audio = r.FindSection("AUDIO");
         // A section made by selecting a new name is numbered after the three from the reset,
         // hence 7. Its flags are 2, where those three have 0.
         ASSERT_EQ(audio, 7);
         EXPECT_EQ(r.Sections()[audio].flags, 2u);
         EXPECT_EQ(SectionBody(r, "AUDIO"), Counting(2));
         EXPECT_EQ(SectionBody(r, "CODE"), Counting(5));
         struct Want { const char* name; uint32_t value; uint16_t section; uint8_t binding; };
         for (const Want& w : {Want{"START", 0, 4, 1}, Want{"END", 5, 4, 0}, Want{"TWO", 2, 7, 1},
                               Want{"AT9", 9, 7, 1}}) {
           const int i = SymbolIndex(r, w.name);
           ASSERT_GT(i, 0) << w.name;
           EXPECT_EQ(r.Symbols()[i].value, w.value) << w.name;
           EXPECT_EQ(r.Symbols()[i].sectionIndex, w.section) << w.name;
           EXPECT_EQ(r.Symbols()[i].Binding(), w.binding) << w.name;
         }
         const int audioSymbol = SymbolIndex(r, "AUDIO");
         EXPECT_EQ(r.Symbols()[audioSymbol].Type(), 3);
         EXPECT_EQ(r.Symbols()[audioSymbol].sectionIndex, 7);
       }},
      {"externals with shift 0, 8 and 16",
       [](C_ResBinAssembler& a) {
         a.DeclareExternal("EXT");
         const uint8_t zeros[3] = {};
         a.EmitBytes(zeros, 3);
         a.EmitSymbolRef("EXT", "", 0, 1, 0);
         a.EmitSymbolRef("EXT", "", 1, 1, 8);
         // A three-byte field over the same bytes as the two references before it; overlapping
         // fields are accepted.
         a.EmitSymbolRef("EXT", "", 0, 3, 16);
       },
       [](const C_ObjReader& r) {
         const int ext = SymbolIndex(r, "EXT");
         ASSERT_GT(ext, 0);
         EXPECT_EQ(r.Symbols()[ext].sectionIndex, 0);
         EXPECT_EQ(r.Symbols()[ext].Binding(), 1);
         const uint32_t e = static_cast<uint32_t>(ext);
         // The records are postfix: number 0, the symbol, operation 1, and for a shift other than
         // 0 the shift count followed by operation 14. An expression is therefore three records
         // long without a shift and five with one.
         const std::vector<std::pair<uint32_t, uint32_t>> want = {
             {12, 0}, {13, e}, {1, 0},                        // shift 0
             {12, 0}, {13, e}, {1, 0}, {12, 8}, {14, 0},      // shift 8
             {12, 0}, {13, e}, {1, 0}, {12, 16}, {14, 0}};    // shift 16
         ASSERT_EQ(r.Expressions().size(), want.size());
         for (size_t i = 0; i < want.size(); ++i) {
           EXPECT_EQ(r.Expressions()[i].operation, want[i].first) << i;
           EXPECT_EQ(r.Expressions()[i].operand, want[i].second) << i;
         }
         ASSERT_EQ(r.Relocations().size(), 3u);
         // Expressions lie end to end and both bounds are included: 3 + 5 + 5 records give 0..2,
         // 3..7 and 8..12. The kind follows the width of the field, 7 for one byte and 23 for
         // three.
         const uint32_t firsts[] = {0, 3, 8}, lasts[] = {2, 7, 12}, kinds[] = {7, 7, 23}, offsets[] = {0, 1, 0};
         for (size_t i = 0; i < 3; ++i) {
           EXPECT_EQ(r.Relocations()[i].first, firsts[i]);
           EXPECT_EQ(r.Relocations()[i].last, lasts[i]);
           EXPECT_EQ(r.Relocations()[i].fieldKind, kinds[i]);
           EXPECT_EQ(r.Relocations()[i].offset, offsets[i]);
         }
         const int exprtab = r.FindSection(".exprtab");
         EXPECT_EQ(r.Sections()[exprtab].link, 3u);
         EXPECT_EQ(r.Sections()[r.FindSection(".relxeb")].link, static_cast<uint32_t>(exprtab));
       }},
      {"a reference to a label of the same object",
       [](C_ResBinAssembler& a) {
         a.SelectSection("DATA");
         a.DefineLabel("TABLE", 1);
         const uint8_t zero = 0;
         a.EmitBytes(&zero, 1);
         a.EmitSymbolRef("TABLE", "", 0, 1, 0);
       },
       [](const C_ObjReader& r) {
         ASSERT_EQ(r.Relocations().size(), 1u);
         // DATA is section 5, and the relocation must name the section that was selected when the
         // reference was made.
         EXPECT_EQ(r.Relocations()[0].target, 5u);
         EXPECT_EQ(r.Expressions()[1].operand, static_cast<uint32_t>(SymbolIndex(r, "TABLE")));
       }},
      {"a symbol made after a reference still gets its own record",
       [](C_ResBinAssembler& a) {
         a.DeclareExternal("FIRST");
         const uint8_t zero = 0;
         a.EmitBytes(&zero, 1);
         a.EmitSymbolRef("FIRST", "", 0, 1, 0);
         // Symbols are numbered in hash order, not in the order they were made, so a later symbol
         // can move an earlier one. The operand must match the final record of FIRST, not a number
         // fixed when the reference was emitted.
         a.DefineLabel("LATER", 1);
       },
       [](const C_ObjReader& r) {
         EXPECT_GT(SymbolIndex(r, "LATER"), 0);
         EXPECT_EQ(r.Expressions()[1].operand, static_cast<uint32_t>(SymbolIndex(r, "FIRST")));
       }},
      {"bodies of 1024 and 1025 bytes",
       [](C_ResBinAssembler& a) {
         EmitCounting(a, 1024);
         a.SelectSection("DATA");
         EmitCounting(a, 1000);
         // The second call crosses the 1024 mark: it starts at offset 1000, and its last byte
         // lands at offset 1024. CODE above stops exactly at the mark.
         EmitCounting(a, 25);
       },
       [](const C_ObjReader& r) {
         EXPECT_EQ(SectionBody(r, "CODE"), Counting(1024));
         EXPECT_EQ(SectionBody(r, "DATA"), Counting(1000) + Counting(25));
       }},
      {"512 expressions",
       [](C_ResBinAssembler& a) {
         // 169 references of three records make 507, and the shifted one below adds five, which
         // reaches 512 exactly.
         EmitReferences(a, 169, 0);  // 507 records
         const uint8_t zero = 0;
         a.EmitBytes(&zero, 1);
         a.EmitSymbolRef("EXT", "", 169, 1, 8);  // 5 more
       },
       [](const C_ObjReader& r) {
         EXPECT_EQ(r.Expressions().size(), 512u);
         EXPECT_EQ(r.Relocations().size(), 170u);
         EXPECT_EQ(r.Relocations().back().first, 507u);
         EXPECT_EQ(r.Relocations().back().last, 511u);
         EXPECT_EQ(r.Expressions()[510].operand, 8u);
         EXPECT_EQ(r.Expressions()[511].operation, 14u);
       }},
      {"513 expressions", [](C_ResBinAssembler& a) { EmitReferences(a, 171, 0); },
       [](const C_ObjReader& r) {
         EXPECT_EQ(r.Expressions().size(), 513u);
         // 171 times 3 is 513, so the last expression covers records 510 to 512 and has its final
         // record beyond the first 512.
         EXPECT_EQ(r.Relocations().back().last, 512u);
         EXPECT_EQ(r.Expressions()[511].operation, 13u);
         EXPECT_EQ(r.Expressions()[512].operation, 1u);
       }},
      {"a relocation only in the second code section",
       [](C_ResBinAssembler& a) {
         a.DeclareExternal("EXT");
         a.SelectSection("DATA");
         const uint8_t zero = 0;
         a.EmitBytes(&zero, 1);
         a.EmitSymbolRef("EXT", "", 0, 1, 0);
       },
       [](const C_ObjReader& r) {
         const int rel = r.FindSection(".relxeb");
         ASSERT_GT(rel, 0);
         // CODE has no references and gets no relocation section, so the one for DATA takes the
         // plain name; its info still points at section 5.
         EXPECT_EQ(r.Sections()[rel].info, 5u);
         EXPECT_EQ(r.FindSection(".relxeb1"), -1);
       }},
      {"relocations in two sections are numbered among the written ones",
       [](C_ResBinAssembler& a) {
         a.DeclareExternal("EXT");
         const uint8_t zeros[2] = {};
         // Offsets are counted per section, so the reference at 0 is valid in both. DATA is
         // section 5 and the new MORE is section 7, which the info fields below must show.
         for (const char* s : {"DATA", "MORE"}) {
           a.SelectSection(s);
           a.EmitBytes(zeros, 2);
           a.EmitSymbolRef("EXT", "", 0, 2, 0);
         }
       },
       [](const C_ObjReader& r) {
         EXPECT_EQ(r.Sections()[r.FindSection(".relxeb")].info, 5u);
         EXPECT_EQ(r.Sections()[r.FindSection(".relxeb1")].info, 7u);
         // Kind 15 belongs to the two-byte field.
         EXPECT_EQ(r.Relocations()[0].fieldKind, 15u);
       }},
      {"a name with a byte of 0x80 or more",
       [](C_ResBinAssembler& a) {
         for (const char* name : {"L", "Z", "\xE9"}) a.DefineLabel(name, 0);
       },
       [](const C_ObjReader& r) {
         // The list has to follow the order of creation, fixed symbol and reset sections first,
         // because HashOrder breaks ties within a bucket by position. The labels are local, so the
         // whole table forms a single run in hash order.
         const std::vector<std::string> made = {"DEREVORU", "CODE", "DATA", "PAGE0", "L", "Z", "\xE9"};
         // The case is chosen so that signed bytes would give another order.
         ASSERT_NE(HashOrder(made, false), HashOrder(made, true));
         EXPECT_EQ(objtest::SymbolNames(r), HashOrder(made, false));
       }},
  };
  return cases;
}

TEST(ResBinAssembler, RoundTripsThroughTheReader) {
  for (const RoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const C_ObjReader r = Assemble(dir, c.calls);
    // Read has already reported the refused file; going on would index an empty section list with
    // the -1 of a failed lookup.
    if (r.Sections().empty()) continue;
    // The source-file name is the one given.
    EXPECT_EQ(r.StringAt(static_cast<uint32_t>(r.FindSection(".filestrtab")), 1), dir / "t.app");
    c.check(r);
  }
}

TEST(ResBinAssembler, GlobalsFollowLocalsInHashOrder) {
  ScratchFolder dir;
  const C_ObjReader r = Assemble(dir, [](C_ResBinAssembler& a) {
    a.DefineLabel("G1", 1);
    a.DefineLabel("L1", 0);
    a.DeclareExternal("X1");
    a.DefineSymbol("ABS", 0x1234, 1);
    a.DefineSymbol("LABS", 7, 0);
  });
  // DEREVORU, three sections, L1, LABS: six locals from 1; then three globals.
  EXPECT_EQ(r.FirstGlobal(), 7u);
  // Record 0, six locals and three globals.
  EXPECT_EQ(r.Symbols().size(), 10u);
  const int abs = SymbolIndex(r, "ABS");
  EXPECT_GE(abs, 7);
  EXPECT_EQ(r.Symbols()[abs].sectionIndex, C_ObjReader::kAbsoluteIndex);
  EXPECT_EQ(r.Symbols()[abs].value, 0x1234u);
  EXPECT_LT(SymbolIndex(r, "LABS"), 7);
  EXPECT_EQ(r.Symbols()[SymbolIndex(r, "DEREVORU")].sectionIndex, C_ObjReader::kAbsoluteIndex);
}

// A section name or "DEREVORU" reused for a label, equate or external would
// change a counted section symbol into another kind.
TEST(ResBinAssembler, NamesOfSectionsAndTheFixedSymbolAreRefused) {
  ScratchFolder dir;
  const C_ObjReader r = Assemble(dir, [](C_ResBinAssembler& a) {
    EXPECT_EQ(a.DefineSymbol("DATA", 5, 1), 0);
    EXPECT_EQ(a.DefineSymbol("DEREVORU", 1, 1), 0);
    EXPECT_EQ(a.DeclareExternal("CODE"), 0);
    EXPECT_EQ(a.DefineLabel("PAGE0", 1), 0);
    a.SelectSection("USER");
    // USER became a section name with the call above, so it is now refused just like the names
    // from the reset.
    EXPECT_EQ(a.DefineLabelAt("USER", 3, 0), 0);
    EXPECT_EQ(a.DefineLabel("", 1), 0);
    EXPECT_EQ(a.DefineLabel(nullptr, 1), 0);
  });
  // DEREVORU, the three reset sections and USER: none of the refused calls left a symbol behind.
  EXPECT_EQ(objtest::SymbolNames(r).size(), 5u);
  // Five locals fill records 1 to 5, so a first global of 6 equals the record count and means
  // there are no globals.
  EXPECT_EQ(r.FirstGlobal(), 6u);
  EXPECT_EQ(r.Symbols()[SymbolIndex(r, "DATA")].Type(), 3);
}

TEST(ResBinAssembler, ExistingSymbolsTakeTheNewKind) {
  ScratchFolder dir;
  const C_ObjReader r = Assemble(dir, [](C_ResBinAssembler& a) {
    EXPECT_EQ(a.DeclareExternal("E"), 1);
    EXPECT_EQ(a.DefineSymbol("E", 42, 1), 1);  // now a global absolute
    EXPECT_EQ(a.DefineLabel("L", 1), 1);
    EXPECT_EQ(a.DefineLabel("L", 0), 1);       // now local
  });
  // Record 0, DEREVORU, three sections, E and L: defining a name a second time changes its record
  // and adds none.
  EXPECT_EQ(r.Symbols().size(), 7u);
  // E is the only global left, in record 6. L gave up its global binding with the second
  // definition and therefore sorts among the locals.
  EXPECT_EQ(r.FirstGlobal(), 6u);
  const C_ObjReader::Symbol& e = r.Symbols()[SymbolIndex(r, "E")];
  EXPECT_EQ(e.sectionIndex, C_ObjReader::kAbsoluteIndex);
  EXPECT_EQ(e.value, 42u);
  EXPECT_LT(SymbolIndex(r, "L"), 6);
}

TEST(ResBinAssembler, SelectingSections) {
  ScratchFolder dir;
  const C_ObjReader r = Assemble(dir, [](C_ResBinAssembler& a) {
    const uint8_t three[3] = {1, 2, 3};
    EXPECT_EQ(a.EmitBytes(three, 3), 1);
    EXPECT_EQ(a.SelectSection("DATA"), 1);
    EXPECT_EQ(a.SelectSection("CODE"), 1);
    // Re-selected, the offset continues after the bytes already there.
    EXPECT_EQ(a.DefineLabel("AFTER", 1), 1);
    a.DefineLabel("LBL", 1);
    // A symbol that is no section selects nothing; the bytes stay out.
    EXPECT_EQ(a.SelectSection("LBL"), 0);
    EXPECT_EQ(a.SelectSection(""), 0);
    // The failed selections leave CODE current, so this byte becomes its fourth, after the three
    // emitted at the start.
    a.EmitBytes(three, 1);
  });
  // The offset was 3 on returning to CODE, which shows that selecting DATA in between did not
  // reset it.
  EXPECT_EQ(r.Symbols()[SymbolIndex(r, "AFTER")].value, 3u);
  EXPECT_EQ(SectionBody(r, "CODE"), std::string("\x01\x02\x03\x01"));
  EXPECT_EQ(SectionBody(r, "DATA"), "");
}

TEST(ResBinAssembler, ReferencesThatCannotBePatchedAreRefused) {
  C_ResBinAssembler a;
  EXPECT_EQ(a.EmitBytes(reinterpret_cast<const uint8_t*>("x"), 1), 0);  // before Reset
  a.Reset();
  a.DeclareExternal("EXT");
  const uint8_t two[2] = {};
  a.EmitBytes(two, 2);
  EXPECT_EQ(a.EmitSymbolRef("NOPE", "", 0, 1, 0), 0);
  // Two bytes exist, at offsets 0 and 1, so offset 2 is already outside.
  EXPECT_EQ(a.EmitSymbolRef("EXT", "", 2, 1, 0), 0);  // past the bytes
  EXPECT_EQ(a.EmitSymbolRef("EXT", "", 0, 3, 0), 0);  // field runs past them
  EXPECT_EQ(a.EmitSymbolRef("EXT", "", 0, 4, 0), 0);  // no such field kind
  // The two-byte field ends exactly at the last emitted byte, the widest reference that fits here;
  // it also shows that the refusals before it left the assembler usable.
  EXPECT_EQ(a.EmitSymbolRef("EXT", "", 0, 2, 0), 1);
  // Without a path, writing reports failure through its result.
  EXPECT_EQ(a.WriteObjectFile(nullptr, "s", 0), 0);
}

}  // namespace

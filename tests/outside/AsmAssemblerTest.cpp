// The stand-in's assembler: lines and operands to bytes, the choice of the
// addressing mode, symbols and relocations in the object, and errors.
#include "AsmTestSupport.h"

#include "outside/Asm720x/AsmOpcodes.h"

#include <set>

using namespace asmtest;

namespace {

class AsmAssemblerTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

// One source line (after two fixed equates and before a label "Late") and
// the CODE bytes it gives, with CODE at 0x8000.
TEST_F(AsmAssemblerTest, LinesGiveTheirBytes) {
  const struct {
    const char* line;
    Bytes bytes;
  } cases[] = {
      {"\tLDA\t#$FF", {0xA9, 0xFF}},
      {"\tLDA\t#255", {0xA9, 0xFF}},
      {"\tLDA\t#0FFH", {0xA9, 0xFF}},
      {"\tLDA\t#FFH", {0xA9, 0xFF}},         // no symbol FFH: a number
      {"\tDS\t AH", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"\tLDA\tZp", {0xA5, 0x80}},           // known and in page 0
      {"\tLDA\tZp,X", {0xB5, 0x80}},
      {"\tLDX\tZp,Y", {0xB6, 0x80}},
      {"\tSTA\tZp,Y", {0x99, 0x80, 0x00}},   // no zp,Y form for STA
      {"\tLDA\tWide", {0xAD, 0x34, 0x12}},
      {"\tLDA\tLater", {0xAD, 0x40, 0x00}},  // forward: absolute
      {"\tLDA\t(Later),Y", {0xB1, 0x40}},    // only a zero-page form
      {"\tLDA\tLate", {0xAD, 0x04, 0x80}},   // label: relocated, absolute
      {"\tLDA\t.LOW. Late", {0xA5, 0x03}},   // a byte: zero page
      {"\tLDA\t#.HIGH.Late", {0xA9, 0x80}},
      {"\tLDA\t#.HIGH8. Wide*256", {0xA9, 0x12}},
      {"\tLDA\t#.SEGHIGH. 12345678H", {0xA9, 0x12}},
      {"\tLDA\tZp+2*3-1", {0xA5, 0x85}},
      {"\tLDA\t-1+Zp", {0xA5, 0x7F}},
      {"\tASL", {0x0A}},
      {"\tasl\ta", {0x0A}},
      {"\tINC\tA", {0x1A}},
      {"\tJMP\t(Wide)", {0x6C, 0x34, 0x12}},
      {"\tJMP\t(Wide,X)", {0x7C, 0x34, 0x12}},
      {"\tLDA\t(Zp,x)", {0xA1, 0x80}},
      {"\tLDA\t( Zp )", {0xB2, 0x80}},
      {"\tBNE\tLate", {0xD0, 0x01}},
      {"\tBBR3\tZp,Late", {0x3F, 0x80, 0x01}},
      {"\tRMB7\tZp", {0x77, 0x80}},
      {"\tWAI", {0xCB}},
      {"\tSTP", {0xDB}},
      {"\tDB\t1, FFH, -1, .HIGH. Wide", {0x01, 0xFF, 0xFF, 0x12}},
      {"\tDW\tWide, Late, 10", {0x34, 0x12, 0x07, 0x80, 0x0A, 0x00}},
      {"\tDL\t6144000, FFFFFFFFH, -1", {0x00, 0xC0, 0x5D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"Here:\tJMP\tHere", {0x4C, 0x00, 0x80}},
      {"NoColon\tDW\tNoColon+1", {0x01, 0x80}},
      {"crlf:\tlda\t#1 ; a comment\r", {0xA9, 0x01}},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("Zp\tEQU\t$80\nWide\tEQU\t1234H\n") + c.line +
                             "\nLater\tEQU\t$40\n\tNOP\nLate:\n";
    Assembled a = AssembleText(folder, text);
    ASSERT_TRUE(a.written) << c.line << "\n" << (a.errors.empty() ? "" : a.errors[0]);
    Bytes body = LinkedBody(a.object, "CODE", {{"CODE", 0x8000}});
    ASSERT_GE(body.size(), 1u);
    body.pop_back();  // the NOP
    EXPECT_EQ(body, c.bytes) << c.line;
  }
}

// The edges of the operand forms: a branch reaches 127 bytes forward and
// 128 back from the end of its instruction (a three-byte branch too), one
// byte more either way is an error; a constant address up to $FF is zero
// page, $100 absolute.
TEST_F(AsmAssemblerTest, OperandFormsAtTheirEdges) {
  const struct {
    std::string text;
    Bytes head;  // the first bytes of CODE, when it assembles
    std::string error;
  } cases[] = {
      {"\tBNE\tFwd\n\tDS\t127\nFwd:\n", {0xD0, 0x7F}, ""},
      {"\tBNE\tFwd\n\tDS\t128\nFwd:\n", {}, "t.APP(1): the branch target is 128 bytes away (-128..127)"},
      {"Back:\n\tDS\t126\n\tBNE\tBack\n", {0, 0}, ""},
      {"Back:\n\tDS\t127\n\tBNE\tBack\n", {}, "t.APP(3): the branch target is -129 bytes away (-128..127)"},
      {"\tBBR0\t$10,Fwd\n\tDS\t127\nFwd:\n", {0x0F, 0x10, 0x7F}, ""},
      {"\tBBR0\t$10,Fwd\n\tDS\t128\nFwd:\n", {}, "t.APP(1): the branch target is 128 bytes away (-128..127)"},
      {"Back:\n\tBBR0\t$10,Back\n", {0x0F, 0x10, 0xFD}, ""},
      {"\tLDA\t$FF\n", {0xA5, 0xFF}, ""},
      {"\tLDA\t$100\n", {0xAD, 0x00, 0x01}, ""},
      {"\tSTA\t255\n", {0x85, 0xFF}, ""},
      {"\tSTA\t256\n", {0x8D, 0x00, 0x01}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Assembled a = AssembleText(folder, c.text);
    if (!c.error.empty()) {
      EXPECT_FALSE(a.written);
      EXPECT_EQ(a.errors, std::vector<std::string>{c.error});
      continue;
    }
    ASSERT_TRUE(a.written) << (a.errors.empty() ? "" : a.errors[0]);
    Bytes body = LinkedBody(a.object, "CODE", {{"CODE", 0x8000}});
    ASSERT_GE(body.size(), c.head.size());
    EXPECT_EQ(Bytes(body.begin(), body.begin() + static_cast<ptrdiff_t>(c.head.size())), c.head);
  }
  // The backward branch of 128: its offset byte after the 126 bytes.
  Assembled back = AssembleText(folder, "Back:\n\tDS\t126\n\tBNE\tBack\n");
  ASSERT_TRUE(back.written);
  const Bytes body = LinkedBody(back.object, "CODE", {{"CODE", 0x8000}});
  ASSERT_EQ(body.size(), 128u);
  EXPECT_EQ(body[126], 0xD0);
  EXPECT_EQ(body[127], 0x80);
}

// A name declared anywhere in the file is a symbol, even where it reads as
// a hexadecimal number and before its definition.
TEST_F(AsmAssemblerTest, ADeclaredNameIsNeverANumber) {
  Assembled a = AssembleText(folder,
                             "\tDB\tBEACH, FFH, AH, .LOW. ABH\n"
                             "FFH\tEQU\t7\n"
                             "BEACH\tEQU\t9\n"
                             ".EXTERNAL ABH\n");  // at the line's start, as translations end
  ASSERT_TRUE(a.written) << a.errors.at(0);
  EXPECT_EQ(LinkedBody(a.object, "CODE", {}, {{"ABH", 0x3344}}), (Bytes{9, 7, 0x0A, 0x44}));
}

// The object: section symbols, local labels and equates, then the public
// ones and the externals used; each relocation is the section symbol (or
// the external) plus a constant, shifted under a byte operator.
TEST_F(AsmAssemblerTest, SymbolsAndRelocationsOfTheObject) {
  Assembled a = AssembleText(folder,
                             "\tPUBLIC\tTable,Entry\n"
                             "\tEXTERN\tFar,Unused\n"
                             "Entry:\tJSR\tFar+2\n"
                             "\tLDA\t#.HIGH. Table\n"
                             "Count\tEQU\t3\n"
                             "DATA:\tSECTION\n"
                             "\tDB\t0\n"
                             "Table:\tDW\tEntry\n"
                             "\tENDS\n"
                             "_X_RES_@1@_: RTS\n");
  ASSERT_TRUE(a.written) << a.errors.at(0);
  const C_ObjReader& o = a.object;
  std::vector<std::string> names;
  for (const auto& s : o.Symbols()) {
    names.push_back(s.name + "/" + std::to_string(s.Binding()) + "/" + std::to_string(s.value) +
                    "/" + (s.sectionIndex == 0xFFF1 ? std::string("abs")
                                                    : s.sectionIndex == 0 ? std::string("ext")
                                                                          : o.Sections()[s.sectionIndex].name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"/0/0/ext", "CODE/0/0/CODE", "DATA/0/0/DATA",
                                             "PAGE0/0/0/PAGE0", "Count/0/3/abs",
                                             "_X_RES_@1@_/0/5/CODE", "Table/1/1/DATA",
                                             "Entry/1/0/CODE", "Far/1/0/ext"}));
  EXPECT_EQ(o.FirstGlobal(), 6u);
  struct Reloc {
    std::string section;
    uint32_t offset, kind;
    std::vector<std::pair<uint32_t, uint32_t>> expr;
    bool operator==(const Reloc&) const = default;
  };
  std::vector<Reloc> relocs;
  for (const auto& r : o.Relocations()) {
    Reloc x{o.Sections()[r.target].name, r.offset, r.fieldKind, {}};
    for (uint32_t i = r.first; i <= r.last; ++i) {
      x.expr.push_back({o.Expressions()[i].operation, o.Expressions()[i].operand});
    }
    relocs.push_back(x);
  }
  const std::vector<Reloc> expected = {
      {"CODE", 1, 15, {{12, 2}, {13, 8}, {1, 0}}},
      {"CODE", 4, 7, {{12, 1}, {13, 2}, {1, 0}, {12, 8}, {14, 0}}},
      {"DATA", 1, 15, {{12, 0}, {13, 1}, {1, 0}}},
  };
  EXPECT_EQ(relocs, expected);
  EXPECT_EQ(BodyOf(o, "DATA"), (Bytes{0, 0, 0}));
  EXPECT_EQ(o.Sections()[static_cast<size_t>(o.FindSection("PAGE0"))].flags, 0u);
  EXPECT_EQ(o.Sections()[static_cast<size_t>(o.FindSection("DATA"))].flags, 2u);
}

// Selecting a section again goes on after its bytes.
TEST_F(AsmAssemblerTest, ASectionSelectedAgainGoesOnAtItsEnd) {
  Assembled a = AssembleText(folder,
                             "    Tables:      SECTION\n\tDB 1\n\tENDS\n\tNOP\n"
                             "Tables: SECTION\nSecond:\tDB 2\n\tENDS\n\tDW Second\n");
  ASSERT_TRUE(a.written) << a.errors.at(0);
  EXPECT_EQ(BodyOf(a.object, "Tables"), (Bytes{1, 2}));
  EXPECT_EQ(LinkedBody(a.object, "CODE", {{"Tables", 0x9000}}), (Bytes{0xEA, 0x01, 0x90}));
}

TEST_F(AsmAssemblerTest, AnIncludedFileIsAssembledInPlace) {
  platform::CreateDirectories(folder / "inc");
  folder.Write("inc/part.APP", "\tDB 2\nInner:\tDB 3\n");
  Assembled a = AssembleText(folder,
                             "\tDB 1\n\tINCLUDE \"inc/part.APP\" ; a comment\n\tDW Inner\n");
  ASSERT_TRUE(a.written) << a.errors.at(0);
  EXPECT_EQ(LinkedBody(a.object, "CODE", {}), (Bytes{1, 2, 3, 2, 0}));
}

// An unquoted name is looked for in the include folders in their order:
// the first that holds it wins; none holding it is an error.
TEST_F(AsmAssemblerTest, AnUnquotedIncludeIsFoundInTheIncludeFolders) {
  for (const char* sub : {"a", "b", "c"}) platform::CreateDirectories(folder / sub);
  folder.Write("b/Index.ini", "Hello EQU 0005H\n");
  folder.Write("c/Index.ini", "Hello EQU 0007H\n");
  const struct {
    std::vector<std::string> folders;
    Bytes bytes;  // empty: the file is not found
  } cases[] = {
      {{"a", "b", "c"}, {0xA9, 0x05}},
      {{"c", "b"}, {0xA9, 0x07}},
      {{"a"}, {}},
      {{}, {}},
  };
  const std::vector<std::string> missing = {
      "t.APP(1): the include file Index.ini is in none of the include folders",
      "t.APP(2): undefined symbol 'Hello'"};
  for (const auto& c : cases) {
    C_AsmAssembler assembler;
    for (const std::string& sub : c.folders) assembler.AddIncludeFolder(folder / sub);
    const std::string source = folder.Write("t.APP", "\tINCLUDE\t\tIndex.ini\n\tLDA\t#Hello\n");
    const bool ok = assembler.Assemble(source) && assembler.WriteObject(folder / "t.oc");
    if (!c.bytes.empty()) {
      ASSERT_TRUE(ok) << ErrorLines(assembler).at(0);
      C_ObjReader object;
      ASSERT_TRUE(object.ReadFile(folder / "t.oc")) << object.Error();
      EXPECT_EQ(BodyOf(object, "CODE"), c.bytes);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(ErrorLines(assembler), missing);
    }
  }
}

// Conditional blocks, macros and strings: each text and the CODE bytes it
// gives ("DEMO" predefined). A branch not assembled is not read at all.
TEST_F(AsmAssemblerTest, ConditionalsMacrosAndStrings) {
  const struct {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"ifdef DEMO\n\tDB 1\nelse\n\tDB 2\nendif\n", {1}},
      {"IFDEF demo\n\tDB 1\nENDIF\n", {1}},
      {"ifdef OTHER\n\tDB 1\n\tDB \"unterminated\n\tFOO bar\nelse\n\tDB 2\nendif\n", {2}},
      {"ifndef OTHER\n\tDB 1\nendif\n", {1}},
      {"Known EQU 3\nifdef Known\n\tDB Known\nendif\n", {3}},
      {"ifdef OTHER\nifdef DEMO\n\tDB 1\nelse\n\tDB 2\nendif\nelse\n\tDB 4\nendif\n", {4}},
      {"\tifdef DEMO ; indented\n\tDB 5\n\tendif\n", {5}},
      {"TWO MACRO a, b\n\tDB a\n\tDB b+1\n\tENDM\n\tTWO 7, 8\n\ttwo 1\n", {7, 9, 1, 1}},
      {"LH MACRO v\n\tDB .LOW.v, .HIGH.v\nENDM\nAt:\tLH 1234H\n\tDW At\n", {0x34, 0x12, 0x00, 0x00}},
      {"ifdef OTHER\nM MACRO\n\tDB 1\nENDM\nendif\n\tDB 6\n", {6}},
      {"\tDB \"a;b,c\", 0\n", {'a', ';', 'b', ',', 'c', 0}},
      {"\tDB \"\"\n", {}},
  };
  for (const auto& c : cases) {
    C_AsmAssembler assembler;
    assembler.Define("Demo");
    const bool ok = assembler.Assemble(folder.Write("t.APP", c.text));
    ASSERT_TRUE(ok) << c.text << "\n" << (ErrorLines(assembler).empty() ? "" : ErrorLines(assembler)[0]);
    ASSERT_TRUE(assembler.WriteObject(folder / "t.oc")) << c.text;
    C_ObjReader object;
    ASSERT_TRUE(object.ReadFile(folder / "t.oc")) << object.Error();
    EXPECT_EQ(LinkedBody(object, "CODE", {}), c.bytes) << c.text;
  }
}

// A preincluded file's macros and names serve the source, as if the source
// included it first.
TEST_F(AsmAssemblerTest, APreincludedFileComesFirst) {
  const std::string macros = folder.Write("macros.inc", "Reg EQU $F0\nPUT MACRO v\n\tLDA #v\n\tSTA Reg\nENDM\n");
  C_AsmAssembler assembler;
  assembler.Preinclude(macros);
  ASSERT_TRUE(assembler.Assemble(folder.Write("t.APP", "\tPUT 3\n"))) << ErrorLines(assembler).at(0);
  ASSERT_TRUE(assembler.WriteObject(folder / "t.oc"));
  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(folder / "t.oc")) << object.Error();
  EXPECT_EQ(LinkedBody(object, "CODE", {}), (Bytes{0xA9, 0x03, 0x85, 0xF0}));

  C_AsmAssembler missing;
  missing.Preinclude(folder / "gone.inc");
  EXPECT_FALSE(missing.Assemble(folder / "t.APP"));
  EXPECT_EQ(ErrorLines(missing), (std::vector<std::string>{"gone.inc(0): cannot open the file"}));
}

// An index file spells a name as written and in upper case, with one
// value: the second equate is taken as the first.
TEST_F(AsmAssemblerTest, AnEquateRepeatedWithTheSameValueIsAccepted) {
  Assembled a = AssembleText(folder, "Hello EQU 2\nHELLO EQU 0002H\n\tDB HELLO\n");
  EXPECT_TRUE(a.written);
  EXPECT_EQ(a.errors, std::vector<std::string>{});
}

// Each error names its file and line; the assembly goes on to the end.
TEST_F(AsmAssemblerTest, ErrorsNameTheirLines) {
  const struct {
    std::string text;
    std::vector<std::string> errors;
  } cases[] = {
      {"\tLDA Nowhere\n", {"t.APP(1): undefined symbol 'Nowhere'"}},
      {"\tPUBLIC X\n\tLDA X\n", {"t.APP(1): public symbol 'X' is never defined", "t.APP(2): undefined symbol 'X'"}},
      {"A1:\nA1:\n", {"t.APP(2): 'A1' is defined twice (first at line 1)"}},
      // A name defined again is a conflict unless both are equates of the
      // same constant.
      {"Hello EQU 1\nHELLO EQU 2\n", {"t.APP(2): 'HELLO' is defined twice (first at line 1)"}},
      {"Hello EQU 1\nHELLO:\n", {"t.APP(2): 'HELLO' is defined twice (first at line 1)"}},
      {"Here:\nHERE EQU 0\n", {"t.APP(2): 'HERE' is defined twice (first at line 1)"}},
      {"\tFOO 1\n\tNOP\n\tLDX (1),Y\n",
       {"t.APP(1): unknown operation 'FOO'", "t.APP(3): LDX does not take the operand '(1),Y'"}},
      {"\tBNE Far\n\tDS 200\nFar:\n", {"t.APP(1): the branch target is 200 bytes away (-128..127)"}},
      {"\tBNE 1234H\n", {"t.APP(1): a branch must go to a label of its own section"}},
      {"\tLDA #256\n\tDB 300\n\tLDA (Fwd),Y\nFwd EQU 100H\n",
       {"t.APP(1): the value 256 does not fit the field", "t.APP(2): the value 300 does not fit the field",
        "t.APP(3): the value 256 does not fit the field"}},
      {"\tDL Here\nHere:\n\tDL\n", {"t.APP(1): DL takes a constant", "t.APP(3): DL needs a value"}},
      {"\tDS Count\nCount EQU 2\n", {"t.APP(1): DS needs a count known where it stands"}},
      {"\tENDS\n", {"t.APP(1): ENDS without a SECTION"}},
      {"\tEXTERN E\nE:\n\tDW E*2\n",
       {"t.APP(2): 'E' is declared external and cannot be defined here",
        "t.APP(3): an address cannot be multiplied or divided"}},
      {"X EQU Y\nY EQU X\n", {"t.APP(1): 'X' depends on itself", "t.APP(2): 'Y' depends on itself"}},
      {"\tINCLUDE \"gone.APP\"\n\tINCLUDE gone.APP\n",
       {"t.APP(1): cannot open the include file " + folder.Path() + "gone.APP",
        "t.APP(2): the include file gone.APP is in none of the include folders"}},
      {"\tLDA $12G\n\tDB 12AB\n", {"t.APP(1): bad hexadecimal number '$12G'", "t.APP(2): bad number '12AB'"}},
      {"\tDW 65536*65536\n\tDB " + std::string(100, '-') + "1\n\tDS 1000000H\n",
       {"t.APP(1): a value goes past 32 bits", "t.APP(2): an expression nests too deep",
        "t.APP(3): DS count 16777216 is out of range"}},
      {"\tINCLUDE \"t.APP\"\n", {"t.APP(1): the file " + folder.Path() + "t.APP is included already"}},
      {"ifdef X\n\tNOP\n", {"t.APP(2): IFDEF without ENDIF"}},
      {"else\nendif\n", {"t.APP(1): else without IFDEF", "t.APP(2): endif without IFDEF"}},
      {"ifdef X\nelse\nelse\nendif\n", {"t.APP(3): a second ELSE"}},
      {"ifdef\nendif\n", {"t.APP(1): ifdef needs a name"}},
      {"M MACRO\n\tNOP\n", {"t.APP(1): MACRO without ENDM"}},
      {"M MACRO a\n\tDB a\nENDM\n\tM 1, 2\n", {"t.APP(4): too many arguments for the macro M"}},
      {"M MACRO\n\tM\nENDM\n\tM\n", {"t.APP(4): macros nest deeper than 16 calls"}},
      {"\tDB \"open\n\tDW \"ab\"\n", {"t.APP(1): a string needs its closing quote", "t.APP(2): DW takes no strings"}},
      // A lone CR, anywhere in the line and even in a branch not assembled,
      // where it would hide the line after it.
      {"Start:\r\tLDA Start\r\tNOP\r", {"t.APP(1): CR without LF: lines must end in LF or CRLF"}},
      {"\tNOP\r\n\tNOP ; \r\tJMP 0\n\tNOP\r\r\n",
       {"t.APP(2): CR without LF: lines must end in LF or CRLF",
        "t.APP(3): CR without LF: lines must end in LF or CRLF"}},
      {"ifdef X\n\tNOP\rendif\n", {"t.APP(2): CR without LF: lines must end in LF or CRLF",
                                    "t.APP(2): IFDEF without ENDIF"}},
  };
  for (const auto& c : cases) {
    Assembled a = AssembleText(folder, c.text);
    EXPECT_FALSE(a.written) << c.text;
    EXPECT_EQ(a.errors, c.errors) << c.text;
  }
}

// Lines of random characters and words: errors, never a crash or an
// object (the sanitizer build reads past no buffer).
TEST_F(AsmAssemblerTest, GarbageGivesErrorsAndNoObject) {
  const char* const kWords[] = {"LDA", "BBR1", "DB", "DW", "DS", "EQU", "SECTION", "ENDS", ".HIGH.",
                                "(", ")", ",X", ",Y", "#", "$", "H", ":", ";", "\"", "-", "*",
                                "/", "0", "FFH", "A", "\t", " ", "\0", "\xFF", "INCLUDE"};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  std::string text;
  for (int line = 0; line < 3000; ++line) {
    const uint32_t words = next() % 8;
    for (uint32_t w = 0; w < words; ++w) {
      if (next() % 3 == 0) {
        text += static_cast<char>(next() % 256);
      } else {
        text += kWords[next() % (sizeof kWords / sizeof kWords[0])];
      }
    }
    text += '\n';
  }
  text += "\tLDA Nowhere\n";
  Assembled a = AssembleText(folder, text);
  EXPECT_FALSE(a.written);
  EXPECT_FALSE(a.errors.empty());
  EXPECT_FALSE(platform::FileExists(folder / "t.oc"));
}

TEST_F(AsmAssemblerTest, AFailedAssemblyLeavesAnEarlierObjectAsItWas) {
  const std::string object = folder.Write("t.oc", "earlier");
  C_AsmAssembler assembler;
  EXPECT_FALSE(assembler.Assemble(folder.Write("t.APP", "\tLDA Nowhere\n")));
  EXPECT_FALSE(assembler.WriteObject(object));
  EXPECT_EQ(ScratchFolder::Read(object), "earlier");

  C_AsmAssembler missing;
  EXPECT_FALSE(missing.Assemble(folder / "gone.APP"));
  EXPECT_EQ(ErrorLines(missing), std::vector<std::string>{"gone.APP(0): cannot open the file"});
}

// The table holds the 212 opcodes of the 65C02, each once.
TEST(AsmOpcodes, EveryOpcodeOnce) {
  int count = 0;
  const AsmInstruction* table = InstructionTable(&count);
  std::multiset<int> opcodes;
  for (int i = 0; i < count; ++i) {
    for (int16_t code : table[i].opcode) {
      if (code >= 0) opcodes.insert(code);
    }
  }
  EXPECT_EQ(opcodes.size(), 212u);
  EXPECT_EQ(std::set<int>(opcodes.begin(), opcodes.end()).size(), 212u);
}

}  // namespace

// The driver's preprocessor: conditional blocks decide whether statements
// are translated (the conditional lines themselves go to the assembler
// unchanged), and definitions, external declarations and labels define
// names.
#include "TranslatorFixture.h"

namespace {

using PreprocessorTest = TranslatorTest;

TEST_F(PreprocessorTest, ConditionalTable) {
  SetDefines("DEBUG,Chip1");
  struct Case {
    const char* script;
    const char* output;
  } const cases[] = {
      // defined / undefined, with else
      {"ifdef DEBUG\nSTMT a\nelse\nSTMT b\nendif\n",
       "ifdef DEBUG\n\tSTMT\ta\nelse\nSTMT b\nendif\n"},
      {"ifdef NOPE\nSTMT a\nelse\nSTMT b\nendif\n",
       "ifdef NOPE\nSTMT a\nelse\n\tSTMT\tb\nendif\n"},
      {"ifndef DEBUG\nSTMT a\nelse\nSTMT b\nendif\n",
       "ifndef DEBUG\nSTMT a\nelse\n\tSTMT\tb\nendif\n"},
      {"ifndef NOPE\nSTMT a\nendif\n", "ifndef NOPE\n\tSTMT\ta\nendif\n"},
      {"ifdef\nSTMT a\nendif\n", "ifdef\nSTMT a\nendif\n"},
      {"ifndef\nSTMT a\nendif\n", "ifndef\nSTMT a\nendif\n"},
      // nested: an inner true block inside a false one stays untranslated
      {"ifdef NOPE\nifdef DEBUG\nSTMT a\nendif\nSTMT b\nendif\nSTMT c\n",
       "ifdef NOPE\nifdef DEBUG\nSTMT a\nendif\nSTMT b\nendif\n\tSTMT\tc\n"},
      {"ifdef DEBUG\nifdef NOPE\nSTMT a\nendif\nSTMT b\nendif\n",
       "ifdef DEBUG\nifdef NOPE\nSTMT a\nendif\n\tSTMT\tb\nendif\n"},
      // the assembler's own conditions: both branches are translated
      {"if X\nSTMT a\nelse\nSTMT b\nendif\n", "if X\n\tSTMT\ta\nelse\n\tSTMT\tb\nendif\n"},
      {"ifsame a,b\nSTMT a\nendif\nifnsame a,b\nSTMT b\nendif\n",
       "ifsame a,b\n\tSTMT\ta\nendif\nifnsame a,b\n\tSTMT\tb\nendif\n"},
      // words compare without regard to case; '#', '.' and ':' separate
      {"#IfDef debug\nSTMT a\n.ENDIF\n", "#IfDef debug\n\tSTMT\ta\n.ENDIF\n"},
      {"ifdef chip1 ; comment\nSTMT a\nendif\n", "ifdef chip1 ; comment\n\tSTMT\ta\nendif\n"},
      // a conditional in a comment is no conditional
      {"nop ; ifdef NOPE\nSTMT a\n", "nop ; ifdef NOPE\n\tSTMT\ta\n"},
      // unbalanced endif and else are the assembler's business
      {"endif\nelse\nSTMT a\n", "endif\nelse\n\tSTMT\ta\n"},
      {"ifdef NOPE\nSTMT a\n", "ifdef NOPE\nSTMT a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(TranslateText(c.script), c.output);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(window.lines.empty());
  }
}

TEST_F(PreprocessorTest, DefinitionsExternalsAndLabelsDefineNames) {
  struct Case {
    const char* script;
    const char* output;
  } const cases[] = {
      {"Foo equ 5\nifdef FOO\nSTMT a\nendif\n", "Foo equ 5\nifdef FOO\n\tSTMT\ta\nendif\n"},
      {"Foo\tEQU 5\nifdef foo\nSTMT a\nendif\n", "Foo\tEQU 5\nifdef foo\n\tSTMT\ta\nendif\n"},
      {"extern Bar, baz\nifdef BAZ\nSTMT a\nendif\n",
       "extern Bar, baz\nifdef BAZ\n\tSTMT\ta\nendif\n"},
      {".external x\nifdef X\nSTMT a\nendif\n", ".external x\nifdef X\n\tSTMT\ta\nendif\n"},
      {"Loop: STMT x\nifdef LOOP\nSTMT a\nendif\n", "Loop:\tSTMT\tx\nifdef LOOP\n\tSTMT\ta\nendif\n"},
      // nothing is defined inside a false block
      {"ifdef NOPE\nFOO equ 1\nextern BAR\nendif\nifdef FOO\nSTMT a\nendif\nifdef BAR\nSTMT b\nendif\n",
       "ifdef NOPE\nFOO equ 1\nextern BAR\nendif\nifdef FOO\nSTMT a\nendif\nifdef BAR\nSTMT b\nendif\n"},
      // "equ" must be the second word
      {"FOO bar equ 1\nifdef FOO\nSTMT a\nendif\n", "FOO bar equ 1\nifdef FOO\nSTMT a\nendif\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(TranslateText(c.script), c.output);
  }
  EXPECT_EQ(app.labels, Lines{"Loop"});
}

TEST_F(PreprocessorTest, StatementsInAFalseBlockAreCopiedAndLabelsKeepTheirLine) {
  const std::string output = TranslateText(
      "ifdef NOPE\n"
      "LOOP: STMT a\n"     // label only, ended so that it does not run into the next line
      "ALONE:\n"           // a label alone is ended by the parser; not twice
      "SETDRAWSCREEN\n"    // written by the parser; not copied as well
      "MIDICHANNEL 2\n"    // copied untranslated
      "ERROR never\n"      // copied: no message
      "endif\n"
      "STMT after\n");
  EXPECT_EQ(output,
            "ifdef NOPE\nLOOP:\nALONE:\n\tSETDRAWSCREEN\t\nMIDICHANNEL 2\nERROR never\nendif\n"
            "\tSTMT\tafter\n");
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(result, 1);
  // No label of a false block defines its name or reaches the family.
  EXPECT_TRUE(app.labels.empty());
  EXPECT_EQ(app.GetDefinedNames().count("LOOP"), 0u);
}

}  // namespace

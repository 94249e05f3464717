/*
 * Checks the text behaviour of C_CUString: null and self-referring assignment, slicing, searching,
 * trimming, case-blind comparison, joining and printf-style formatting. The tests share no state,
 * so they can run in any order. The slicing and trimming tests run one loop over a table and
 * stream the row's input into the message, since the failing line alone would not tell which row
 * broke. Expectations compare a C_CUString directly with C text or std::string, so they also lean
 * on its comparison operators.
 */
#include "common/CUString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CUStringTest, NullPointersGiveEmptyText) {
  // Typed null variables choose between the text and the string-pointer forms of constructor and
  // assignment; a bare nullptr would fit both.
  const char* nullText = nullptr;
  const C_CUString* nullString = nullptr;
  EXPECT_EQ(C_CUString(nullText), "");
  EXPECT_EQ(C_CUString(nullString), "");

  C_CUString s("abc");
  s = nullText;
  EXPECT_EQ(s, "");
  s = "abc";
  s = nullString;
  EXPECT_EQ(s, "");

  C_CUString other("xyz");
  s = &other;
  EXPECT_EQ(s, "xyz");
  s = &s;  // assigning itself keeps the text
  EXPECT_EQ(s, "xyz");
}

TEST(CUStringTest, AssignsTextFromInsideItself) {
  C_CUString s("hello world");
  // The argument points into the string's own buffer, so the tail must be copied out before that
  // buffer is overwritten or released. Offset 6 skips "hello ".
  s = s.GetText() + 6;
  EXPECT_EQ(s, "world");
}

struct PartCase {
  const char* text;
  char op;  // 'L' Left(a), 'R' Right(a), 'M' Mid(a), 'm' Mid(a, b)
  int a;
  int b;
  const char* expected;
};

TEST(CUStringTest, LeftRightMidTable) {
  // Counts past the end are cut to the text, so Mid(4, 10) of "abcdef" gives "ef". A negative
  // start is not moved up to 0: Mid(-2, 2) gives empty text, not "ab".
  const PartCase cases[] = {
      {"abc", 'L', 0, 0, ""},      {"abc", 'L', -1, 0, ""},    {"abc", 'L', 2, 0, "ab"},
      {"abc", 'L', 3, 0, "abc"},   {"abc", 'L', 100, 0, "abc"}, {"", 'L', 1, 0, ""},
      {"abc", 'R', -3, 0, ""},     {"abc", 'R', 0, 0, ""},     {"abc", 'R', 2, 0, "bc"},
      {"abc", 'R', 3, 0, "abc"},   {"abc", 'R', 100, 0, "abc"},
      {"abc", 'M', 0, 0, "abc"},   {"abc", 'M', 1, 0, "bc"},   {"abc", 'M', 3, 0, ""},
      {"abc", 'M', 4, 0, ""},      {"abc", 'M', -1, 0, ""},
      {"abcdef", 'm', 1, 3, "bcd"}, {"abcdef", 'm', 4, 10, "ef"}, {"abcdef", 'm', 6, 2, ""},
      {"abcdef", 'm', 7, 2, ""},   {"abcdef", 'm', -2, 2, ""}, {"abcdef", 'm', 1, -1, ""},
      {"abcdef", 'm', 2, 0, ""},
  };
  for (const PartCase& c : cases) {
    C_CUString s(c.text);
    C_CUString result;
    switch (c.op) {
      case 'L': result = s.Left(c.a); break;
      case 'R': result = s.Right(c.a); break;
      case 'M': result = s.Mid(c.a); break;
      default: result = s.Mid(c.a, c.b); break;
    }
    EXPECT_EQ(result, c.expected) << c.op << "(" << c.a << "," << c.b << ") of '" << c.text << "'";
    EXPECT_EQ(s, c.text) << "the source must not change";
  }
}

TEST(CUStringTest, FindGivesFirstIndexOrMinusOne) {
  C_CUString s("a.b.c");
  EXPECT_EQ(s.Find('.'), 1);
  EXPECT_EQ(s.Find('a'), 0);
  EXPECT_EQ(s.Find('x'), -1);
  EXPECT_EQ(C_CUString().Find('a'), -1);
}

TEST(CUStringTest, TrimWithDefaultSetKeepsCarriageReturn) {
  C_CUString s("\t  x \n");
  s.TrimLeft();
  EXPECT_EQ(s, "x \n");
  s.TrimRight();
  EXPECT_EQ(s, "x");

  C_CUString spaces("     ");
  spaces.TrimLeft();
  EXPECT_EQ(spaces, "");
  spaces = "   ";
  spaces.TrimRight();
  EXPECT_EQ(spaces, "");

  // The newline goes, then the carriage return stops the trimming although it is white space too.
  C_CUString crlf("x\r\n");
  crlf.TrimRight();
  EXPECT_EQ(crlf, "x\r");
  C_CUString leadingCr("\rx");
  leadingCr.TrimLeft();
  EXPECT_EQ(leadingCr, "\rx");
}

TEST(CUStringTest, TrimWithSetsAndCharacters) {
  struct Case {
    const char* text;
    const char* set;  // null: use the character form with c
    char c;
    bool left;
    const char* expected;
  } cases[] = {
      {"[[name]", nullptr, '[', true, "name]"},
      {"name]]", nullptr, ']', false, "name"},
      {"[[[", nullptr, '[', true, ""},
      {"xxaxx", "x", 0, true, "axx"},
      {"xxaxx", "x", 0, false, "xxa"},
      {"-=a=-", "=-", 0, true, "a=-"},
      {"-=a=-", "=-", 0, false, "-=a"},
      {"abc", "", 0, true, "abc"},
      {"", "x", 0, false, ""},
  };
  for (const Case& c : cases) {
    C_CUString s(c.text);
    // An empty set is not null, so the "" row takes the set form and trims nothing.
    if (c.set) {
      c.left ? s.TrimLeft(c.set) : s.TrimRight(c.set);
    } else {
      c.left ? s.TrimLeft(c.c) : s.TrimRight(c.c);
    }
    EXPECT_EQ(s, c.expected) << "'" << c.text << "' " << (c.left ? "left" : "right");
  }
  C_CUString s(" a ");
  s.TrimLeft(static_cast<const char*>(nullptr));
  s.TrimRight(static_cast<const char*>(nullptr));
  EXPECT_EQ(s, " a ");
}

TEST(CUStringTest, CompareNoCaseFoldsAsciiAndComparesUnsigned) {
  EXPECT_EQ(C_CUString("Abc").CompareNoCase("aBC"), 0);
  EXPECT_LT(C_CUString("abc").CompareNoCase("ABD"), 0);
  EXPECT_GT(C_CUString("abd").CompareNoCase("ABC"), 0);
  EXPECT_LT(C_CUString("ab").CompareNoCase("abc"), 0);
  // Letters fold to lower case, so '_' sorts before every letter.
  EXPECT_LT(C_CUString("_x").CompareNoCase("Ax"), 0);
  // Bytes above 127 sort after ASCII.
  EXPECT_GT(C_CUString("\xE9").CompareNoCase("z"), 0);
  // Null compares like empty text: less than "a" and equal to an empty string.
  EXPECT_GT(C_CUString("a").CompareNoCase(nullptr), 0);
  EXPECT_EQ(C_CUString().CompareNoCase(nullptr), 0);
}

TEST(CUStringTest, MakeUpperChangesAsciiLettersOnly) {
  C_CUString s("r720d_x1.wav\xE9");
  s.MakeUpper();
  EXPECT_EQ(s, "R720D_X1.WAV\xE9");
}

TEST(CUStringTest, ConcatenationTreatsNullTextAsEmpty) {
  C_CUString a("ab");
  C_CUString b("cd");
  const char* nullText = nullptr;
  EXPECT_EQ(a + b, "abcd");
  EXPECT_EQ(a + "x", "abx");
  EXPECT_EQ("x" + a, "xab");
  EXPECT_EQ(a + nullText, "ab");
  EXPECT_EQ(nullText + a, "ab");
  EXPECT_EQ(a, "ab");
}

TEST(CUStringTest, FormatWritesArguments) {
  C_CUString s("old");
  // %05.1f rounds to 3.1 and pads with zeros to five characters, giving 003.1; %08X pads BEEF to
  // eight digits.
  s.Format("%s(%d): %05.1f %08X", "file.asm", 12, 3.14159, 0xBEEFu);
  EXPECT_EQ(s, "file.asm(12): 003.1 0000BEEF");
  s.Format("%s", "");
  EXPECT_EQ(s, "");
}

TEST(CUStringTest, FormatMayUseItsOwnTextAsArgument) {
  C_CUString s("abc");
  // Both arguments point into the text being replaced, so the result must be complete before the
  // old buffer is touched.
  s.Format("[%s|%s]", s.GetText(), s.GetText());
  EXPECT_EQ(s, "[abc|abc]");
  s.Format("%s%s", s.GetText(), "!");
  EXPECT_EQ(s, "[abc|abc]!");
}

TEST(CUStringTest, FormatBeyondTheBufferSizeIsNotCut) {
  // Distinct first and last characters show a lost head or tail; the two brackets make the length
  // 20002.
  std::string big(20000, 'x');
  big[0] = 'a';
  big[19999] = 'z';
  C_CUString s;
  s.Format("<%s>", big.c_str());
  ASSERT_EQ(s.size(), 20002u);
  EXPECT_EQ(s, "<" + big + ">");

  // The own text of that size as an argument, and a small text after it
  // (the grown buffer must not leave old text behind).
  s.Format("%s.", s.GetText());
  EXPECT_EQ(s, "<" + big + ">.");
  s.Format("%d", 7);
  EXPECT_EQ(s, "7");
}

}  // namespace

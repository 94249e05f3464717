/*
 * Checks a list of texts that keeps its own copies and hands them out as C strings, by cursor or
 * by index. Searching and removing repeats ignore case, while sorting goes by byte value, and
 * several tests combine the two rules. The rest covers copying between lists, also through the
 * interface type, and the cases where a list is its own source.
 */
#include "common/CUStringList.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace {

// Copies the texts out and leaves the cursor on the last one, so a GetPrev afterwards gives the
// one before it.
std::vector<std::string> ListTexts(I_CUStringList& list) {
  std::vector<std::string> out;
  list.ResetToHead();
  while (const char* text = list.GetNext()) out.push_back(text);
  return out;
}

void Fill(C_CUStringList& list, std::initializer_list<const char*> texts) {
  for (const char* text : texts) list.Add(text);
}

using Strings = std::vector<std::string>;

TEST(CUStringListTest, FreshAndEmptiedListsWalkNothing) {
  C_CUStringList list;
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_EQ(list.ResetToTail(), 0);
  EXPECT_EQ(list.GetPrev(), nullptr);

  Fill(list, {"a", "b", "c", "d", "e", "f"});
  list.ResetToTail();
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);
  Fill(list, {"x", "y"});
  // The cursor went back to the start with RemoveAll, and adding texts does not move it.
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_STREQ(list.GetNext(), "x");
}

TEST(CUStringListTest, WalkAndIndexAccess) {
  C_CUStringList list;
  Fill(list, {"one", "two", "three"});
  EXPECT_EQ(ListTexts(list), (Strings{"one", "two", "three"}));
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_STREQ(list.GetPrev(), "two");
  EXPECT_STREQ(list.GetAt(2), "three");
  EXPECT_STREQ(list.GetItem(0), "one");
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.GetItem(3), nullptr);
}

TEST(CUStringListTest, AddCopiesAndRefusesNull) {
  C_CUStringList list;
  char buffer[] = "abc";
  EXPECT_EQ(list.Add(buffer), 1);
  // Changing the caller's buffer shows that the list holds a copy.
  buffer[0] = 'X';
  EXPECT_STREQ(list.GetAt(0), "abc");
  EXPECT_EQ(list.Add(nullptr), 0);
  EXPECT_EQ(list.GetCount(), 1);

  // Handed-out texts stay put while the list grows.
  const char* first = list.GetAt(0);
  // A hundred more texts make the list grow. The comparison after it is of addresses and not of
  // contents, since callers may still hold the earlier pointer.
  for (int i = 0; i < 100; ++i) list.Add("more");
  EXPECT_EQ(list.GetAt(0), first);
}

TEST(CUStringListTest, InsertAtBounds) {
  C_CUStringList list;
  EXPECT_EQ(list.InsertAt(1, "x"), 0);
  EXPECT_EQ(list.InsertAt(-1, "x"), 0);
  EXPECT_EQ(list.InsertAt(0, "b"), 1);
  EXPECT_EQ(list.InsertAt(1, "c"), 0) << "never after the last entry";
  EXPECT_EQ(list.InsertAt(0, "a"), 1);
  EXPECT_EQ(list.InsertAt(-1, "z"), 0);
  EXPECT_EQ(list.InsertAt(0, nullptr), 0);
  EXPECT_EQ(ListTexts(list), (Strings{"a", "b"}));
}

// The spelling that comes first stays, so "B" is kept and "b" goes, whichever case it has.
TEST(CUStringListTest, RemoveDuplicatesKeepsTheFirstIgnoringCase) {
  C_CUStringList list;
  Fill(list, {"a", "B", "A", "b", "c"});
  list.RemoveDuplicates();
  EXPECT_EQ(ListTexts(list), (Strings{"a", "B", "c"}));

  C_CUStringList same;
  Fill(same, {"x", "X", "x", "X"});
  same.RemoveDuplicates();
  EXPECT_EQ(ListTexts(same), (Strings{"x"}));
}

TEST(CUStringListTest, SortIsCaseSensitive) {
  C_CUStringList list;
  // By byte value "B" (0x42) comes before "_" (0x5F), and that before "a" (0x61).
  Fill(list, {"b", "a", "B", "_", "c", "a"});
  list.Sort(1, 0);
  EXPECT_EQ(ListTexts(list), (Strings{"B", "_", "a", "a", "b", "c"}));
  list.Sort(0, 0);
  EXPECT_EQ(ListTexts(list), (Strings{"c", "b", "a", "a", "_", "B"}));
  // The second argument also removes repeats, again without regard to case: the second "a" goes,
  // and so does "b", because "B" sorts ahead of it.
  list.Sort(1, 1);
  EXPECT_EQ(ListTexts(list), (Strings{"B", "_", "a", "c"}));
}

// Bytes above 0x7F sort after ASCII, a prefix before the longer text, and
// texts of any length keep every byte through insertion, sorting and the
// removal of repeats.
TEST(CUStringListTest, SortOrdersUnsignedBytesAndKeepsLongTextsWhole) {
  const std::string longText = std::string(300, 'q') + "end";
  std::string longUpper = longText;
  // toupper needs a value in the range of unsigned char, hence the cast.
  for (char& c : longUpper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  C_CUStringList list;
  Fill(list, {"\xE9t\xE9", "abc", "", "z", longText.c_str(), "ab"});
  EXPECT_EQ(list.InsertAt(1, longUpper.c_str()), 1);
  list.Sort(1, 0);
  EXPECT_EQ(ListTexts(list), (Strings{"", longUpper, "ab", "abc", longText, "z", "\xE9t\xE9"}));
  // The two 303-byte texts differ only in case. The upper-case one sorts first and is therefore
  // the one that stays.
  list.RemoveDuplicates();
  EXPECT_EQ(ListTexts(list), (Strings{"", longUpper, "ab", "abc", "z", "\xE9t\xE9"}));
}

TEST(CUStringListTest, FindStringInList) {
  C_CUStringList list;
  EXPECT_EQ(FindStringInList("abc", &list), -1);
  Fill(list, {"x", "abc", "ABC"});
  // The answer is 1 and not 2: the search ignores case and stops at "abc" before it reaches the
  // exact match.
  EXPECT_EQ(FindStringInList("ABC", &list), 1);
  // Only whole texts match, not the start of one.
  EXPECT_EQ(FindStringInList("ab", &list), -1);
  EXPECT_EQ(FindStringInList(nullptr, &list), -1);
  EXPECT_EQ(FindStringInList("x", nullptr), -1);
  EXPECT_TRUE(IsStringInList("X", &list));
  EXPECT_FALSE(IsStringInList("y", &list));
  EXPECT_FALSE(IsStringInList(nullptr, &list));
  EXPECT_TRUE(StringListContains(&list, "Abc"));
  EXPECT_FALSE(StringListContains(nullptr, "abc"));
}

TEST(CUStringListTest, CopyAssignAndAddList) {
  C_CUStringList a;
  Fill(a, {"p", "q"});
  C_CUStringList b(&a);
  C_CUStringList c(a);
  // A null source gives an empty list.
  C_CUStringList d(static_cast<const I_CUStringList*>(nullptr));
  EXPECT_EQ(ListTexts(b), (Strings{"p", "q"}));
  EXPECT_EQ(ListTexts(c), (Strings{"p", "q"}));
  EXPECT_EQ(d.GetCount(), 0);

  // The old text must be gone after the assignment, which replaces the contents and does not
  // append.
  Fill(d, {"old"});
  d = a;
  EXPECT_EQ(ListTexts(d), (Strings{"p", "q"}));
  const I_CUStringList& face = b;
  d = face;
  EXPECT_EQ(ListTexts(d), (Strings{"p", "q"}));

  d.AddList(&a);
  d.AddList(nullptr);
  EXPECT_EQ(ListTexts(d), (Strings{"p", "q", "p", "q"}));
  // Copies are independent of their source.
  a.RemoveAll();
  EXPECT_EQ(b.GetCount(), 2);
}

// An assignment that emptied its target first would lose the texts it is about to copy.
TEST(CUStringListTest, SelfAssignAndSelfAddList) {
  C_CUStringList a;
  Fill(a, {"p", "q"});
  C_CUStringList& same = a;
  a = same;
  EXPECT_EQ(ListTexts(a), (Strings{"p", "q"}));
  // The cast selects the assignment from the interface type, which has to cope with itself as
  // source as well.
  a = static_cast<const I_CUStringList&>(a);
  EXPECT_EQ(ListTexts(a), (Strings{"p", "q"}));
  // Only the two texts present at the start are copied, not the ones being added.
  a.AddList(&a);
  EXPECT_EQ(ListTexts(a), (Strings{"p", "q", "p", "q"}));
}

}  // namespace

/*
 * Checks a list of object pointers that gives its entries ids, walks them with a cursor and,
 * depending on a template flag, destroys them. Entries count their destructions into the fixture,
 * so a test can tell whether the list or the caller owned an entry at a given moment. The cursor
 * tests change the list in the middle of a walk and then read on from there. The list itself is
 * reference counted and can be an entry of another list.
 */
#include "common/CUList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The interface side of an entry, which is what the walking calls hand out, while InsertAt and
// RemoveAt deal in the concrete C_Entry.
class I_Entry {
 public:
  virtual const std::string& GetName() const = 0;

 protected:
  // Protected and not virtual, so that nobody can delete an entry through the interface.
  ~I_Entry() = default;
};

// Counts its destructions, so that tests see which list destroyed what.
class C_Entry : public I_Entry, public C_CUItem {
 public:
  C_Entry(const char* name, int* destroyed) : m_name(name), m_destroyed(destroyed) {}
  virtual ~C_Entry() { ++*m_destroyed; }
  const std::string& GetName() const override { return m_name; }

 private:
  std::string m_name;
  // Points to the fixture's counter, which must outlive the entry because the destructor writes to
  // it.
  int* m_destroyed;
};

using OwningList = C_CUList<C_Entry, I_Entry, 1>;
using PlainList = C_CUList<C_Entry, I_Entry, 0>;

// Turns a null entry into text, so that a missing entry shows up as a failed comparison and not as
// a crash.
std::string Name(const I_Entry* entry) { return entry ? entry->GetName() : "(null)"; }

// Walks the list from the head through the interface that other libraries
// see.
std::string Walk(I_CUList<I_Entry>& list) {
  std::string out;
  list.ResetToHead();
  while (I_Entry* entry = list.GetNext()) out += entry->GetName();
  return out;
}

class CUListTest : public ::testing::Test {
 protected:
  // Adds one entry per character of names; the list owns them.
  void Fill(OwningList& list, const char* names) {
    // The entries get the ids 1, 2, 3 and so on in the order of the characters, which the id tests
    // count on.
    for (const char* p = names; *p; ++p) list.Add(Make(std::string(1, *p).c_str()));
  }
  C_Entry* Make(const char* name) { return new C_Entry(name, &m_destroyed); }

  int m_destroyed = 0;
};

TEST_F(CUListTest, FreshListWalksNothing) {
  OwningList list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.GetPrev(), nullptr);
  list.ResetToHead();
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(list.ResetToTail(), 0);
  EXPECT_EQ(list.GetPrev(), nullptr);
}

TEST_F(CUListTest, WalksForwardAndBackward) {
  OwningList list;
  Fill(list, "abc");
  EXPECT_EQ(Walk(list), "abc");
  // Past the end the cursor stays on the last entry.
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(Name(list.GetPrev()), "b");

  EXPECT_EQ(list.ResetToTail(), 3);
  EXPECT_EQ(Name(list.GetPrev()), "c");
  EXPECT_EQ(Name(list.GetPrev()), "b");
  EXPECT_EQ(Name(list.GetPrev()), "a");
  EXPECT_EQ(list.GetPrev(), nullptr);
  // The refused step back left the cursor on "a", so the next entry is "b".
  EXPECT_EQ(Name(list.GetNext()), "b");
}

TEST_F(CUListTest, EmptiedListWalksNothingAndRestartsIds) {
  OwningList list;
  Fill(list, "abcdef");
  list.ResetToTail();
  list.GetPrev();  // cursor on index 5
  list.RemoveAll();
  EXPECT_EQ(m_destroyed, 6);
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);

  EXPECT_EQ(list.Add(Make("x")), 1u);
  EXPECT_EQ(list.Add(Make("y")), 2u);
  // The new entries did not move the cursor, which RemoveAll had put back before the start.
  EXPECT_EQ(list.GetPrev(), nullptr);
  EXPECT_EQ(Name(list.GetNext()), "x");
}

TEST_F(CUListTest, GetAtAndFindById) {
  OwningList list;
  Fill(list, "abc");
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(Name(list.GetAt(0)), "a");
  EXPECT_EQ(Name(list.GetAt(2)), "c");
  EXPECT_EQ(Name(list.FindById(2)), "b");
  EXPECT_EQ(list.FindById(0), nullptr);
  EXPECT_EQ(list.FindById(4), nullptr);
  // 0 stands for a refused entry, which fits with ids starting at 1 and FindById(0) finding
  // nothing.
  EXPECT_EQ(list.Add(nullptr), 0u);
  EXPECT_EQ(list.GetCount(), 3);
}

// An index is accepted if an entry already stands there, with 0 in an empty list as the one
// exception. Inserting at the count is refused, so "abc" takes 2 but not 3, and appending is left
// to Add.
TEST_F(CUListTest, InsertAtBounds) {
  struct Case {
    const char* start;
    int index;
    int result;
    const char* after;
  } cases[] = {
      {"", 0, 1, "x"},     {"", 1, 0, ""},      {"", -1, 0, ""},
      {"abc", 0, 1, "xabc"}, {"abc", 2, 1, "abxc"}, {"abc", 3, 0, "abc"},
      {"abc", -1, 0, "abc"}, {"abc", 4, 0, "abc"},
  };
  for (const Case& c : cases) {
    OwningList list;
    Fill(list, c.start);
    C_Entry* entry = Make("x");
    EXPECT_EQ(list.InsertAt(c.index, entry), c.result) << "'" << c.start << "' at " << c.index;
    EXPECT_EQ(Walk(list), c.after) << "'" << c.start << "' at " << c.index;
    if (c.result) {
      EXPECT_NE(entry->GetUniqueID(), 0u);
      EXPECT_EQ(list.FindById(entry->GetUniqueID()), entry);
    } else {
      delete entry;  // a refused entry stays the caller's
    }
  }
  OwningList list;
  EXPECT_EQ(list.InsertAt(0, nullptr), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(CUListTest, InsertAtKeepsTheCursorOnItsEntry) {
  OwningList list;
  Fill(list, "abc");
  list.ResetToHead();
  list.GetNext();
  list.GetNext();  // on "b", index 1
  // The cursor moves along from 1 to 2 here and to 3 with the next insertion. The list is then
  // "yaxb" and "c", and "z" goes in at 4, right behind the cursor.
  list.InsertAt(1, Make("x"));  // before the cursor's entry
  list.InsertAt(0, Make("y"));
  list.InsertAt(4, Make("z"));  // after it
  EXPECT_EQ(Name(list.GetNext()), "z");
  EXPECT_EQ(Name(list.GetPrev()), "b");

  // A cursor at the tail stays at the tail.
  list.ResetToTail();
  list.InsertAt(0, Make("w"));
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(Name(list.GetPrev()), "c");
}

// After removal the caller must delete the entry. Its id 2 is free again and goes to the next
// entry added, ahead of the unused 4.
TEST_F(CUListTest, RemoveAtHandsTheEntryBackAndReusesItsId) {
  OwningList list;
  Fill(list, "abc");
  EXPECT_EQ(list.RemoveAt(-1), nullptr);
  EXPECT_EQ(list.RemoveAt(3), nullptr);

  C_Entry* b = list.RemoveAt(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetName(), "b");
  EXPECT_EQ(m_destroyed, 0) << "a removed entry belongs to the caller";
  EXPECT_EQ(Walk(list), "ac");
  EXPECT_EQ(list.FindById(2), nullptr);
  EXPECT_EQ(list.Add(Make("d")), 2u);
  delete b;
}

TEST_F(CUListTest, RemoveAtDuringAWalkSkipsTheNextEntry) {
  OwningList list;
  Fill(list, "abcd");
  list.ResetToHead();
  list.GetNext();
  EXPECT_EQ(Name(list.GetNext()), "b");
  delete list.RemoveAt(1);
  // The cursor keeps its index, which now holds "c".
  EXPECT_EQ(Name(list.GetNext()), "d");

  // Removing at or past the cursor's index at the end moves it to the tail.
  list.ResetToTail();
  // The list is "acd" by now, so "d" is at index 2.
  list.GetPrev();  // on "d", index 2
  delete list.RemoveAt(2);
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_EQ(Name(list.GetPrev()), "c");
}

TEST_F(CUListTest, OwnsFlagDecidesWhoDestroysEntries) {
  {
    OwningList owning;
    Fill(owning, "ab");
  }
  EXPECT_EQ(m_destroyed, 2);

  // These entries live on the stack, so a list that deleted them would be an error. The block
  // below ends the plain list before they go.
  C_Entry a("a", &m_destroyed);
  C_Entry b("b", &m_destroyed);
  {
    PlainList plain;
    plain.Add(&a);
    plain.Add(&b);
    plain.RemoveAll();
    plain.Add(&a);
  }
  // Still the 2 from the owning list: neither RemoveAll nor the end of the plain list destroyed
  // anything.
  EXPECT_EQ(m_destroyed, 2);
}

TEST_F(CUListTest, LastReleaseDestroysTheListAndItsEntries) {
  // Allocated with new because the last Release deletes the list. The count starts at 1, so AddRef
  // gives 2.
  OwningList* list = new OwningList;
  Fill(*list, "abc");
  I_CUList<I_Entry>* face = list;
  EXPECT_EQ(face->AddRef(), 2);
  EXPECT_EQ(face->Release(), 1);
  EXPECT_EQ(m_destroyed, 0);
  EXPECT_EQ(face->Release(), 0);
  EXPECT_EQ(m_destroyed, 3);
}

// A list is itself a list entry and can be held by another list.
TEST_F(CUListTest, ListsNestAsEntries) {
  using Inner = C_CUList<C_Entry, I_Entry, 1>;
  C_CUList<Inner, Inner, 1> outer;
  Inner* inner = new Inner;
  inner->Add(Make("a"));
  EXPECT_EQ(outer.Add(inner), 1u);
  EXPECT_EQ(outer.FindById(1), inner);
  // Emptying the outer list destroys the inner one, which in turn destroys its entry "a".
  outer.RemoveAll();
  EXPECT_EQ(m_destroyed, 1);
}

}  // namespace

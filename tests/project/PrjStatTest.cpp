// What every statistic and statistics list shares, shown on the section
// and resource lists: the slots of the shared interfaces, sorted
// insertion, find-or-add, source references and the source files they
// register with, removal, free-standing statistics, interface queries,
// address ranges and clones.
#include "project/PrjStatAudioEquInfo.h"
#include "project/PrjStatElementList.h"
#include "project/PrjStatKeyIndex.h"
#include "project/PrjStatResInfo.h"
#include "project/PrjStatSrcFileInfo.h"
#include "project/PrjStatSectionInfo.h"

#include "SectionTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <new>

#include <string>
#include <vector>

namespace {

using section_test::Slot;
using Strings = std::vector<std::string>;

// Keys walks the list with its own cursor, rewinding first and stopping when GetNext gives null.
// It therefore leaves the cursor at the end, so a test about cursor positions must not call it
// halfway.
template <typename L>
Strings Keys(L& list) {
  Strings out;
  list.ResetToHead();
  while (auto* stat = list.GetNext()) out.push_back(stat->GetFindKey());
  return out;
}

// Ids reads by index and leaves the list's cursor alone. The pointer form of dynamic_cast gives
// null for an element that is not a C_CUItem, and that null would be dereferenced, so it fits just
// those lists whose elements derive from C_CUItem.
template <typename L>
std::vector<uint32_t> Ids(L& list) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    out.push_back(dynamic_cast<const C_CUItem*>(list.GetAt(i))->GetUniqueID());
  }
  return out;
}

// RefTexts renders references as "file:line" in list order, for instance "main.asm:10". The file
// name is not folded, so the expected texts must match the spelling held by the reference.
Strings RefTexts(C_SrcFileLineList* refs) {
  Strings out;
  for (int32_t i = 0; i < refs->GetCount(); ++i) {
    out.push_back(std::string(refs->GetAt(i)->GetFileName()) + ":" +
                  std::to_string(refs->GetAt(i)->GetLineNo()));
  }
  return out;
}

Strings SrcFiles(C_PrjStatSrcFileInfoList& files) {
  Strings out;
  for (int32_t i = 0; i < files.GetCount(); ++i) out.push_back(files.GetAt(i)->GetFileName());
  return out;
}

// Registered needs no count: GetAt fills the out parameter and returns zero past the last element,
// which ends the loop. P is deduced from the interface's element type, so it serves resource and
// equation lists alike.
template <typename P>
Strings Registered(I_CUElementList<P*>* list) {
  Strings out;
  P* stat = nullptr;
  for (int32_t i = 0; list->GetAt(i, &stat); ++i) out.push_back(stat->GetFindKey());
  return out;
}

// MainPart uses EXPECT because ASSERT can be used only in functions returning void. The void
// pointer is cast straight to the interface the id stands for; with several bases in one object, a
// cast to another base would give a wrong address.
I_PrjStatResUIDInfo* MainPart(I_PrjStatResInfo* stat) {
  void* out = nullptr;
  EXPECT_EQ(stat->QueryInterface(kPrjStatMainPartId, &out), 1);
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

TEST(PrjStatSlots, SharedInterfacesKeepTheirSlotNumbers) {
  // Each row pairs the slot found for a method with the number it must have. Adding or moving a
  // virtual method in an interface shifts those declared after it, so the rows near an interface's
  // end also catch changes further up. The numbers have gaps, so a swap of two unlisted methods
  // would pass.
  const std::vector<std::pair<size_t, size_t>> cases = {
      {Slot(&I_PrjStatResUIDInfo::QueryInterface), 0},
      {Slot(&I_PrjStatResUIDInfo::GetValue6), 1},
      {Slot(&I_PrjStatResUIDInfo::GetValue1), 3},
      {Slot(&I_PrjStatResUIDInfo::SetValue3), 8},
      {Slot(&I_PrjStatResUIDInfo::SetValue4), 10},
      {Slot(&I_PrjStatResUIDInfo::CreateAddrRange), 14},
      {Slot(&I_PrjStatResUIDInfo::GetAddrRangeList), 15},
      {Slot(&I_PrjStatResUIDInfo::SetText), 17},
      {Slot(&I_PrjStatResUIDInfoEx::GetSrcFileCount), 18},
      {Slot(&I_PrjStatResUIDInfoEx::GetSourceRefs), 22},
      {Slot(&I_PrjStatResInfo::GetActionEventMgr), 1},
      {Slot(&I_PrjStatResInfo::SetResType), 4},
      {Slot(&I_PrjStatResInfo::GetIDList), 9},
      {Slot(&I_PrjStatResInfo::QueryInterface), 12},
      {Slot(&I_PrjStatResInfo::GetIndex), 14},
      {Slot(&I_PrjStatResInfo::SetIndex), 15},
      {Slot(&I_PrjStatResInfo::ResetEvents), 19},
      {Slot(&I_PrjStatResInfo::GetSettingsRecord), 28},
      {Slot(&I_PrjStatResInfo::GetFlashFrequencyCheck), 29},
      {Slot(&I_PrjStatAudioEquInfo::QueryInterface), 3},
      {Slot(&I_PrjStatAudioEquInfo::SetKey), 13},
      {Slot(&I_PrjStatAudioEquInfo::GetValue7), 16},
      {Slot(&I_PrjStatSrcFileInfo::GetAudioEquInfoList), 2},
      {Slot(&I_PrjStatLabelCallInfo::GetFlag), 8},
      {Slot(&I_PrjStatSectionInfo::GetFindKey), 5},
      {Slot(&I_PrjStatRamAllocateInfo::GetRange), 6},
      {Slot(&I_PrjStatAddrRange::GetSectionName), 4},
      {Slot(&I_SrcFileLine::GetLineNo), 1},
      {Slot(&I_PrjStatResInfoList::Clone), 9},
      {Slot(&I_PrjStatResInfoList::CollectKeys), 10},
      {Slot(&I_PrjStatResInfoList::FindOrAdd), 11},
      {Slot(&I_PrjStatResInfoList::InsertBetween), 15},
      {Slot(&I_PrjStatAudioEquInfoList::FindOrAdd), 10},
      {Slot(&I_PrjStatLabelCallInfoList::Insert), 13},
      {Slot(&I_PrjStatRamAllocateInfoList::GetTotalSize), 10},
      {Slot(&I_PrjStatRamAllocateInfoList::InsertBetween), 15},
  };
  // EXPECT lets the loop report all the shifted rows in one run; the case number counts the rows
  // from 0.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
}

class PrjStatListTest : public ::testing::Test {
 protected:
  // The source-file list is declared before the two lists that receive its address. Members are
  // built in this order and destroyed in reverse, so the file list outlives the statistics that
  // may still refer to it.
  C_PrjStatSrcFileInfoList files;
  C_PrjStatSectionInfoList sections{"Section Info", &files};
  C_PrjStatResInfoList resources{"Resource Info", &files};
};

TEST_F(PrjStatListTest, InsertKeepsKeysAscendingWithoutCaseNewerEqualKeyFirst) {
  for (const char* key : {"b", "a", "c", "B"}) ASSERT_NE(sections.FindOrAdd(key, nullptr, 0), nullptr);
  // "B" equals "b" without regard to case, so FindOrAdd found "b".
  EXPECT_EQ(Keys(sections), (Strings{"a", "b", "c"}));

  // FindOrAdd cannot make a second statistic of an equal key, so this one is built by hand and put
  // in with Insert, which places it by key.
  auto* upper = new C_PrjStatSectionInfo("B", &files);
  ASSERT_EQ(sections.Insert(upper), 1);
  EXPECT_EQ(Keys(sections), (Strings{"a", "B", "b", "c"}));
  // Ids follow creation, not position: "b" got 1, "a" 2, "c" 3, and the hand-made "B" 4, which
  // read in list order gives 2, 4, 1, 3.
  EXPECT_EQ(Ids(sections), (std::vector<uint32_t>{2, 4, 1, 3}));
  EXPECT_STREQ(sections.GetListName(), "Section Info");
}

TEST_F(PrjStatListTest, ManyInsertsStayInOrderAndAreFoundByBinarySearch) {
  std::vector<std::string> keys;
  // 73 and 200 share no factor, so the products modulo 200 give each number from 0 to 199 once, in
  // scattered order: S0, S73, S146, S19 and so on. The count of 200 below rests on this.
  for (int i = 0; i < 200; ++i) keys.push_back("S" + std::to_string((i * 73) % 200));
  for (const std::string& key : keys) ASSERT_NE(sections.FindOrAdd(key.c_str(), nullptr, 0), nullptr);
  ASSERT_EQ(sections.GetCount(), 200);
  Strings sorted = Keys(sections);
  // Plain string comparison agrees with the list's case-blind order here because all keys start
  // with the same capital and go on in digits; "S10" comes before "S2". The strict less-than also
  // rules out a key listed twice.
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LT(sorted[i - 1], sorted[i]);
  for (const std::string& key : keys) {
    // The look-up uses a lower-case first letter, while the name read back must still have the
    // spelling it was added with.
    std::string lower = key;
    lower[0] = 's';
    C_PrjStatSectionInfo* found = sections.FindByKey(lower.c_str());
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(std::string(found->GetName()), key);
  }
  // The generated numbers stop at 199, so S200 is a miss beyond the keys in use; a null key is
  // answered with null as well.
  EXPECT_EQ(sections.FindByKey("S200"), nullptr);
  EXPECT_EQ(sections.FindByKey(nullptr), nullptr);
}

TEST_F(PrjStatListTest, FindOrAddWithAnotherCaseAddsTheReferenceToTheSameStatistic) {
  I_PrjStatResInfo* first = resources.FindOrAdd("C:\\snd\\Voice.wav", "main.asm", 10);
  I_PrjStatResInfo* second = resources.FindOrAdd("c:\\SND\\voice.WAV", "Main.ASM", 5);
  EXPECT_EQ(first, second);
  EXPECT_EQ(resources.GetCount(), 1);
  EXPECT_EQ(RefTexts(first->GetSourceRefs()), (Strings{"Main.ASM:5", "main.asm:10"}));
  // One source file, listing the resource once.
  EXPECT_EQ(SrcFiles(files), (Strings{"main.asm"}));
  EXPECT_EQ(Registered(files.GetAt(0)->GetResInfoList()), (Strings{"C:\\snd\\Voice.wav"}));
  // This counts source files, not references: two references into one file give 1.
  EXPECT_EQ(first->GetSrcFileCount(), 1);
  // A null key makes no statistic, even with a valid file and line.
  EXPECT_EQ(resources.FindOrAdd(nullptr, "main.asm", 1), nullptr);
}

TEST_F(PrjStatListTest, AStatisticWithoutFileHasNoReferenceAndNoSourceFile) {
  // The line number 3 has no effect without a file name, so the statistic is made with an empty
  // reference list.
  I_PrjStatResInfo* stat = resources.FindOrAdd("a.wav", nullptr, 3);
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(stat->GetSourceRefs()->GetCount(), 0);
  EXPECT_EQ(files.GetCount(), 0);
}

TEST_F(PrjStatListTest, RemovingTheOnlyReferenceDestroysTheStatisticAndItsFile) {
  resources.FindOrAdd("a.wav", "main.asm", 1);
  resources.FindOrAdd("b.wav", "other.asm", 2);
  // One call sets off the whole chain: the pair is found without regard to case, the statistic
  // loses its last reference and leaves the list, and main.asm, with nothing left to list, goes
  // too. The second statistic and its file show that the chain stops there.
  EXPECT_EQ(resources.RemoveSourceRef("A.WAV", "MAIN.asm", 1), 1);
  EXPECT_EQ(resources.FindByKey("a.wav"), nullptr);
  EXPECT_EQ(Keys(resources), (Strings{"b.wav"}));
  EXPECT_EQ(SrcFiles(files), (Strings{"other.asm"}));
}

TEST_F(PrjStatListTest, RemovingOneOfTwoReferencesKeepsStatisticAndFile) {
  I_PrjStatResInfo* stat = resources.FindOrAdd("a.wav", "main.asm", 1);
  resources.FindOrAdd("a.wav", "main.asm", 2);
  EXPECT_EQ(resources.RemoveSourceRef("a.wav", "main.asm", 1), 1);
  // Comparing pointers shows that the same object survived, not a new one made under the same key.
  EXPECT_EQ(resources.FindByKey("a.wav"), stat);
  EXPECT_EQ(RefTexts(stat->GetSourceRefs()), (Strings{"main.asm:2"}));
  EXPECT_EQ(Registered(files.GetAt(0)->GetResInfoList()), (Strings{"a.wav"}));
}

TEST_F(PrjStatListTest, RemovalsOfUnknownKeysOrPairsChangeNothing) {
  resources.FindOrAdd("a.wav", "main.asm", 1);
  struct Case {
    const char* key;
    const char* file;
    uint32_t line;
  };
  // The first three rows each get one part wrong: the line, the file, then the key. The last two
  // pass null for the key and for the file. All must return 0 and leave the list, the reference
  // and the file as they were.
  const Case cases[] = {
      {"a.wav", "main.asm", 2}, {"a.wav", "b.asm", 1}, {"x.wav", "main.asm", 1},
      {nullptr, "main.asm", 1}, {"a.wav", nullptr, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(resources.RemoveSourceRef(c.key, c.file, c.line), 0);
  EXPECT_EQ(resources.Remove("x.wav"), 0);
  EXPECT_EQ(resources.Remove(nullptr), 0);
  EXPECT_EQ(Keys(resources), (Strings{"a.wav"}));
  EXPECT_EQ(RefTexts(resources.GetAt(0)->GetSourceRefs()), (Strings{"main.asm:1"}));
  EXPECT_EQ(files.GetCount(), 1);
}

TEST_F(PrjStatListTest, RemoveDetachesFromEveryFileAndGivesTheIdBack) {
  resources.FindOrAdd("a.wav", "one.asm", 1);
  resources.FindOrAdd("a.wav", "two.asm", 1);
  resources.FindOrAdd("b.wav", "two.asm", 2);
  EXPECT_EQ(resources.Remove("A.wav"), 1);
  EXPECT_EQ(Keys(resources), (Strings{"b.wav"}));
  // one.asm had only a.wav; two.asm keeps b.wav.
  EXPECT_EQ(SrcFiles(files), (Strings{"two.asm"}));
  EXPECT_EQ(Registered(files.GetAt(0)->GetResInfoList()), (Strings{"b.wav"}));
  // a.wav had id 1 and b.wav has 2. With a.wav gone, the next statistic takes the freed 1 and not
  // 3.
  EXPECT_EQ(resources.FindOrAdd("c.wav", nullptr, 0)->GetId(), 1u);
}

TEST_F(PrjStatListTest, SourceFilesListTheirStatisticsInKeyOrder) {
  // The capital in "B.wav" tells the two orders apart: by plain character codes it would come
  // before "a.wav", without regard to case it falls between "a.wav" and "c.wav".
  for (const char* key : {"m.wav", "B.wav", "z.wav", "a.wav", "c.wav"}) {
    resources.FindOrAdd(key, "main.asm", 1);
  }
  EXPECT_EQ(Registered(files.GetAt(0)->GetResInfoList()),
            (Strings{"a.wav", "B.wav", "c.wav", "m.wav", "z.wav"}));
}

// A source file lists each statistic once, however many references tie
// them, beside others of an equal key, and lets go of exactly the one that
// loses its last reference there. An equation whose key was set anew after
// it was listed is still known to the file.
TEST_F(PrjStatListTest, SourceFilesListEachStatisticOnceAmongEqualKeys) {
  I_PrjStatResInfo* lower = resources.FindOrAdd("a.wav", "main.asm", 1);
  // The statistic of equal key has to be made by hand, since FindOrAdd with "A.WAV" would return
  // the existing "a.wav".
  auto* upper = new C_PrjStatResInfo("A.WAV", &files);
  ASSERT_EQ(resources.Insert(upper), 1);
  ASSERT_EQ(upper->AddSourceRef("main.asm", 2), 1);
  resources.FindOrAdd("b.wav", "main.asm", 3);
  ASSERT_EQ(lower->AddSourceRef("main.asm", 4), 1);
  ASSERT_EQ(upper->AddSourceRef("MAIN.asm", 5), 1);
  I_CUElementList<I_PrjStatResInfo*>* listed = files.GetAt(0)->GetResInfoList();
  EXPECT_EQ(Registered(listed), (Strings{"A.WAV", "a.wav", "b.wav"}));
  ASSERT_EQ(lower->RemoveSourceRef("main.asm", 1), 1);
  EXPECT_EQ(Registered(listed), (Strings{"A.WAV", "a.wav", "b.wav"}));  // line 4 is left
  // This takes the last tie between "a.wav" and the file while "A.WAV", of equal key, is still
  // tied to it. The file must pick the entry by the object itself, because the key alone would fit
  // both.
  ASSERT_EQ(lower->RemoveSourceRef("main.asm", 4), 1);
  EXPECT_EQ(Registered(listed), (Strings{"A.WAV", "b.wav"}));

  C_PrjStatAudioEquInfoList equations{"Audio Equation Info", &files};
  I_PrjStatAudioEquInfo* equation = equations.FindOrAdd("(a+b)", "main.asm", 6);
  ASSERT_NE(equation, nullptr);
  equations.FindOrAdd("(c)", "main.asm", 7);
  // A new key does not move the equation within the file's list, so "(z)" stays ahead of "(c)". A
  // search trusting key order would look behind "(c)" and miss it, and the next reference would
  // then list it a second time.
  equation->SetKey("(z)");
  ASSERT_EQ(equation->AddSourceRef("main.asm", 8), 1);
  EXPECT_EQ(Registered(files.GetAt(0)->GetAudioEquInfoList()), (Strings{"(z)", "(c)"}));
  ASSERT_EQ(equation->RemoveSourceRef("main.asm", 6), 1);
  ASSERT_EQ(equation->RemoveSourceRef("main.asm", 8), 1);
  EXPECT_EQ(Registered(files.GetAt(0)->GetAudioEquInfoList()), (Strings{"(c)"}));
}

// A statistic asked for again at either end of its source file's list is
// found there, each once, and leaves from wherever it stands; a list that
// a caller appended to out of order is searched as it always was, even
// where that lists a statistic twice.
TEST_F(PrjStatListTest, SourceFilesFindAStatisticAtEitherEndAsTheirSearchWould) {
  for (const char* key : {"b.wav", "c.wav", "d.wav"}) {
    I_PrjStatResInfo* stat = resources.FindOrAdd(key, "main.asm", 1);
    ASSERT_EQ(stat->AddSourceRef("main.asm", 2), 1);  // the last one, again
  }
  I_PrjStatResInfo* b = resources.FindByKey("b.wav");
  ASSERT_EQ(b->AddSourceRef("MAIN.ASM", 3), 1);  // the first one, again
  I_CUElementList<I_PrjStatResInfo*>* listed = files.GetAt(0)->GetResInfoList();
  EXPECT_EQ(Registered(listed), (Strings{"b.wav", "c.wav", "d.wav"}));
  // c.wav leaves from the middle and d.wav from the end; b.wav, left alone, is then both first and
  // last. The new a.wav has to go in before it.
  EXPECT_EQ(resources.Remove("c.wav"), 1);
  EXPECT_EQ(resources.Remove("d.wav"), 1);
  EXPECT_EQ(Registered(listed), (Strings{"b.wav"}));
  resources.FindOrAdd("a.wav", "main.asm", 4);
  EXPECT_EQ(Registered(listed), (Strings{"a.wav", "b.wav"}));
  EXPECT_EQ(resources.Remove("b.wav"), 1);
  EXPECT_EQ(Registered(listed), (Strings{"a.wav"}));

  I_PrjStatResInfo* z = resources.FindOrAdd("z.wav", "main.asm", 5);
  // Made without a file, e.wav is not yet listed by main.asm, so the Add below is what puts it
  // there.
  I_PrjStatResInfo* e = resources.FindOrAdd("e.wav", nullptr, 0);
  ASSERT_EQ(listed->Add(e), 1);  // after z.wav: out of order
  EXPECT_EQ(Registered(listed), (Strings{"a.wav", "z.wav", "e.wav"}));
  // The search stops at z.wav, above e.wav, and places e.wav again there.
  ASSERT_EQ(e->AddSourceRef("main.asm", 6), 1);
  EXPECT_EQ(Registered(listed), (Strings{"a.wav", "e.wav", "z.wav", "e.wav"}));
  // Removal takes out the entry its search reaches, the one before z.wav, and leaves the appended
  // one at the end.
  ASSERT_EQ(e->RemoveSourceRef("main.asm", 6), 1);
  EXPECT_EQ(Registered(listed), (Strings{"a.wav", "z.wav", "e.wav"}));
  // Once z.wav goes, the appended e.wav still stands in the list although no reference ties it to
  // the file any more: a removed reference takes out one entry, not all entries of the statistic.
  ASSERT_EQ(z->RemoveSourceRef("main.asm", 5), 1);
  EXPECT_EQ(Registered(listed), (Strings{"a.wav", "e.wav"}));
}

// A source file's list stays in key order, each statistic once, however
// its statistics are made again: in key order (each put back where the
// last one went), backwards, or by strides, with other sources' keys in
// between.
TEST_F(PrjStatListTest, SourceFilesKeepKeyOrderAsTheirStatisticsAreMadeAgain) {
  Strings keys;
  for (int i = 0; i < 40; ++i) {
    // Keys run from s100.wav to s139.wav. Three digits throughout make text order equal number
    // order, so the vector itself serves as the expected list.
    keys.push_back("s" + std::to_string(100 + i) + ".wav");
    resources.FindOrAdd(keys.back().c_str(), "defs.nres", static_cast<uint32_t>(i + 1));
    // A second reference goes to one of two files by parity, so each of those lists holds every
    // other key, and its neighbours differ from those in defs.nres.
    resources.FindOrAdd(keys.back().c_str(), i % 2 ? "odd.asm" : "even.asm", 1);
  }
  const auto remake = [this](const std::string& key, uint32_t line) {
    // The character at index 3 is the units digit: "s107.wav" gives 7, which is odd. Since 100 + i
    // has the parity of i, the statistic returns to the file it came from.
    const bool odd = (key[3] - '0') % 2 == 1;
    // ASSERT inside a lambda leaves only the lambda, which must return void; the caller's loop
    // goes on.
    ASSERT_EQ(resources.Remove(key.c_str()), 1) << key;
    resources.FindOrAdd(key.c_str(), "defs.nres", line);
    resources.FindOrAdd(key.c_str(), odd ? "odd.asm" : "even.asm", 1);
  };
  // Each order visits all 40 indexes once. The strides go 0, 7, 14, 21, 28, 35, then 1, 8 and so
  // on; starting points 0 to 6 cover each remainder of 7.
  const struct {
    const char* what;
    std::vector<size_t> order;
  } cases[] = {
      {"in key order", [] { std::vector<size_t> o; for (size_t i = 0; i < 40; ++i) o.push_back(i); return o; }()},
      {"backwards", [] { std::vector<size_t> o; for (size_t i = 40; i-- > 0;) o.push_back(i); return o; }()},
      {"by strides", [] { std::vector<size_t> o; for (size_t s = 0; s < 7; ++s) for (size_t i = s; i < 40; i += 7) o.push_back(i); return o; }()},
  };
  // The three orders run one after another on the same lists, so each starts from what the last
  // one rebuilt. One statistic at a time is taken out, so no source file runs empty and disappears
  // on the way.
  for (const auto& c : cases) {
    for (size_t i : c.order) remake(keys[i], static_cast<uint32_t>(i + 1));
    // This is an ASSERT because the checks below reach the files by position and mean nothing if
    // that order is different.
    ASSERT_EQ(SrcFiles(files), (Strings{"defs.nres", "even.asm", "odd.asm"})) << c.what;
    EXPECT_EQ(Registered(files.GetAt(0)->GetResInfoList()), keys) << c.what;
    Strings even, odd;
    // The conditional chooses which of the two vectors receives the key; both come out ascending
    // because the keys are.
    for (size_t i = 0; i < keys.size(); ++i) (i % 2 ? odd : even).push_back(keys[i]);
    EXPECT_EQ(Registered(files.GetAt(1)->GetResInfoList()), even) << c.what;
    EXPECT_EQ(Registered(files.GetAt(2)->GetResInfoList()), odd) << c.what;
  }
}

// Whether an element list holds only what its owner placed in order:
// taking out keeps it, any other way in ends it, emptying starts afresh.
// The resource list's change count moves with every change that can
// change what the list answers by key or title, and no other list ever
// shows the same count, a list made where a destroyed one stood included.
TEST_F(PrjStatListTest, TheResourceChangeCountMovesWithEveryChangeOfItsAnswers) {
  auto count = [this] { return resources.GetChangeCount(); };
  I_PrjStatResInfo* kept = resources.FindOrAdd("c:/a/kept.wav", "main.cw", 1);
  ASSERT_NE(kept, nullptr);
  struct Case {
    const char* what;
    bool moves;
    std::function<void()> change;
  };
  // One row stores the statistic it took out here, and two later rows use it, so the rows cannot
  // be reordered or run alone.
  C_PrjStatResInfo* taken = nullptr;
  const std::vector<Case> cases = {
      {"a new statistic", true, [&] { resources.FindOrAdd("c:/a/new.wav", "main.cw", 2); }},
      {"another use of a known key", false, [&] { resources.FindOrAdd("C:/A/NEW.WAV", "main.cw", 3); }},
      {"a new type code", true, [&] { kept->SetIndex(7); }},
      {"the same type code again", false, [&] { kept->SetIndex(7); }},
      {"one of two uses removed", false, [&] { resources.RemoveSourceRef("c:/a/new.wav", "main.cw", 2); }},
      {"the last use removed", true, [&] { resources.RemoveSourceRef("c:/a/new.wav", "main.cw", 3); }},
      {"a statistic inserted", true,
       [&] { resources.Insert(new C_PrjStatResInfo("c:/a/b.wav", &files)); }},
      {"unreferenced ones removed", true, [&] { resources.RemoveUnreferenced(); }},
      {"a statistic taken out alive", true, [&] { taken = resources.RemoveAt(0); }},
      {"its type code changed outside the list", false, [&] { taken->SetIndex(9); }},
      {"taken back in", true, [&] { resources.Add(taken); }},
      {"removed by key", true, [&] { resources.Remove("c:/a/kept.wav"); }},
      {"emptied", true, [&] { resources.RemoveAll(); }},
  };
  for (const Case& c : cases) {
    const uint64_t before = count();
    c.change();
    // The test asks just whether the count differs, not by how much or in which direction.
    EXPECT_EQ(count() != before, c.moves) << c.what;
  }

  // Raw storage, aligned for the list type, lets two lists be built at exactly the same address.
  // Placement new allocates nothing, so each list is ended by calling its destructor directly and
  // not by delete.
  alignas(C_PrjStatResInfoList) unsigned char place[sizeof(C_PrjStatResInfoList)];
  auto* first = new (place) C_PrjStatResInfoList("Resource Info", &files);
  const uint64_t firstCount = first->GetChangeCount();
  EXPECT_NE(firstCount, count());
  first->~C_PrjStatResInfoList();
  auto* second = new (place) C_PrjStatResInfoList("Resource Info", &files);
  // If counts began anew with each list, an answer remembered by address and count would pass for
  // valid on the second list. A different count rules that out.
  EXPECT_NE(second->GetChangeCount(), firstCount);
  second->~C_PrjStatResInfoList();
}

// The look-up table by key, against a plain map of folded keys: keys that
// differ only in case are one key, a key put again under another text is
// found by either, and removals from runs that wrap round the table's end
// leave every other key found.
TEST(PrjStatKeyIndex, FindsWhatAPlainMapOfFoldedKeysFinds) {
  // Each family's 512 keys fill a table of 1,024 slots to its bound: long
  // runs, some of them wrapping round the end.
  for (int family = 0; family < 32; ++family) {
    SCOPED_TRACE(family);
    std::vector<std::string> keys;  // the texts stay in place while indexed
    // 7919 and 1000 share no factor, so the 512 numbers are all different: 0, 919, 838 and so on.
    // The family number is part of the path, so each round has a fresh set of keys.
    for (int i = 0; i < 512; ++i) {
      keys.push_back("C:/Sounds/F" + std::to_string(family) + "/S" +
                     std::to_string(i * 7919 % 1000) + ".wav");
    }
    // Just the addresses of these integers matter; they stand in for statistics. The vector must
    // not grow once the index holds pointers into it.
    std::vector<int> stats(keys.size());
    C_PrjStatKeyIndex<int> index;
    std::map<std::string, int*> expected;
    auto fold = [](std::string text) {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    };
    // Compares the size, then looks up each key in its own spelling and in upper case. Keys the
    // map lacks are asked for too and must give null, so a removal that leaves an entry behind
    // shows up.
    auto check = [&](const char* when) {
      EXPECT_EQ(index.Size(), expected.size()) << when;
      for (size_t i = 0; i < keys.size(); ++i) {
        std::string upper = keys[i];
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto found = expected.find(fold(keys[i]));
        int* want = found == expected.end() ? nullptr : found->second;
        ASSERT_EQ(index.Find(keys[i]), want) << when << " " << keys[i];
        ASSERT_EQ(index.Find(upper), want) << when << " " << upper;
      }
    };
    for (size_t i = 0; i < keys.size(); ++i) {
      index.Put(keys[i], &stats[i]);
      expected[fold(keys[i])] = &stats[i];
    }
    check("all put");
    // Every third key out, then a removal that names another statistic
    // than the key gives, which takes nothing out.
    for (size_t i = 0; i < keys.size(); i += 3) {
      auto found = expected.find(fold(keys[i]));
      const bool gives = found != expected.end() && found->second == &stats[i];
      EXPECT_EQ(index.EraseIfGives(keys[i], &stats[i]), gives) << keys[i];
      if (gives) expected.erase(found);
    }
    check("a third out");
    // Index 1 is no multiple of 3, so this key is still present and gives stats[1]. Naming
    // stats[0] must return false and leave the entry in place, which the check after it confirms.
    EXPECT_FALSE(index.EraseIfGives(keys[1], &stats[0]));
    check("a wrong removal");
    // Back in, under upper-case texts of their own.
    std::vector<std::string> upperKeys;
    // All the upper-case texts are made before the first is indexed. Growing the vector moves its
    // strings, and texts must stay in place while the index uses them.
    for (size_t i = 0; i < keys.size(); i += 3) {
      std::string upper = keys[i];
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      upperKeys.push_back(upper);
    }
    // u counts through the upper-case texts while i steps by three, so i = 6 goes with u = 2.
    for (size_t i = 0, u = 0; i < keys.size(); i += 3, ++u) {
      index.Put(upperKeys[u], &stats[i]);
      expected[fold(keys[i])] = &stats[i];
    }
    check("back in");
    for (size_t i = 0; i < keys.size(); ++i) {
      auto found = expected.find(fold(keys[i]));
      if (found != expected.end() && found->second == &stats[i]) {
        // A third of the entries went back in under upper-case texts, yet removal names them by
        // the original spelling. Emptying the index also matters for lifetime: upperKeys is
        // declared later and so is destroyed before the index.
        EXPECT_TRUE(index.EraseIfGives(keys[i], &stats[i]));
        expected.erase(found);
      }
    }
    check("all out");
    EXPECT_EQ(index.Size(), 0u);
  }
}

TEST(PrjStatElementList, KnowsWhetherItsOwnerPlacedEveryValue) {
  int values[4] = {};
  C_PrjStatElementList<int*> list;
  C_PrjStatElementList<int*> other;
  // The second list holds one value so that the final step has something to add.
  other.PlaceInOrder(0, &values[3]);
  struct Step {
    const char* what;
    void (*run)(C_PrjStatElementList<int*>&, int*, C_PrjStatElementList<int*>&);
    bool placedOnly;
  };
  // The steps run in order on one list and carry its state along. "placed after" stays false
  // because the insertion before it still counts, although the placing itself is in order. The
  // lambdas capture nothing, which lets them convert to the plain function pointer in Step.
  const Step steps[] = {
      {"fresh", [](auto&, int*, auto&) {}, true},
      {"placed", [](auto& l, int* v, auto&) { l.PlaceInOrder(0, &v[0]); l.PlaceInOrder(1, &v[1]); }, true},
      {"taken out", [](auto& l, int*, auto&) { l.RemoveAt(0); }, true},
      {"inserted", [](auto& l, int* v, auto&) { l.InsertAt(0, &v[2]); }, false},
      {"placed after", [](auto& l, int* v, auto&) { l.PlaceInOrder(0, &v[0]); }, false},
      {"emptied", [](auto& l, int*, auto&) { l.RemoveAll(); }, true},
      {"appended", [](auto& l, int* v, auto&) { l.Add(&v[1]); }, false},
      {"emptied again", [](auto& l, int*, auto&) { l.RemoveAll(); }, true},
      {"list added", [](auto& l, int*, auto& o) { static_cast<I_CUElementList<int*>&>(l).AddList(&o); }, false},
  };
  for (const Step& step : steps) {
    step.run(list, values, other);
    EXPECT_EQ(list.PlacedInOrderOnly(), step.placedOnly) << step.what;
  }
  // The last emptying left nothing, so the single value is the one taken over from the other list.
  EXPECT_EQ(list.GetCount(), 1);
}

// The file found by name is the first of that name in list order, however
// the list changed since the last look-up.
TEST(PrjStatSrcFiles, FindByFileNameFollowsEveryChangeOfTheList) {
  C_PrjStatSrcFileInfoList files;
  auto* one = new C_PrjStatSrcFileInfo("x.asm");
  files.Add(one);
  EXPECT_EQ(files.FindByFileName("X.ASM"), one);
  EXPECT_EQ(files.FindByFileName("y.asm"), nullptr);
  // A second file of equal name goes in behind the first, so the look-up must keep giving the
  // first.
  auto* two = new C_PrjStatSrcFileInfo("X.asm");
  files.Add(two);
  EXPECT_EQ(files.FindByFileName("x.asm"), one);
  // RemoveAt hands the object back without destroying it, so the test deletes it. An answer
  // remembered from the last look-up would now point at freed memory.
  delete files.RemoveAt(0);
  EXPECT_EQ(files.FindByFileName("x.asm"), two);
  auto* three = new C_PrjStatSrcFileInfo("x.ASM");
  // Inserted at the front, the new file comes before an equal name that was already found, so a
  // remembered hit has to give way even though its object still exists.
  files.InsertAt(0, three);
  EXPECT_EQ(files.FindByFileName("x.asm"), three);
  delete files.RemoveAt(0);
  EXPECT_EQ(files.FindByFileName("x.asm"), two);
  files.RemoveAll();
  EXPECT_EQ(files.FindByFileName("x.asm"), nullptr);
  auto* four = new C_PrjStatSrcFileInfo("x.asm");
  files.Add(four);
  EXPECT_EQ(files.FindByFileName("x.asm"), four);
}

TEST_F(PrjStatListTest, RemoveAfterCursorWalkMovesCursorToTailAtTheEnd) {
  resources.FindOrAdd("a.wav", nullptr, 0);
  resources.FindOrAdd("b.wav", nullptr, 0);
  resources.ResetToHead();
  resources.GetNext();
  resources.GetNext();  // on b.wav
  // The cursor stands on the very statistic that is destroyed, which is also the last. The list
  // must move it to one that remains, or GetPrev would start from a dead element.
  EXPECT_EQ(resources.Remove("b.wav"), 1);
  I_PrjStatResInfo* prev = resources.GetPrev();
  ASSERT_NE(prev, nullptr);
  EXPECT_STREQ(prev->GetKey(), "a.wav");
}

// A statistic made without a source-file list (a converter's free-standing
// record): removing its last pair succeeds and the list drops it.
TEST(PrjStatFreeStanding, LastReferenceRemovalSucceedsAndDropsTheStatistic) {
  C_PrjStatResInfoList list("Resource Info", nullptr);
  I_PrjStatResInfo* stat = list.FindOrAdd("a.wav", "main.asm", 1);
  ASSERT_NE(stat, nullptr);
  EXPECT_EQ(stat->AddSourceRef("main.asm", 2), 1);
  // References and registration are separate: the statistic holds two references here, but with no
  // source-file list there is no file to count.
  EXPECT_EQ(stat->GetSrcFileCount(), 0);
  EXPECT_EQ(stat->RemoveSourceRef("main.asm", 2), 1);
  EXPECT_EQ(list.RemoveSourceRef("a.wav", "main.asm", 1), 1);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(PrjStatQuery, FacesAndMainPartConvertIntoEachOther) {
  C_PrjStatResInfo stat("a.wav", nullptr);
  I_PrjStatResInfo* face = &stat;
  // The out pointer starts with a value other than null, so a query that writes nothing cannot
  // pass for one that answers null.
  void* out = &stat;
  EXPECT_EQ(face->QueryInterface(kPrjStatResInfoId, &out), 1);
  // Both sides are compared as void pointers because the faces of one object can lie at different
  // addresses; the query must give the address of exactly the face asked for.
  EXPECT_EQ(out, static_cast<void*>(face));
  I_PrjStatResUIDInfo* main = MainPart(face);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->QueryInterface(kPrjStatResInfoId, &out), 1);
  EXPECT_EQ(out, static_cast<void*>(face));
  EXPECT_EQ(main->QueryInterface(kPrjStatMainPartId, &out), 1);
  EXPECT_EQ(out, static_cast<void*>(main));
  // An unknown id returns 0 and also clears the out pointer, which still held the main part from
  // the query before.
  EXPECT_EQ(face->QueryInterface(kPrjStatAudioEquInfoId, &out), 0);
  EXPECT_EQ(out, nullptr);
  // Without a place for the result the query returns 0, even for an id it knows.
  EXPECT_EQ(face->QueryInterface(kPrjStatMainPartId, nullptr), 0);

  C_PrjStatSectionInfo section("CODE", nullptr);
  I_PrjStatSectionInfo* sectionFace = &section;
  EXPECT_EQ(sectionFace->QueryInterface(kPrjStatSectionInfoId, &out), 1);
  EXPECT_EQ(out, static_cast<void*>(sectionFace));
  EXPECT_EQ(sectionFace->QueryInterface(kPrjStatResInfoId, &out), 0);
  // The result is cast first to the interface the id stands for and then down to the extended one,
  // since a void pointer may be turned back just into the type it was made from.
  ASSERT_EQ(sectionFace->QueryInterface(kPrjStatMainPartId, &out), 1);
  // The extended main part carries the source references.
  auto* ex = static_cast<I_PrjStatResUIDInfoEx*>(static_cast<I_PrjStatResUIDInfo*>(out));
  EXPECT_EQ(ex->GetSourceRefs(), section.GetSourceRefs());
}

TEST(PrjStatMainPart, ValuesStartAsDefinedAndTheNamedSlotsReachThem) {
  C_PrjStatResInfo stat("a.wav", nullptr);
  I_PrjStatResUIDInfo* main = MainPart(&stat);
  EXPECT_EQ(main->GetValue1(), 0);
  EXPECT_EQ(main->GetValue2(), 1);
  EXPECT_EQ(main->GetValue3() + main->GetValue4() + main->GetValue5() + main->GetValue6(), 0);
  // The named setters and the numbered values share storage: SetFlagsWord shows in GetValue6,
  // SetMemory in GetValue1, SetPass0Size in GetValue3 and SetPass1Size in GetValue4.
  EXPECT_EQ(main->SetFlagsWord(3), 3);
  EXPECT_EQ(stat.GetValue6(), 3);
  EXPECT_EQ(main->SetMemory(1), 1);
  EXPECT_EQ(main->GetValue1(), 1);
  main->SetPass0Size(100);
  main->SetPass1Size(200);
  EXPECT_EQ(main->GetValue3(), 100);
  EXPECT_EQ(main->GetValue4(), 200);
  // A null text is read back as an empty string, so callers of GetText get a valid pointer.
  main->SetText(nullptr);
  EXPECT_STREQ(main->GetText(), "");
}

TEST(PrjStatAddrRanges, RangesAreKeptInOrderAndRestartTheirIdsWhenCleared) {
  C_PrjStatResInfo stat("a.wav", nullptr);
  I_PrjStatResUIDInfo* main = MainPart(&stat);
  // RecordRange and CreateAddrRange feed the same list, so the two calls give two ranges in the
  // order they were made.
  EXPECT_EQ(main->RecordRange("DATA", 1, 0x8000, 1, 0x80FF), 1);
  EXPECT_EQ(main->CreateAddrRange("DATA2", 2, 0x8000, 2, 0x800F), 1);
  I_CUList<I_PrjStatAddrRange>* ranges = main->GetPlacedBlocks();
  ASSERT_EQ(ranges->GetCount(), 2);
  uint32_t bank = 0;
  uint32_t address = 0;
  // GetEnd returns the address and also writes bank and address through the pointers; GetStart
  // below is given null for both and still returns its address.
  EXPECT_EQ(ranges->GetAt(1)->GetEnd(&bank, &address), 0x800Fu);
  EXPECT_EQ(bank, 2u);
  EXPECT_EQ(ranges->GetAt(0)->GetStart(nullptr, nullptr), 0x8000u);
  ranges->GetAt(0)->SetSectionName("SND0");
  EXPECT_STREQ(ranges->GetAt(0)->GetSectionName(), "SND0");
  ranges->GetAt(0)->SetSectionName(nullptr);
  EXPECT_STREQ(ranges->GetAt(0)->GetSectionName(), "");

  // The list pointer fetched earlier stays in use after clearing: the ranges go, the list itself
  // remains. The next range then gets id 1 and not 3.
  main->ClearAddrRanges();
  EXPECT_EQ(ranges->GetCount(), 0);
  main->CreateAddrRange("X", 0, 0, 0, 0);
  EXPECT_EQ(static_cast<C_PrjStatAddrRange*>(ranges->GetAt(0))->GetUniqueID(), 1u);
}

TEST_F(PrjStatListTest, CloneCopiesEveryStatisticInOrderUnregistered) {
  I_PrjStatResInfo* a = resources.FindOrAdd("b.wav", "main.asm", 7);
  resources.FindOrAdd("a.wav", nullptr, 0);
  resources.FindOrAdd("c.wav", nullptr, 0);
  resources.Remove("a.wav");  // leaves ids 1 and 3; the copy numbers afresh
  ASSERT_EQ(Ids(resources), (std::vector<uint32_t>{1, 3}));
  I_PrjStatResUIDInfo* main = MainPart(a);
  // The values are all different, so a copy that mixed up two of them would show.
  main->SetValue1(11);
  main->SetValue2(12);
  main->SetValue5(15);
  a->SetValue7(17);
  main->SetText("tag");
  main->CreateAddrRange("R", 1, 2, 3, 4);
  // The range was made as "R" and is renamed here; the copy must carry the present name, "SEC".
  main->GetAddrRangeList()->GetAt(0)->SetSectionName("SEC");

  I_PrjStatResInfoList* copy = resources.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Keys(*copy), (Strings{"b.wav", "c.wav"}));
  EXPECT_EQ(Ids(*copy), (std::vector<uint32_t>{1, 2}));
  I_PrjStatResInfo* b = copy->GetAt(0);
  EXPECT_NE(b, a);
  I_PrjStatResUIDInfo* copyMain = MainPart(b);
  EXPECT_EQ(copyMain->GetValue1(), 11);
  EXPECT_EQ(copyMain->GetValue2(), 12);
  EXPECT_EQ(copyMain->GetValue5(), 15);
  EXPECT_EQ(b->GetValue7(), 17);
  // The text "tag" is not carried over: the copy starts with an empty one, unlike the values,
  // references and address ranges.
  EXPECT_STREQ(copyMain->GetText(), "");
  EXPECT_EQ(RefTexts(b->GetSourceRefs()), (Strings{"main.asm:7"}));
  ASSERT_EQ(copyMain->GetAddrRangeList()->GetCount(), 1);
  EXPECT_STREQ(copyMain->GetAddrRangeList()->GetAt(0)->GetSectionName(), "SEC");
  // The copies share the source-file list but are not registered with it.
  EXPECT_EQ(b->GetSrcFileCount(), 1);
  // The one entry is the original b.wav. Had the copy registered itself as well, the file would
  // list the key twice.
  EXPECT_EQ(Registered(files.GetAt(0)->GetResInfoList()), (Strings{"b.wav"}));
  EXPECT_EQ(files.GetAt(0)->GetResInfoList()->GetCount(), 1);
  copy->Release();
}

TEST(PrjStatHubSupport, RemoveUnreferencedDropsOnlyStatisticsWithoutReferences) {
  // There is no source-file list here, so what counts as unreferenced is decided by the
  // statistic's own references and not by registration with a file.
  C_PrjStatSectionInfoList sections("Section Info", nullptr);
  sections.FindOrAdd("a", "x.asm", 1);
  sections.FindOrAdd("b", nullptr, 0);
  sections.FindOrAdd("c", nullptr, 0);
  EXPECT_EQ(sections.RemoveUnreferenced(), 2);
  EXPECT_EQ(Keys(sections), (Strings{"a"}));
}

}  // namespace

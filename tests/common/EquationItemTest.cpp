// Equation items and the item lists of each chip family: copying, printing,
// the R630 silence pieces, resolving sound items against the chip's channel
// lists and the search folders, and building a list from a parser result.
#include "common/EquationItem.h"

#include "EquationTestSupport.h"
#include "MessageCapture.h"
#include "ScratchFolder.h"
#include "common/CUErrHandler.h"
#include "common/PartfactsLoader.h"
#include "common/VtableSlot.h"
#include "interfaces/outside/EquationParserApi.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;


// Appends copies of the items to a list.
void Fill(C_EquationItemList* list, std::vector<C_EquationItem> items) {
  // Add takes a pointer and no test deletes what it passed, so each item goes in as a heap copy of
  // its own. The caller's items stay unchanged, which lets a table row be filled into a list and
  // still be read afterwards.
  for (C_EquationItem& item : items) list->Add(new C_EquationItem(item));
}

// The chip information of the shipped table, and a handler for the codes.
class EquationListTest : public ::testing::Test {
 protected:
  // The chip table is shared by the whole test program. Unloading first makes LoadFrom read the
  // shipped table instead of meeting one left by another test. A failed ASSERT here keeps the test
  // body from running, so no test works on an empty table.
  void SetUp() override {
    C_PartfactsLoader::Unload();
    ASSERT_EQ(C_PartfactsLoader().LoadFrom(nullptr, va::test::BinDir()), 1);
  }
  void TearDown() override { C_PartfactsLoader::Unload(); }

  // Members are destroyed in reverse order, so the module setting made first is also the last to
  // be undone. Lists in the tests hold a pointer to errors_, which outlives them because they are
  // locals of the test body.
  ScopedModule module_{OutputFolderModule()};
  ScriptedBoxes boxes_;
  C_CUErrHandler errors_;
};

// ---- The interfaces ----------------------------------------------------------------------

TEST(EquationItemSlots, ItemAndListSlotsKeepTheirNumbers) {
  // A slot is the position of a virtual function in its interface, and a caller built separately
  // calls by that position. Getter and setter do not lie a fixed distance apart: sample rate is 5
  // and 16, Number5 is 7 and 17, because the silence length has a getter in slot 6 and no setter
  // among the slots. Inserting or reordering a function shifts those behind it.
  struct Case {
    size_t slot, expected;
  } cases[] = {
      {VtableSlot(&I_EquationItem::GetKind), 0},
      {VtableSlot(&I_EquationItem::GetRepeatCount), 1},
      {VtableSlot(&I_EquationItem::GetChannel), 2},
      {VtableSlot(&I_EquationItem::GetNumber1), 3},
      {VtableSlot(&I_EquationItem::GetNumber2), 4},
      {VtableSlot(&I_EquationItem::GetSampleRate), 5},
      {VtableSlot(&I_EquationItem::GetSilenceLength), 6},
      {VtableSlot(&I_EquationItem::GetNumber5), 7},
      {VtableSlot(&I_EquationItem::GetNumber6), 8},
      {VtableSlot(&I_EquationItem::GetFilePath), 9},
      {VtableSlot(&I_EquationItem::GetResourceName), 10},
      {VtableSlot(&I_EquationItem::GetNumber7), 11},
      {VtableSlot(&I_EquationItem::SetRepeatCount), 12},
      {VtableSlot(&I_EquationItem::SetChannel), 13},
      {VtableSlot(&I_EquationItem::SetNumber1), 14},
      {VtableSlot(&I_EquationItem::SetNumber2), 15},
      {VtableSlot(&I_EquationItem::SetSampleRate), 16},
      {VtableSlot(&I_EquationItem::SetNumber5), 17},
      {VtableSlot(&I_EquationItem::SetNumber6), 18},
      {VtableSlot(&I_EquationItem::SetFilePath), 19},
      {VtableSlot(&I_EquationItem::SetResourceName), 20},
      {VtableSlot(&I_EquationItem::GetTempo), 21},
      {VtableSlot(&I_EquationItem::SetTempo), 22},
      {VtableSlot(&I_EquationItem::MarkAsSound), 23},
      {VtableSlot(&I_EquationItem::GetFurther1), 24},
      {VtableSlot(&I_EquationItem::SetFurther1), 25},
      {VtableSlot(&I_EquationItem::GetFurther2), 26},
      {VtableSlot(&I_EquationItem::SetFurther2), 27},
      {VtableSlot(&I_EquationItem::GetFurther3), 28},
      {VtableSlot(&I_EquationItem::SetFurther3), 29},
      {VtableSlot(&I_EquationItemList::GetCount), 0},
      {VtableSlot(&I_EquationItemList::GetAt), 5},
      {VtableSlot(&I_EquationItemList::Release), 8},
      {VtableSlot(&I_EquationItemList::FormatEquation), 9},
      {VtableSlot(&I_EquationItemList::SetEquationText), 10},
      {VtableSlot(&I_EquationItemList::Destroy), 11},
      {VtableSlot(&I_EquationItemList::ResolveItem), 12},
      {VtableSlot(&I_EquationItemList::AddItemFrom), 13},
  };
  // The index runs through both interfaces: cases 0 to 29 are the item slots, so case 30 is the
  // list's GetCount.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].slot, cases[i].expected) << "case " << i;
  }
}

// Neighbouring fields get different values, so two fields swapped in the copy would show in the
// described text. The pointer constructor used here is the one that reads an item through its
// interface.
TEST(EquationItemTest, CopyTakesEveryFieldButTheResolvedPath) {
  C_EquationItem source = Sound("Voice", "CH2", 7);
  source.SetNumber1(1);
  source.SetNumber2(2);
  source.SetSampleRate(8000);
  source.SetTempo(120);
  source.SetNumber5(5);
  source.SetNumber6(6);
  source.SetNumber7(7);
  source.SetFurther1(48);
  source.SetFurther2(3);
  source.SetFurther3(9);
  source.SetSilenceLength(11);
  source.SetFilePath("/x/Voice.WAV");
  C_EquationItem copy(&source);
  EXPECT_EQ(Describe(&copy), Describe(&source));
  // The description of a sound item does not show the silence length, so this field needs its own
  // check.
  EXPECT_EQ(copy.GetSilenceLength(), 11u);
  // The path belongs to one resolving of one item. A copy starts with an empty path and has to be
  // resolved again before its file can be used.
  EXPECT_STREQ(copy.GetFilePath(), "");

  // A fresh item: a sound repeated once, every number not given.
  C_EquationItem fresh;
  // Two values stand for "not given": 0 for sample rate, tempo and format, and -1 for volumes,
  // pans, trigger and the last field. Code that tests for an open field has to know which of the
  // two applies.
  EXPECT_EQ(Describe(&fresh), "1*<ch= rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1>");
  // Null is stored as an empty text, so the getter still returns a string that can be compared or
  // printed without a null check.
  fresh.SetChannel(nullptr);
  fresh.SetResourceName(nullptr);
  EXPECT_STREQ(fresh.GetChannel(), "");
}

// ---- Family choice ------------------------------------------------------------------------

TEST_F(EquationListTest, ListClassFollowsTheChipFamily) {
  // Case does not matter, and the first four characters alone do not decide: R830A is plain while
  // R830C100 is CWF. CWF is also the answer for whatever matches no other family, including a name
  // cut short, an empty one and null.
  struct Case {
    const char* chip;
    E_EquationFamily family;
  } cases[] = {
      {"R210A", E_EquationFamily::Plain},  {"r230a", E_EquationFamily::Plain},
      {"R280A", E_EquationFamily::Plain},  {"R830A", E_EquationFamily::Plain},
      {"R830C100", E_EquationFamily::CWF}, {"R630A", E_EquationFamily::R630},
      {"R720D", E_EquationFamily::CWF},    {"K640H330", E_EquationFamily::CWF},
      {"R63", E_EquationFamily::CWF},      {"", E_EquationFamily::CWF},
      {nullptr, E_EquationFamily::CWF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip ? c.chip : "(null)");
    EXPECT_EQ(GetEquationFamily(c.chip), c.family);
    Owned<C_EquationItemList> list(CreateEquationItemList(c.chip, nullptr));
    ASSERT_NE(list.p, nullptr);
    // The CWF list also passes the cast to the R630 list, so that cast alone cannot tell the two
    // apart. R720D gives cwf and r630 both true, R630A gives only r630, and R210A gives neither.
    const bool r630 = dynamic_cast<C_R630EquationItemList*>(list.p) != nullptr;
    const bool cwf = dynamic_cast<C_CWFEquationItemList*>(list.p) != nullptr;
    EXPECT_EQ(cwf, c.family == E_EquationFamily::CWF);
    EXPECT_EQ(r630, c.family != E_EquationFamily::Plain);
  }
}

// ---- Printing -----------------------------------------------------------------------------

TEST_F(EquationListTest, EachFamilyPrintsItsOwnForm) {
  C_EquationItem full = Sound("Voice", "CH1");
  full.SetNumber1(10);
  full.SetNumber2(20);
  full.SetSampleRate(8000);
  full.SetTempo(99);  // neither print carries the tempo
  // The R630 form writes channel, both numbers and sample rate, the R720 form only channel and
  // sample rate. A repeat count of 1 is left out, while 0 is written because it means endless.
  // Fields not given are printed as their stored value: item B with channel 2 becomes <2,-1,-1,0>.
  struct Case {
    const char* name;
    C_EquationItemList* list;
    std::vector<C_EquationItem> items;
    const char* expected;
  } cases[] = {
      {"R720 repeat",
       new C_R720EquationItemList("R720D", nullptr),
       {Sound("A", "CH1"), Sound("B", "CH1", 3)},
       "A<CH1,0>+3*B<CH1,0>"},
      {"R720 silence", new C_R720EquationItemList("R720D", nullptr), {Silence(200)}, "([200msec])"},
      {"R630 silence", new C_R630EquationItemList("R630A", nullptr), {Silence(200)}, "[200msec]"},
      {"R630 sound",
       new C_R630EquationItemList("R630A", nullptr),
       {full, Silence(150, 0), Sound("B", "2", 4)},
       "Voice<CH1,10,20,8000>+0*[150msec]+4*B<2,-1,-1,0>"},
      {"R720 sound",
       new C_R720EquationItemList("R720D", nullptr),
       {full, Silence(4000, 2)},
       "Voice<CH1,8000>+2*([4000msec])"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table holds bare pointers from new. Each row hands its list over here, and it is
    // released at the end of the round, together with the text that FormatEquation returned.
    Owned<C_EquationItemList> list(c.list);
    Fill(list.p, c.items);
    const char* text = list->FormatEquation();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.expected);
  }

  // The plain family cannot print.
  Owned<C_EquationItemList> plain(new C_EquationItemList("R210A", nullptr));
  // The list holds an item, so the null result comes from the class and not from an empty list.
  // Callers that print any family have to check for null.
  Fill(plain.p, {Sound("A", "CH1")});
  EXPECT_EQ(plain->FormatEquation(), nullptr);
}

// The first print is stored in the list and returned by later calls. Changing an item through
// GetAt does not drop the stored text, so whoever edits items after printing has to call
// SetEquationText(nullptr) to see the change.
TEST_F(EquationListTest, PrintedTextIsKeptUntilReplaced) {
  Owned<C_EquationItemList> list(new C_R720EquationItemList("R720D", nullptr));
  Fill(list.p, {Sound("A", "CH1"), Silence(200)});
  // This is a copy of the text, not the list's pointer, so the later comparison is against what
  // was printed before the items changed.
  const std::string first = list->FormatEquation();
  list->GetAt(0)->SetResourceName("Changed");
  list->GetAt(1)->SetRepeatCount(5);
  EXPECT_EQ(list->FormatEquation(), first);
  list->SetEquationText("Given");
  EXPECT_STREQ(list->FormatEquation(), "Given");
  list->SetEquationText(nullptr);  // forgets the text: the next call prints again
  EXPECT_STREQ(list->FormatEquation(), "Changed<CH1,0>+5*([200msec])");
}

// ---- R630 silence pieces ----------------------------------------------------------------------

TEST_F(EquationListTest, R630SilenceIsCutIntoPiecesOfAtMost4000ms) {
  // Length times repeat count gives a total, which is split into whole pieces of 4000 ms and one
  // piece for the rest. 1500 x 10 is 15000, so three whole pieces and 3000 ms. 200 x 3 is merged
  // into a single 600 ms piece. One item repeats at most 255 times, so 300 whole pieces become 255
  // and 45. A rest of 0 adds no piece.
  struct Case {
    uint32_t length;
    int32_t repeat;
    Strings expected;
  } cases[] = {
      {4000, 1, {"1*[4000ms ch=]"}},
      {8000, 1, {"2*[4000ms ch=]"}},
      {1500, 10, {"3*[4000ms ch=]", "1*[3000ms ch=]"}},
      {4000, 300, {"255*[4000ms ch=]", "45*[4000ms ch=]"}},
      {200, 3, {"1*[600ms ch=]"}},
      {3999, 1, {"1*[3999ms ch=]"}},
      {9000, 0, {"0*[9000ms ch=]"}},  // endless: copied as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "x" + std::to_string(c.repeat));
    Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));
    C_EquationItem silence = Silence(c.length, c.repeat);
    EXPECT_EQ(list->AddItemFrom(&silence), 1);
    EXPECT_EQ(DescribeAll(list.p), c.expected);
    // Every piece has its own id.
    for (int32_t i = 1; i < list->GetCount(); ++i) {
      EXPECT_NE(static_cast<C_EquationItem*>(list->GetAt(i))->GetUniqueID(),
                static_cast<C_EquationItem*>(list->GetAt(i - 1))->GetUniqueID());
    }
  }
  EXPECT_EQ(errors_.GetCount(), 0);
}

TEST_F(EquationListTest, R630SilenceBeyond32BitsIsRefusedNotShortened) {
  Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));
  // 2147483648 x 2 wraps to 0 in 32 bits.
  C_EquationItem wrapping = Silence(2147483648u, 2);
  // The total is checked before any piece is added: the call fails with code 6 and the list stays
  // empty, rather than holding a silence of the wrong length.
  EXPECT_EQ(list->AddItemFrom(&wrapping), 0);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(HandlerLines(errors_), (Strings{"6: Insufficient memory!"}));

  // Exactly the largest 32-bit total still passes (pieces of 255 x 4000 ms).
  errors_.Clear();
  // 4294967295 / 5 is 858993459 without a rest, so five repeats give exactly the 32-bit maximum.
  // By the cutting rule that is 1073741 whole pieces and one piece of 3295 ms.
  C_EquationItem largest = Silence(4294967295u / 5, 5);
  EXPECT_EQ(list->AddItemFrom(&largest), 1);
  uint64_t total = 0;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    // The length is widened to 64 bits before multiplying, so the test's own sum cannot wrap and
    // hide a wrong split.
    total += uint64_t{list->GetAt(i)->GetSilenceLength()} *
             static_cast<uint64_t>(list->GetAt(i)->GetRepeatCount());
    EXPECT_LE(list->GetAt(i)->GetRepeatCount(), 255);
  }
  EXPECT_EQ(total, 4294967295u);
  EXPECT_EQ(list->AddItemFrom(nullptr), 0);
}

// Cutting is done by the R630 list's AddItemFrom, not by the base class. Here 9000 ms three times
// stays one item, although the piece is longer than 4000 ms and the total is 27000 ms.
TEST_F(EquationListTest, BaseListCopiesSilencesUncut) {
  Owned<C_EquationItemList> list(new C_EquationItemList("R210A", &errors_));
  C_EquationItem silence = Silence(9000, 3);
  EXPECT_EQ(list->AddItemFrom(&silence), 1);
  EXPECT_EQ(DescribeAll(list.p), (Strings{"3*[9000ms ch=]"}));
}

// ---- Resolving sound items
// ------------------------------------------------------------------------

// A project context that knows some resources by title.
class FakeProject : public I_EquationProjectContext {
 public:
  explicit FakeProject(std::map<std::string, std::string> keys) : keys_(std::move(keys)) {}
  // The returned pointer refers to text inside the map. It stays valid as long as the project
  // object lives, because the map is not changed after construction. Each title is recorded before
  // the lookup, so unknown titles are in the list too.
  const char* FindResourceKey(const char* title) override {
    asked.push_back(title);
    auto it = keys_.find(title);
    return it == keys_.end() ? nullptr : it->second.c_str();
  }
  Strings asked;

 private:
  std::map<std::string, std::string> keys_;
};

class EquationResolveTest : public EquationListTest {
 protected:
  // The base SetUp loads the chip table that the channel checks and extensions depend on. The
  // folder that does not exist is added first, so each file found also proves that the search goes
  // on past a folder it cannot use.
  void SetUp() override {
    EquationListTest::SetUp();
    folder_.Write("Voice.WAV", "RIFF");
    folder_.Write("Song.MID", "MThd");
    folders_.Add("/no/such/folder/");
    folders_.Add(folder_.Path().c_str());
  }
  ScratchFolder folder_;
  C_CUStringList folders_;
};

TEST_F(EquationResolveTest, R630ChecksTheChannelAndFindsTheFile) {
  // The R630A table: audio channel CH1, MIDI channel MIDI1, EVO channel EVO1.
  struct Case {
    C_EquationItem item;
    int32_t format, rate, tempo;
    const char* channel;  // after resolving; null when refused
    const char* file;     // found in the folder
    // Errors name the channel by its index counted from 0, so CH2 is reported as 1, while CH0
    // stays at 0. A refused channel is usually reported twice, once for the audio list and once
    // for the MIDI list; CH0 is reported once. The saturated number 2147483647 appears as
    // 2147483646 for the same reason.
    Strings errors;
  } cases[] = {
      {Sound("Voice", "CH1"), 0, 0, 0, "CH1", "Voice.WAV", {}},
      {Sound("Voice", "1"), 0, 8000, 0, "CH1", "Voice.WAV", {}},
      // A MIDI file takes the channel's name from the MIDI list.
      {Sound("Song", "1"), 0, 0, 120, "MIDI1", "Song.MID", {}},
      {Sound("Song", "CH1"), 9, 0, 0, "MIDI1", "Song.MID", {}},
      {Sound("Voice", "CH2"),
       0,
       0,
       0,
       nullptr,
       nullptr,
       {"9: Channel (1) of resource 'Voice' out of range!", "9: Channel (1) of resource 'Voice' out of range!"}},
      {Sound("Voice", "CH0"),
       0,
       0,
       0,
       nullptr,
       nullptr,
       {"9: Channel (0) of resource 'Voice' out of range!"}},
      // A long run of digits saturates instead of wrapping to a small number.
      {Sound("Voice", "CH4294967297"),
       0,
       0,
       0,
       nullptr,
       nullptr,
       {"9: Channel (2147483646) of resource 'Voice' out of range!", "9: Channel (2147483646) of resource 'Voice' out of range!"}},
      {Sound("Voice", "LEFT"),
       0,
       0,
       0,
       nullptr,
       nullptr,
       {"10: Channel (LEFT) of resource 'Voice' not support!", "10: Channel (LEFT) of resource 'Voice' not support!"}},
      {Sound("Missing", "CH1"),
       0,
       0,
       0,
       nullptr,
       nullptr,
       {"8: Unable to find file path of resource 'Missing.APM, Missing.MPM, Missing.PC8, "
        "Missing.p10, Missing.MID, Missing.WAV, or Missing.SRC'!"}},
      // Only the MIDI list is tried for a MIDI format; a wave file is not
      // searched then.
      {Sound("Voice", "1"),
       9,
       0,
       0,
       nullptr,
       nullptr,
       {"8: Unable to find file path of resource 'or Voice.MID'!"}},
      {Sound("Voice", "CH1"),
       0,
       0,
       120,
       nullptr,
       nullptr,
       {"12: It is not allowed to set tempo of resource 'Voice'!"}},
      {Sound("Song", "1"),
       0,
       8000,
       0,
       nullptr,
       nullptr,
       {"11: It is not allowed to set sample rate of resource 'Song'!"}},
  };
  // The row is taken by reference because ResolveItem writes into the item: it replaces the
  // channel with the chip's own name, so "1" becomes CH1, and stores the path found.
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.item.GetResourceName()) + "<" + c.item.GetChannel() + "> fmt " +
                 std::to_string(c.format));
    errors_.Clear();
    Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));
    c.item.SetFurther1(c.format);
    c.item.SetSampleRate(c.rate);
    c.item.SetTempo(c.tempo);
    const int32_t resolved = list->ResolveItem(&c.item, nullptr, &folders_);
    // A null channel in the row marks a refusal, so it also decides the expected return value.
    EXPECT_EQ(resolved, c.channel ? 1 : 0);
    EXPECT_EQ(HandlerLines(errors_), c.errors);
    if (c.channel) {
      EXPECT_STREQ(c.item.GetChannel(), c.channel);
      EXPECT_EQ(c.item.GetFilePath(), folder_ / c.file);
    } else {
      // Refused items keep an empty path even where the file exists: in the row with tempo 120,
      // Voice.WAV is in the folder, but a wave file may not carry a tempo.
      EXPECT_STREQ(c.item.GetFilePath(), "");
    }
  }
}

TEST_F(EquationResolveTest, SilencesAreLeftAsTheyAre) {
  Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));
  C_EquationItem silence = Silence(200);
  silence.SetChannel("CH9");
  // CH9 would be out of range for a sound on this chip. A silence returns 1 before the channel or
  // the folders are looked at, which is why null folders are allowed here. A null item returns 0.
  EXPECT_EQ(list->ResolveItem(&silence, nullptr, nullptr), 1);
  EXPECT_STREQ(silence.GetChannel(), "CH9");
  EXPECT_EQ(list->ResolveItem(nullptr, nullptr, nullptr), 0);
}

TEST_F(EquationResolveTest, ProjectResourceByTitleComesBeforeTheFolders) {
  FakeProject project({{"Voice", "/project/sounds/Voice.WAV"}, {"Song", "/project/Song.MID"}});
  Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));

  C_EquationItem known = Sound("Voice", "1");
  // The test creates no file under /project, so the key is taken as the path without a search on
  // disk. The channel is still checked and rewritten as for a file from the folders.
  EXPECT_EQ(list->ResolveItem(&known, &project, &folders_), 1);
  EXPECT_STREQ(known.GetFilePath(), "/project/sounds/Voice.WAV");
  EXPECT_STREQ(known.GetChannel(), "CH1");

  // The project's file decides the checks: a MIDI key with a sample rate.
  C_EquationItem song = Sound("Song", "1");
  // The key ends in .MID, so the item is judged as MIDI and its sample rate is refused, as it is
  // for a MIDI file found in a folder.
  song.SetSampleRate(8000);
  EXPECT_EQ(list->ResolveItem(&song, &project, &folders_), 0);
  EXPECT_EQ(HandlerLines(errors_),
            (Strings{"11: It is not allowed to set sample rate of resource 'Song'!"}));

  // Unknown to the project: the folders are searched.
  FakeProject empty({});
  C_EquationItem unknown = Sound("Voice", "CH1");
  EXPECT_EQ(list->ResolveItem(&unknown, &empty, &folders_), 1);
  EXPECT_EQ(unknown.GetFilePath(), folder_ / "Voice.WAV");
  // The project is asked once, with the bare title as it stands in the item and no extension
  // added.
  EXPECT_EQ(empty.asked, (Strings{"Voice"}));
}

TEST_F(EquationResolveTest, PlainListSearchesWithTheChipsExtensions) {
  Owned<C_EquationItemList> list(new C_EquationItemList("R210A", &errors_));
  C_EquationItem voice = Sound("Voice", "anything");
  EXPECT_EQ(list->ResolveItem(&voice, nullptr, &folders_), 1);
  EXPECT_EQ(voice.GetFilePath(), folder_ / "Voice.WAV");
  EXPECT_STREQ(voice.GetChannel(), "anything");  // no channel checks here

  C_EquationItem song = Sound("Song", "1");  // R210 takes no MIDI files
  // Song.MID lies in the search folder, but only the extensions in the message are tried for this
  // chip, in that order, so the file is not found.
  EXPECT_EQ(list->ResolveItem(&song, nullptr, &folders_), 0);
  EXPECT_EQ(
      HandlerLines(errors_),
      (Strings{"8: Unable to find file path of resource 'Song.WAM, Song.SRC, or Song.WAV'!"}));
}

// ---- Building from a parser result
// -------------------------------------------------------------------

TEST_F(EquationResolveTest, BuildingTriesEveryItemAndFailsWhenAnyFails) {
  Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));
  list->SetDefaultTexts("CH1", "MIDI1", "EVO1");
  // The first item has no channel and takes the default CH1, and the 9000 ms are cut into 2 x 4000
  // and 1000. Nowhere fails with one error, and Voice on CH7 with two. Song still follows them
  // into the list, which shows that a failure does not stop the loop. Five items in give four
  // entries and three errors.
  FakeResultList result({Sound("Voice", ""), Silence(9000), Sound("Nowhere", "CH1"),
                         Sound("Voice", "CH7"), Sound("Song", "1", 2)});
  EXPECT_EQ(list->BuildFromResult(&result, &folders_, nullptr), 0);
  // The good items are in; the failing ones are not.
  EXPECT_EQ(
      DescribeAll(list.p),
      (Strings{"1*Voice<ch=CH1 rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1>",
               "2*[4000ms ch=]", "1*[1000ms ch=]",
               "2*Song<ch=MIDI1 rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1>"}));
  ASSERT_EQ(errors_.GetCount(), 3);
  uint32_t code = 0;
  errors_.GetCodeAt(0, &code);
  EXPECT_EQ(code, EQL_ERR_FILE_NOT_FOUND);
  // The refused channel, for the audio and for the MIDI side.
  EXPECT_EQ(HandlerLines(errors_)[1], "9: Channel (6) of resource 'Voice' out of range!");
  EXPECT_EQ(HandlerLines(errors_)[2], "9: Channel (6) of resource 'Voice' out of range!");
}

TEST_F(EquationListTest, BuildingAgainEmptiesTheListFirst) {
  Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));
  FakeResultList result({Silence(100), Silence(200)});
  EXPECT_EQ(list->BuildFromResult(&result, nullptr, nullptr), 1);
  // Without the emptying, the second build would leave four entries. Null folders are enough here
  // because silences need no file.
  EXPECT_EQ(list->BuildFromResult(&result, nullptr, nullptr), 1);
  EXPECT_EQ(DescribeAll(list.p), (Strings{"1*[100ms ch=]", "1*[200ms ch=]"}));
}

TEST_F(EquationListTest, CopyingFillsEmptyChannelsAndKeepsSilencesWhole) {
  Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", &errors_));
  list->SetDefaultTexts("DEF", nullptr, nullptr);
  C_EquationItem resolved = Sound("Voice", "CH9");
  resolved.SetFilePath("/somewhere/Voice.WAV");
  FakeResultList result({Sound("Voice", ""), resolved, Silence(9000)});
  // Copying does not resolve: CH9 passes although the chip has no such channel, and 9000 ms stay
  // in one piece. An empty channel is filled for silences too, giving ch=DEF, whereas
  // BuildFromResult leaves the channel of a silence empty.
  EXPECT_EQ(list->CopyFromResult(&result), 1);
  EXPECT_EQ(DescribeAll(list.p),
            (Strings{"1*Voice<ch=DEF rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1>",
                     "1*Voice<ch=CH9 rate=0 tempo=0 vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1>",
                     "1*[9000ms ch=DEF]"}));
  // The source item had a path, but the copy drops it, so items copied this way have no file until
  // they are resolved.
  EXPECT_STREQ(list->GetAt(1)->GetFilePath(), "");
  EXPECT_EQ(errors_.GetCount(), 0);
}

// A result list whose item at index 1 is missing.
class HoleyResultList : public I_EquationResultList {
 public:
  // The object lives on the test's stack, so Release must not delete it.
  void Release() override {}
  int32_t GetCount() override { return 2; }
  I_EquationItem* GetItem(int32_t index) override { return index == 0 ? &item_ : nullptr; }

 private:
  C_EquationItem item_ = Silence(10);
};

TEST_F(EquationListTest, AMissingResultItemIsAnInternalError) {
  HoleyResultList result;
  const Strings expected = {
      "1: Project internal error! Plase check synthesis library or chip configuration file."};
  Owned<C_R630EquationItemList> copied(new C_R630EquationItemList("R630A", &errors_));
  EXPECT_EQ(copied->CopyFromResult(&result), 0);
  EXPECT_EQ(HandlerLines(errors_), expected);
  errors_.Clear();
  Owned<C_R630EquationItemList> built(new C_R630EquationItemList("R630A", &errors_));
  EXPECT_EQ(built->BuildFromResult(&result, nullptr, nullptr), 0);
  EXPECT_EQ(HandlerLines(errors_), expected);
  // The item before the gap stays in the list after the failure. The return value, not the number
  // of items, tells whether a build succeeded.
  EXPECT_EQ(built->GetCount(), 1);
}

TEST_F(EquationListTest, WithoutAnErrorHandlerNothingIsReported) {
  Owned<C_R630EquationItemList> list(new C_R630EquationItemList("R630A", nullptr));
  C_EquationItem item = Sound("Voice", "LEFT");
  // The same item gives code 10 when a handler is present. With a null handler the refusal is
  // visible only in the return value.
  EXPECT_EQ(list->ResolveItem(&item, nullptr, nullptr), 0);
}

}  // namespace

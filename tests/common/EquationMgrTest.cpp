// The equation manager with the real parser stand-ins of the output folder
// (and their faulty test variants): the grammar item by item, refused
// equations, the error codes, what the parser is told, printing round
// trips, and that parser, result list and library are released on every
// path.
#include "common/EquationMgr.h"

#include "EquationTestSupport.h"
#include "MessageCapture.h"
#include "ScratchFolder.h"
#include "common/CUErrHandler.h"
#include "common/PartfactsLoader.h"
#include "common/VtableSlot.h"
#include "interfaces/outside/EquationParserApi.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;


// A parser library held open by the test, so that its test record stays
// readable after the manager has freed it.
class HeldLibrary {
 public:
  // This load adds a reference of its own, so the library and its counters stay in memory after
  // the manager has freed its reference. The destructor gives it back, and copying is forbidden
  // because two objects would free the same reference.
  explicit HeldLibrary(const std::string& path) : module_(platform::LoadLibrary(path.c_str())) {}
  ~HeldLibrary() {
    if (module_) platform::FreeLibrary(module_);
  }
  HeldLibrary(const HeldLibrary&) = delete;
  HeldLibrary& operator=(const HeldLibrary&) = delete;
  platform::HMODULE Module() const { return module_; }
  // The record is copied out, so a snapshot does not change with later parses. EXPECT is used
  // because ASSERT cannot leave a function that returns a value; if the entry is missing, the
  // caller gets a zeroed record and the test is already marked as failed.
  S_EquationParserTestRecord Record() const {
    S_EquationParserTestRecord record = {};
    auto read =
        platform::GetProc<PFN_EquationParserTestRecord>(module_, kEquationParserTestRecordName);
    EXPECT_NE(read, nullptr);
    if (read) read(&record);
    return record;
  }

 private:
  platform::HMODULE module_;
};

// A test variant of the stand-in in a folder beside the test executable.
std::string VariantPath(const char* variant) {
  // Each variant keeps the file name Sndeqreader.so and differs only by folder. The manager
  // therefore looks for its usual name, and the test chooses the variant by changing the folder in
  // which it looks.
  return platform::GetModuleFolder(nullptr) + "sndeqreader-" + variant + "/Sndeqreader.so";
}

// Loads and frees of a library since the object was made.
class CountsSince {
 public:
  // The load counters are totals for the process, so the values at construction are subtracted.
  // Create the object after any HeldLibrary whose own load should not count. The file name is kept
  // as a pointer and has to outlive the object.
  explicit CountsSince(const char* file) : file_(file), start_(platform::GetLoadCounts(file)) {}
  int Loads() const { return platform::GetLoadCounts(file_).loads - start_.loads; }
  int Frees() const { return platform::GetLoadCounts(file_).frees - start_.frees; }

 private:
  const char* file_;
  platform::LoadCounts start_;
};

class EquationMgrTest : public ::testing::Test {
 protected:
  // Both libraries must be open before a test reads their records, so a failed load stops here
  // with a clear message instead of in each test.
  void SetUp() override {
    C_PartfactsLoader::Unload();
    ASSERT_EQ(C_PartfactsLoader().LoadFrom(nullptr, va::test::BinDir()), 1);
    ASSERT_NE(sndeq_.Module(), nullptr);
    ASSERT_NE(r630_.Module(), nullptr);
    mgr_.SetErrHandler(&errors_);
  }
  void TearDown() override { C_PartfactsLoader::Unload(); }

  // Nothing of the parser library is left alive.
  void ExpectAllReleased(const HeldLibrary& library) {
    // This checks parsers and result lists only. Whether the library itself was freed is a
    // separate question, answered by CountsSince, since the manager may keep a library loaded
    // after its parser is gone.
    const S_EquationParserTestRecord record = library.Record();
    EXPECT_EQ(record.liveParsers, 0);
    EXPECT_EQ(record.liveResultLists, 0);
  }

  // The order matters at the end: mgr_ is declared last and destroyed first, while the error
  // handler it points to and the held libraries are still alive.
  ScopedModule module_{OutputFolderModule()};
  ScriptedBoxes boxes_;
  HeldLibrary sndeq_{va::test::BinDir("Sndeqreader.so")};
  HeldLibrary r630_{va::test::BinDir("R630AudEquParser.so")};
  C_CUErrHandler errors_;
  C_EquationMgr mgr_;
};

// ---- Interfaces ----------------------------------------------------------------------------

TEST(EquationMgrSlots, ManagerParserAndResultSlotsKeepTheirNumbers) {
  // On the parser, an option's number is also its slot, as with SetOption5 in slot 5. On the
  // manager the slot is two higher up to option 5, and the default names lie around option 6, in
  // slots 8 and 10. Reserved0 has to stay, or ParseForChip would move to slot 0.
  struct Case {
    size_t slot, expected;
  } cases[] = {
      {VtableSlot(&I_EquationMgr::Reserved0), 0},       {VtableSlot(&I_EquationMgr::ParseForChip), 1},
      {VtableSlot(&I_EquationMgr::Parse), 2},           {VtableSlot(&I_EquationMgr::SetOption1), 3},
      {VtableSlot(&I_EquationMgr::SetOption5), 7},      {VtableSlot(&I_EquationMgr::SetDefaultName1), 8},
      {VtableSlot(&I_EquationMgr::SetOption6), 9},      {VtableSlot(&I_EquationMgr::SetDefaultName2), 10},
      {VtableSlot(&I_EquationMgr::SetErrHandler), 11},  {VtableSlot(&I_EquationParser::Release), 0},
      {VtableSlot(&I_EquationParser::Parse), 1},        {VtableSlot(&I_EquationParser::SetOption2), 2},
      {VtableSlot(&I_EquationParser::SetOption3), 3},   {VtableSlot(&I_EquationParser::SetOption5), 5},
      {VtableSlot(&I_EquationParser::SetOption6), 6},   {VtableSlot(&I_EquationParser::GetResultList), 12},
      {VtableSlot(&I_EquationParser::SetChipName), 15}, {VtableSlot(&I_EquationResultList::Release), 0},
      {VtableSlot(&I_EquationResultList::GetCount), 1}, {VtableSlot(&I_EquationResultList::GetItem), 2},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].slot, cases[i].expected) << "case " << i;
  }
}

// ---- Choosing the parser library ----------------------------------------------------------------

TEST_F(EquationMgrTest, ParserLibraryFollowsTheChipFamilyAndTheChipInformation) {
  // Five chips are decided by family, without regard to case; the next three depend on the loaded
  // chip table. A chip without a library is a normal answer here, reported by false and an empty
  // name.
  struct Case {
    const char* chip;
    const char* library;  // null: none
  } cases[] = {
      {"R210A", "Sndeqreader.dll"},
      {"r280a", "Sndeqreader.dll"},
      {"R230A", "Sndeqreader.dll"},
      {"R830A", "Sndeqreader.dll"},
      {"R630A", "R630AudEquParser.dll"},
      // Named by the chip information.
      {"R830C100", "Sndeqreader.dll"},
      {"R720D", "Sndeqreader.dll"},
      {"K640H330", "Sndeqreader.dll"},
      {"R55QD41", nullptr},
      {"NOSUCHCHIP", nullptr},
      {"R2", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip ? c.chip : "(null)");
    // The old content shows that a failed lookup empties the output, so a caller cannot go on with
    // the library of an earlier chip.
    C_CUString name = "stale";
    EXPECT_EQ(GetEquationParserLibrary(c.chip, name), c.library != nullptr);
    EXPECT_EQ(name, c.library ? c.library : "");
    C_CUString path;
    if (c.library) {
      EXPECT_TRUE(GetEquationParserPath(c.chip, path));
      EXPECT_EQ(path, std::string(va::test::BinDir()) + c.library);
    }
  }
  // Looking up a name or path loads nothing, so even an unknown chip brings up no message box.
  EXPECT_TRUE(boxes_.boxes.empty());
}

// ---- The grammar, item by item
// ----------------------------------------------------------------------

std::string S(const char* head, const char* channel, int rate = 0, int tempo = 0,
              const char* rest = "vol=-1/-1/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1") {
  return std::string(head) + "<ch=" + channel + " rate=" + std::to_string(rate) +
         " tempo=" + std::to_string(tempo) + " " + rest + ">";
}

TEST_F(EquationMgrTest, ValidEquationsGiveTheirItems) {
  struct Case {
    const char* chip;
    const char* text;
    // Volumes are described as left/right/overall, so VOL=10,LVOL=1,RVOL=2 reads 1/2/10. The
    // fields by position depend on the chip: R720D takes channel and sample rate, R630A takes
    // channel, left volume, right volume and sample rate. Format names become numbers, such as MDR
    // 48 and EVO 45, and a number is taken as it is.
    Strings items;
  } cases[] = {
      {"R720D", "Hello<CH2,8000>", {S("1*Hello", "CH2", 8000)}},
      {"R720D", "3*Hello<CH1,8000>+[200msec]", {S("3*Hello", "CH1", 8000), "1*[200ms ch=DEF]"}},
      {"R720D", "0*Loop<CH1,0>", {S("0*Loop", "CH1")}},
      {"R720D",
       " A <CH1 , 8000> + 2 * ( [ 150 MSEC ] ) ",
       {S("1*A", "CH1", 8000), "2*[150ms ch=DEF]"}},
      // A whole equation in parentheses, as keys are stored.
      {"R720D", "((A<CH1,0>+([10msec])))", {S("1*A", "CH1"), "1*[10ms ch=DEF]"}},
      // Names pass through as written, the checker judges them.
      {"R720D",
       "Name With Space<CH1,0>+a.b~!#%^&=-<1,0>",
       {S("1*Name With Space", "CH1"), S("1*a.b~!#%^&=-", "1")}},
      {"R720D", "9dog<CH1,0>", {S("1*9dog", "CH1")}},
      // Without fields, or with empty ones: not given.
      {"R720D", "Plain+Empty<,>", {S("1*Plain", "DEF"), S("1*Empty", "DEF")}},
      {"R720D",
       "A<CH1,8000,VOL=10,LVOL=1,RVOL=2,LPAN=3,RPAN=4,TEMPO=120,FORMAT=MDR,TRIG=5>",
       {S("1*A", "CH1", 8000, 120, "vol=1/2/10 pan=3/4 fmt=48 trig=5 f3=-1")}},
      {"R720D",
       "A<CH1,0,format=evo>+B<CH1,0,Format=50,trig=0>",
       {S("1*A", "CH1", 0, 0, "vol=-1/-1/-1 pan=-1/-1 fmt=45 trig=-1 f3=-1"),
        S("1*B", "CH1", 0, 0, "vol=-1/-1/-1 pan=-1/-1 fmt=50 trig=0 f3=-1")}},
      {"R720D",
       "[4294967295msec]+2*[2147483647msec]+0*[4294967295msec]",
       {"1*[4294967295ms ch=DEF]", "2*[2147483647ms ch=DEF]", "0*[4294967295ms ch=DEF]"}},
      {"R720D", "2147483647*A<CH1,-5>", {S("2147483647*A", "CH1", -5)}},
      // R630 chips: channel, left and right volume, sample rate.
      {"R630A",
       "A<CH1,10,20,8000>+B<2,-1,-1,0,VOL=7>",
       {S("1*A", "CH1", 8000, 0, "vol=10/20/-1 pan=-1/-1 fmt=0 trig=-1 f3=-1"),
        S("1*B", "2", 0, 0, "vol=-1/-1/7 pan=-1/-1 fmt=0 trig=-1 f3=-1")}},
      {"R210A", "A<CH1,8000>", {S("1*A", "CH1", 8000)}},
  };
  // Items without a channel, silences included, receive this text. DEF is no channel of the chips,
  // so in the results it can only have come from here.
  mgr_.SetDefaultName1("DEF");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + c.text);
    Owned<I_EquationItemList> list(mgr_.Parse(nullptr, c.chip, c.text));
    // The second character picks the library to ask: the 6 of R630A means the R630 parser, while
    // the 7 of R720D and the 2 of R210A mean the other one. Its last error explains an unexpected
    // refusal, because the manager itself reports only code 7.
    ASSERT_NE(list.p, nullptr) << (c.chip[1] == '6' ? r630_ : sndeq_).Record().lastError;
    EXPECT_EQ(DescribeAll(list.p), c.items);
    EXPECT_EQ(errors_.GetCount(), 0);
  }
  ExpectAllReleased(sndeq_);
  ExpectAllReleased(r630_);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(EquationMgrTest, MalformedEquationsAreRefusedWithTheirReason) {
  struct Case {
    const char* chip;
    const char* text;
    // Columns count from 1, so in A<CH1,8000>> the extra bracket is at 12. Two silences of
    // 2147483648 ms make 4294967296, one more than the limit, while 2 x 2147483647 is accepted. On
    // R630A the second field by position already is the left volume, so a later LVOL counts as
    // given twice.
    const char* reason;  // what the parser's record says
  } cases[] = {
      {"R720D", "", "the equation is empty"},
      {"R720D", " \t ", "the equation is empty"},
      {"R720D", "A<CH1,8000", "unbalanced '<' at column 2"},
      {"R720D", "A<CH1,8000>>", "unbalanced '>' at column 12"},
      {"R720D", "(A<CH1,0>", "unbalanced '(' at column 1"},
      {"R720D", "A<CH1,0>)", "unbalanced ')' at column 9"},
      {"R720D", "[200msec", "unbalanced '[' at column 1"},
      {"R720D", "200msec]", "unbalanced ']' at column 8"},
      {"R720D", "A+([20msec]", "unbalanced '(' at column 3"},
      {"R720D", "(A<CH1,0>)+B", "'(' may enclose only a silence or the whole equation"},
      {"R720D", "<CH1,8000>", "resource name missing at column 1"},
      {"R720D", "A+", "item missing at column 3"},
      {"R720D", "A++B", "resource name missing at column 3"},
      {"R720D", "A,B", "'+' expected before ','"},
      {"R720D", "2147483648*A", "repeat count out of range"},
      {"R720D", "-1*A", "repeat count must be a number"},
      {"R720D", "[0msec]", "a silence of 0 msec"},
      {"R720D", "[msec]", "silence length must be a number"},
      {"R720D", "[4294967296msec]", "silence length must be a number"},
      {"R720D", "[200ms]", "silence must read"},
      {"R720D", "2*[2147483648msec]", "longer than 4294967295 msec in total"},
      {"R720D", "A<CH1,8000,5>", "too many fields"},
      {"R720D", "A<CH1,VOL=3,8000>", "positional field after a keyed field"},
      {"R720D", "A<CH1,0,VOL=1,vol=2>", "field VOL given twice"},
      {"R720D", "A<CH1,0,BASS=1>", "unknown field 'BASS'"},
      {"R720D", "A<CH1,abc>", "'abc' is not a 32-bit number"},
      {"R720D", "A<CH1,2147483648>", "is not a 32-bit number"},
      {"R720D", "A<CH1,0,FORMAT=XYZ>", "unknown format 'XYZ'"},
      {"R720D", "A<CH1,0,VOL=>", "value missing for VOL"},
      {"R630A", "A<CH1,1,2,3,4>", "too many fields"},
      {"R630A", "A<CH1,1,2,8000,LVOL=3>", "field LVOL given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + c.text);
    HeldLibrary& library = c.chip[1] == '6' ? r630_ : sndeq_;
    errors_.Clear();
    // Made after the fixture opened its own references, so it counts only what the Parse below
    // does.
    CountsSince counts(c.chip[1] == '6' ? "R630AudEquParser.so" : "Sndeqreader.so");
    EXPECT_EQ(mgr_.Parse(nullptr, c.chip, c.text), nullptr);
    // The manager reports the same code for every malformed text. The precise reason is known only
    // to the parser, which is why it is read from the library's record, where a part of the
    // message is enough to match.
    EXPECT_EQ(HandlerLines(errors_), (Strings{"7: Parser parse equation fail!"}));
    const S_EquationParserTestRecord record = library.Record();
    EXPECT_NE(std::strstr(record.lastError, c.reason), nullptr) << record.lastError;
    EXPECT_STREQ(record.lastText, c.text);
    // A refused text releases the parser and frees the library.
    EXPECT_EQ(record.liveParsers, 0);
    // A refused text frees the library at once. This differs from a parse that succeeds, or whose
    // list cannot be built, after which the library stays loaded until the next parse.
    EXPECT_FALSE(mgr_.IsParserLoaded());
    EXPECT_EQ(counts.Loads(), 1);
    EXPECT_EQ(counts.Frees(), 1);
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

// ---- Printing round trips
// ---------------------------------------------------------------------------

TEST_F(EquationMgrTest, R630PrintParsesBackToTheSameItems) {
  const char* texts[] = {
      "2*Voice<CH1,10,20,8000>+[200msec]+0*Song<MIDI1,-1,-1,0>",
      "((A B<2,1,1,11025>+7*([4000msec])+C<,0,0,0>))",
  };
  mgr_.SetDefaultName1("CH1");
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Owned<I_EquationItemList> first(mgr_.Parse(nullptr, "R630A", text));
    ASSERT_NE(first.p, nullptr);
    // The text belongs to the first list, which therefore has to live until the second parse has
    // read it. The print need not equal the input: the second text loses its parentheses and gains
    // the default channel for C, so the items are compared and not the texts.
    const char* printed = first->FormatEquation();
    ASSERT_NE(printed, nullptr);
    Owned<I_EquationItemList> second(mgr_.Parse(nullptr, "R630A", printed));
    ASSERT_NE(second.p, nullptr) << printed;
    EXPECT_EQ(DescribeAll(second.p), DescribeAll(first.p));
  }
  // The R630 print carries the name, channel, volumes, sample rate and
  // repeat count; it drops the keyed fields.
  Owned<I_EquationItemList> dropped(mgr_.Parse(nullptr, "R630A", "3*A<CH1,1,2,8000,TEMPO=90,VOL=3,TRIG=1>"));
  ASSERT_NE(dropped.p, nullptr);
  EXPECT_STREQ(dropped->FormatEquation(), "3*A<CH1,1,2,8000>");
}

TEST_F(EquationMgrTest, R720PrintParsesBackToTheSameItems) {
  mgr_.SetDefaultName1("CH1");
  Owned<I_EquationItemList> parsed(mgr_.Parse(nullptr, "R720D", "2*Voice<CH2,8000>+3*[200msec]+0*Song<,0>"));
  ASSERT_NE(parsed.p, nullptr);
  // For R720D the manager hands out the CWF list, so the R720 form can only be tested by copying
  // the parsed items into a list made by hand. The typed pointer is kept for Add, while
  // printedList owns the object.
  auto* r720 = new C_R720EquationItemList("R720D", nullptr);
  Owned<I_EquationItemList> printedList(r720);
  for (int32_t i = 0; i < parsed->GetCount(); ++i) r720->Add(new C_EquationItem(parsed->GetAt(i)));
  const char* printed = r720->FormatEquation();
  ASSERT_NE(printed, nullptr);
  // Song had an empty channel in the input. It was filled with CH1 during parsing, so the print
  // shows it.
  EXPECT_STREQ(printed, "2*Voice<CH2,8000>+3*([200msec])+0*Song<CH1,0>");
  Owned<I_EquationItemList> again(mgr_.Parse(nullptr, "R720D", printed));
  ASSERT_NE(again.p, nullptr);
  EXPECT_EQ(DescribeAll(again.p), DescribeAll(parsed.p));
}

TEST_F(EquationMgrTest, CwfPrintComesFromTheParserLibraryAndCarriesTheFormat) {
  // The text is already in the form the print uses: no repeat count of 1, silences in parentheses
  // and formats by name where the name is unique. That is what allows the print to be compared
  // with the input itself.
  const char* text =
      "A<CH1,8000,FORMAT=MDR>+2*B<CH2,0,FORMAT=NM4>+3*([200msec])+C<CH1,0,FORMAT=EVO>+"
      "D<CH1,0,FORMAT=43>+0*E<CH2,11025>";
  Owned<I_EquationItemList> first(mgr_.Parse(nullptr, "R720D", text));
  ASSERT_NE(first.p, nullptr);
  CountsSince counts("Sndeqreader.so");
  const char* printed = first->FormatEquation();
  ASSERT_NE(printed, nullptr);
  // Type 43 shares its name with type 6, so it prints as its number.
  EXPECT_STREQ(printed, text);
  // The print loads the library for itself and frees it again, apart from the reference that the
  // manager may still hold from the parse.
  EXPECT_EQ(counts.Loads(), 1);
  EXPECT_EQ(counts.Frees(), 1);
  Owned<I_EquationItemList> second(mgr_.Parse(nullptr, "R720D", printed));
  ASSERT_NE(second.p, nullptr);
  EXPECT_EQ(DescribeAll(second.p), DescribeAll(first.p));
  // The key of a mode 3 or 4 equation wraps the print in parentheses.
  Owned<I_EquationItemList> key(mgr_.Parse(nullptr, "R720D", ("(" + std::string(printed) + ")").c_str()));
  ASSERT_NE(key.p, nullptr);
  EXPECT_EQ(DescribeAll(key.p), DescribeAll(first.p));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(EquationMgrTest, CwfPrintFailsWhenTheParserLibraryCannotPrint) {
  Owned<I_EquationItemList> list(mgr_.Parse(nullptr, "R720D", "A<CH1,0>"));
  ASSERT_NE(list.p, nullptr);
  {
    // A folder without the parser library.
    ScopedModule elsewhere(
        platform::ModuleFromAddress(reinterpret_cast<const void*>(&VariantPath)));
    EXPECT_EQ(list->FormatEquation(), nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Equation Parser");
    // Searching backwards from position 0 can only match at the start, so this tests that the
    // message begins with the word, whatever path follows.
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Load '", 0), 0u);
  }
  {
    // This library loads but lacks the entry used for printing, so the failure comes one step
    // later and the box names the entry. The library is declared before the module setting, so it
    // stays open while that setting is in force.
    HeldLibrary noEntries(VariantPath("no-entries"));
    ScopedModule variant(noEntries.Module());
    EXPECT_EQ(list->FormatEquation(), nullptr);
    ASSERT_EQ(boxes_.boxes.size(), 2u);
    EXPECT_EQ(boxes_.boxes[1].caption, "Equation Parser");
    EXPECT_NE(boxes_.boxes[1].text.find("GetCompleteEquation"), std::string::npos);
  }
  // Nothing was kept: the real library prints it now.
  EXPECT_STREQ(list->FormatEquation(), "A<CH1,0>");
}

// ---- Error codes
// -------------------------------------------------------------------------------------

TEST_F(EquationMgrTest, ChipsWithoutParserAndMissingInputsLoadNothing) {
  // The chip is checked before any library is loaded, and so is a null text. An empty text is
  // different: it reaches the parser and is refused there, though with the same code 7. A null
  // chip is printed as an empty name, which leaves two spaces in the message.
  struct Case {
    const char* chip;
    const char* text;
    const char* error;
  } cases[] = {
      {"R55QD41", "A<CH1,0>", "2: Chip item R55QD41 not support"},
      {"NOSUCHCHIP", "A<CH1,0>", "2: Chip item NOSUCHCHIP not support"},
      {"R2", "A<CH1,0>", "2: Chip item R2 not support"},
      {nullptr, "A<CH1,0>", "2: Chip item  not support"},
      {"R720D", nullptr, "7: Parser parse equation fail!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip ? c.chip : "(null)");
    errors_.Clear();
    CountsSince counts("Sndeqreader.so");
    EXPECT_EQ(mgr_.Parse(nullptr, c.chip, c.text), nullptr);
    EXPECT_EQ(mgr_.ParseForChip(nullptr, c.chip, c.text, nullptr), nullptr);
    // The handler is cleared at the start of each parse: one code.
    EXPECT_EQ(HandlerLines(errors_), (Strings{c.error}));
    EXPECT_EQ(counts.Loads(), 0);
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(EquationMgrTest, MissingParserLibraryIsCode3WithTheLoadBox) {
  ScopedModule elsewhere(platform::ModuleFromAddress(reinterpret_cast<const void*>(&VariantPath)));
  EXPECT_EQ(mgr_.Parse(nullptr, "R210A", "A<CH1,0>"), nullptr);
  EXPECT_EQ(HandlerLines(errors_), (Strings{"3: Load parser failed!"}));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  // The caption tells which side failed to load the library: the manager while parsing, or the
  // list while printing, whose boxes say "Equation Parser".
  EXPECT_EQ(boxes_.boxes[0].caption, "Equation Manager");
  EXPECT_NE(boxes_.boxes[0].text.find("Sndeqreader"), std::string::npos);
}

TEST_F(EquationMgrTest, FaultyParserLibrariesGiveTheirCodesAndAreFreed) {
  // The variants fail at successive steps: the entry is missing, the entry returns no parser, and
  // the parser returns no result list. The first two bring up a box, while the last is only
  // reported by code.
  struct Case {
    const char* variant;
    const char* error;
    const char* box;  // null: no box
  } cases[] = {
      {"no-entries", "4: Get 'CreateInstance' procedure address failed!", "CreateInstance"},
      {"null-create", "5: Create parser instance failed !", "Create parser instance failed !"},
      {"no-result", "7: Parser parse equation fail!", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    errors_.Clear();
    boxes_.boxes.clear();
    HeldLibrary library(VariantPath(c.variant));
    ASSERT_NE(library.Module(), nullptr);
    ScopedModule variant(library.Module());
    // The counters go by file name without the folder, so a variant is counted under the same name
    // as the real library. The held load just above lies before the starting point and does not
    // count.
    CountsSince counts("Sndeqreader.so");
    EXPECT_EQ(mgr_.Parse(nullptr, "R210A", "A<CH1,0>"), nullptr);
    EXPECT_EQ(HandlerLines(errors_), (Strings{c.error}));
    if (c.box) {
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_EQ(boxes_.boxes[0].caption, "Equation Manager");
      EXPECT_NE(boxes_.boxes[0].text.find(c.box), std::string::npos);
    } else {
      EXPECT_TRUE(boxes_.boxes.empty());
    }
    ExpectAllReleased(library);
    EXPECT_EQ(counts.Loads(), 1);
    // No parser, no library; a parser without result keeps its library
    // until the next parse, as a list that cannot be built does.
    EXPECT_EQ(counts.Frees(), mgr_.IsParserLoaded() ? 0 : 1);
    // A parse first frees the library left from the one before, then stops because this chip has
    // no parser. For no-result the count goes from 0 to 1; for the other two variants it was 1
    // already and must not rise again.
    mgr_.Parse(nullptr, "R55QD41", "x");  // frees what is loaded
    EXPECT_EQ(counts.Frees(), 1);
  }
}

// ---- What the parser is told
// ----------------------------------------------------------------------------

TEST_F(EquationMgrTest, ParserGetsTheChipNameAndOnlyTheOptionsThatAreSet) {
  // Turns option numbers into the mask kept by the parser's record, one bit for each option that
  // was set: 2, 3 and 6 give 4 + 8 + 64 = 76. The mask separates an option set to 0 from one never
  // set, which the values alone cannot do.
  auto bits = [](std::initializer_list<int> numbers) {
    uint32_t mask = 0;
    for (int n : numbers) mask |= 1u << n;
    return mask;
  };
  // The chip's equation option (0 in the shipped table) on options 2, 3, 6.
  Owned<I_EquationItemList> plain(mgr_.Parse(nullptr, "R720D", "A"));
  ASSERT_NE(plain.p, nullptr);
  S_EquationParserTestRecord record = sndeq_.Record();
  EXPECT_STREQ(record.chipName, "R720D");
  EXPECT_EQ(record.optionsSet, bits({2, 3, 6}));
  EXPECT_EQ(record.options[2], 0);
  EXPECT_EQ(record.options[3], 0);
  EXPECT_EQ(record.options[6], 0);

  // The manager's options 1, 2, 4 and 5 override them as parser options
  // 2, 3, 5 and 6; options 3 and 6 stay with the manager.
  mgr_.SetOption1(11);
  mgr_.SetOption2(12);
  mgr_.SetOption3(13);
  mgr_.SetOption4(14);
  mgr_.SetOption5(15);
  mgr_.SetOption6(16);
  Owned<I_EquationItemList> set(mgr_.Parse(nullptr, "r630a", "A"));
  ASSERT_NE(set.p, nullptr);
  record = r630_.Record();
  EXPECT_STREQ(record.chipName, "r630a");
  EXPECT_EQ(record.optionsSet, bits({2, 3, 5, 6}));
  EXPECT_EQ(record.options[2], 11);
  EXPECT_EQ(record.options[3], 12);
  EXPECT_EQ(record.options[5], 14);
  EXPECT_EQ(record.options[6], 15);

  // An option set back to -1 is not handed over.
  mgr_.SetOption4(-1);
  Owned<I_EquationItemList> unset(mgr_.Parse(nullptr, "R630A", "A"));
  // Option 5 of the manager still holds 15, so parser option 6 stays in the mask. Only bit 5
  // disappears, because the chip offers no value to take its place.
  EXPECT_EQ(r630_.Record().optionsSet, bits({2, 3, 6}));
}

TEST_F(EquationMgrTest, DefaultSampleRateAndTempoFillWhatTheItemsLeaveOpen) {
  mgr_.SetOption3(16000);
  mgr_.SetOption6(90);
  Owned<I_EquationItemList> list(mgr_.Parse(nullptr, "R720D", "A<CH1,0>+B<CH1,8000,TEMPO=60>+C<CH1,-1>"));
  ASSERT_NE(list.p, nullptr);
  // Only 0 counts as open. A receives both defaults, B keeps its own 8000 and 60, and C keeps the
  // sample rate -1 that was written out while its tempo is filled with 90.
  EXPECT_EQ(DescribeAll(list.p), (Strings{S("1*A", "CH1", 16000, 90), S("1*B", "CH1", 8000, 60),
                                          S("1*C", "CH1", -1, 90)}));
}

TEST_F(EquationMgrTest, DefaultTextsComeFromTheChipUnlessSet) {
  Owned<I_EquationItemList> fromChip(mgr_.Parse(nullptr, "R720D", "A+[5msec]"));
  ASSERT_NE(fromChip.p, nullptr);
  EXPECT_EQ(DescribeAll(fromChip.p), (Strings{S("1*A", "CH1"), "1*[5ms ch=CH1]"}));
  // A name set by the caller replaces only the text it stands for. The other two still come from
  // the chip table, as the checks on texts 1 and 2 show.
  mgr_.SetDefaultName1("CH2");
  Owned<I_EquationItemList> fromCaller(mgr_.Parse(nullptr, "R720D", "A"));
  ASSERT_NE(fromCaller.p, nullptr);
  EXPECT_EQ(DescribeAll(fromCaller.p), (Strings{S("1*A", "CH2")}));
  // The default texts are read from the concrete class, so the interface pointer has to be cast.
  // The pointer stays owned by fromCaller.
  auto* typed = dynamic_cast<C_EquationItemList*>(fromCaller.p);
  ASSERT_NE(typed, nullptr);
  EXPECT_STREQ(typed->GetDefaultText(1), "MIDI1");
  EXPECT_STREQ(typed->GetDefaultText(2), "EVO1");
}

// ---- With the chip information
// -----------------------------------------------------------------------

class EquationMgrChipTest : public EquationMgrTest {
 protected:
  void SetUp() override {
    EquationMgrTest::SetUp();
    folder_.Write("Voice.WAV", "RIFF");
    folder_.Write("Song.MID", "MThd");
    folders_.Add(folder_.Path().c_str());
  }
  ScratchFolder folder_;
  C_CUStringList folders_;
};

TEST_F(EquationMgrChipTest, R630ItemsAreResolvedAndSilencesCut) {
  CountsSince counts("R630AudEquParser.so");
  // Unlike Parse, this call checks channels, searches the folders and cuts silences. The 9000 ms
  // become two entries, which moves Song from index 2 to 3. Its tempo is allowed because the file
  // found is MIDI, and silences keep an empty channel instead of the default.
  Owned<I_EquationItemList> list(mgr_.ParseForChip(
      nullptr, "R630A", "Voice+[9000msec]+2*Song<1,-1,-1,0,TEMPO=100>+[4000msec]", &folders_));
  ASSERT_NE(list.p, nullptr) << HandlerLines(errors_).size();
  EXPECT_EQ(DescribeAll(list.p), (Strings{S("1*Voice", "CH1"), "2*[4000ms ch=]", "1*[1000ms ch=]",
                                          S("2*Song", "MIDI1", 0, 100), "1*[4000ms ch=]"}));
  EXPECT_EQ(list->GetAt(0)->GetFilePath(), folder_ / "Voice.WAV");
  EXPECT_EQ(list->GetAt(3)->GetFilePath(), folder_ / "Song.MID");
  // No 0 ms piece after a whole 4000 ms.
  EXPECT_STREQ(list->FormatEquation(),
               "Voice<CH1,-1,-1,0>+2*[4000msec]+[1000msec]+2*Song<MIDI1,-1,-1,0>+[4000msec]");
  ExpectAllReleased(r630_);
  // The library stays loaded until the next parse or the destructor.
  EXPECT_TRUE(mgr_.IsParserLoaded());
  EXPECT_STREQ(mgr_.GetLoadedChip(), "R630A");
  EXPECT_EQ(counts.Frees(), 0);
}

TEST_F(EquationMgrChipTest, AFailingItemFailsTheParseAfterAllWereTried) {
  CountsSince counts("R630AudEquParser.so");
  // Nowhere has no file and CH5 does not exist on this chip, reported as index 4 on both lists.
  // The plain Voice and the silence would pass, but one failing item is enough for a null result;
  // all errors are gathered first so that the user sees them together.
  EXPECT_EQ(mgr_.ParseForChip(nullptr, "R630A",
                              "Nowhere<CH1,-1,-1,0>+Voice+Voice<CH5,-1,-1,0>+[100msec]", &folders_),
            nullptr);
  EXPECT_EQ(HandlerLines(errors_),
            (Strings{"8: Unable to find file path of resource 'Nowhere.APM, Nowhere.MPM, "
                     "Nowhere.PC8, Nowhere.p10, Nowhere.MID, Nowhere.WAV, or Nowhere.SRC'!",
                     "9: Channel (4) of resource 'Voice' out of range!",
                     "9: Channel (4) of resource 'Voice' out of range!"}));
  // Parser and result list are released although the list failed.
  ExpectAllReleased(r630_);
  EXPECT_TRUE(mgr_.IsParserLoaded());
  EXPECT_EQ(counts.Frees(), 0);

  // The next parse frees the library and loads it again.
  Owned<I_EquationItemList> next(mgr_.ParseForChip(nullptr, "R630A", "Voice", &folders_));
  ASSERT_NE(next.p, nullptr);
  // Two loads and one free: the failed parse loaded the library once, and the next parse freed it
  // before loading its own. That parse also cleared the handler, so none of the three earlier
  // errors remains.
  EXPECT_EQ(counts.Loads(), 2);
  EXPECT_EQ(counts.Frees(), 1);
  EXPECT_EQ(errors_.GetCount(), 0);
}

TEST_F(EquationMgrChipTest, TheProjectContextNamesTheFile) {
  // The context is declared before the manager that keeps a pointer to it, so it outlives the
  // manager. A separate manager is needed because the context is given to the constructor and the
  // fixture's manager has none.
  struct Project : I_EquationProjectContext {
    const char* FindResourceKey(const char* title) override {
      return std::strcmp(title, "Theme") == 0 ? "/project/Theme.WAV" : nullptr;
    }
  } project;
  C_EquationMgr mgr(&project);
  mgr.SetErrHandler(&errors_);
  Owned<I_EquationItemList> list(mgr.ParseForChip(nullptr, "R630A", "Theme<1,-1,-1,0>+Voice", &folders_));
  ASSERT_NE(list.p, nullptr);
  // Theme exists in no search folder, so its path can only come from the context. Voice is unknown
  // to the context and falls back to the folder.
  EXPECT_STREQ(list->GetAt(0)->GetFilePath(), "/project/Theme.WAV");
  EXPECT_EQ(list->GetAt(1)->GetFilePath(), folder_ / "Voice.WAV");
}

// ---- The parse memo ---------------------------------------------------------------------

TEST_F(EquationMgrChipTest, AParseMemoAnswersTheSameParseAndParsesAnyOtherAgain) {
  C_EquationParseMemo memo;
  mgr_.SetParseMemo(&memo);
  // Returns one line that begins with "parsed" if a new parser was created during the call and
  // "kept" if the memo answered. Then follow the items and their paths, or the number of errors.
  // Whole outcomes can so be compared as text.
  const auto parse = [&](const char* chip, const char* text, bool withChip = true) {
    const int before = r630_.Record().createdParsers;
    Owned<I_EquationItemList> list(withChip ? mgr_.ParseForChip(nullptr, chip, text, &folders_)
                                            : mgr_.Parse(nullptr, chip, text));
    std::string seen = r630_.Record().createdParsers > before ? "parsed" : "kept";
    if (!list.p) return seen + " | failed " + std::to_string(errors_.GetCount());
    for (const std::string& item : DescribeAll(list.p)) seen += " | " + item;
    for (int32_t i = 0; i < list->GetCount(); ++i)
      if (*list->GetAt(i)->GetFilePath()) seen += " @" + std::string(list->GetAt(i)->GetFilePath());
    return seen;
  };
  const char* text = "Voice+[9000msec]+2*Song<1,-1,-1,0,TEMPO=100>";
  const std::string first = parse("R630A", text);
  ASSERT_EQ(first.substr(0, 7), "parsed ") << first;
  EXPECT_EQ(memo.GetCount(), 1u);
  // The same text with the same settings: the list the parser's items give,
  // built afresh (files resolved, silences cut), with the library loaded.
  EXPECT_EQ(parse("R630A", text), "kept" + first.substr(6));
  EXPECT_TRUE(mgr_.IsParserLoaded());
  ExpectAllReleased(r630_);

  // Everything the parser is told, or reads, makes another parse.
  EXPECT_EQ(parse("R630A", "Voice+[9000msec]").substr(0, 6), "parsed");
  // The chip is the same but written in lower case. The parser receives the name as written, so
  // the two texts must not share an entry.
  EXPECT_EQ(parse("r630a", text).substr(0, 6), "parsed");  // the chip as the parser is told it
  mgr_.SetOption1(1);
  EXPECT_EQ(parse("R630A", text).substr(0, 6), "parsed");
  mgr_.SetOption4(2);
  EXPECT_EQ(parse("R630A", text).substr(0, 6), "parsed");
  // A parse after a miss tells the parser what it is told without a memo.
  const S_EquationParserTestRecord told = r630_.Record();
  EXPECT_STREQ(told.chipName, "R630A");
  // Manager options 1 and 4 arrive as parser options 2 and 5. Options 3 and 6 are set to 0 by the
  // chip, as in a parse without a memo.
  EXPECT_EQ(told.optionsSet, (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6));
  EXPECT_EQ(told.options[2], 1);
  EXPECT_EQ(told.options[3], 0);
  EXPECT_EQ(told.options[5], 2);
  EXPECT_EQ(told.options[6], 0);
  EXPECT_EQ(parse("R630A", text).substr(0, 4), "kept");

  // What the manager does with the items itself is done again each time:
  // the default sample rate, and the files of the search folders.
  mgr_.SetOption3(16000);
  // Option 3 never reaches the parser, so it takes no part in telling parses apart. The memo holds
  // the items before defaults are filled in, so the kept entry answers with 11025 after first
  // being used with 16000.
  const std::string rated = parse("R630A", "Voice");
  EXPECT_NE(rated.find("rate=16000"), std::string::npos) << rated;
  mgr_.SetOption3(11025);
  const std::string again = parse("R630A", "Voice");
  EXPECT_EQ(again.substr(0, 4), "kept");
  EXPECT_NE(again.find("rate=11025"), std::string::npos) << again;
  ASSERT_TRUE(platform::DeleteFile(folder_ / "Voice.WAV"));
  // The parser's items are still kept, but the file search runs again and misses the deleted file.
  // A path stored with the memo would have hidden this.
  EXPECT_EQ(parse("R630A", "Voice"), "kept | failed 1");

  // A refused text is parsed, and reported, each time.
  const size_t kept = memo.GetCount();
  for (int time = 0; time < 2; ++time) {
    // The text ends in a plus with no item behind it. Refusals are not stored, so the parser runs
    // both times and the error is reported again instead of a silent null.
    EXPECT_EQ(parse("R630A", "Voice+", false), "parsed | failed 1") << time;
    EXPECT_EQ(HandlerLines(errors_), Strings{"7: Parser parse equation fail!"});
  }
  EXPECT_EQ(memo.GetCount(), kept);
}

TEST(EquationParseMemo, AKeyNamesTheLibraryFileAsItIsAndOnlyOneWrittenAWhileAgo) {
  ScratchFolder folder;
  const std::string library = folder.Write("Parser.so", "code");
  const int32_t options[2] = {0, -1};
  // The settings are handed over as raw bytes, eight for two numbers. The view does not copy them,
  // so the array has to live as long as the view is used.
  const std::string_view settings(reinterpret_cast<const char*>(options), sizeof options);
  const auto key = [&](const char* chip, std::string_view told, const char* text) {
    // The old text shows that a failed MakeKey empties its output, so a caller cannot use the key
    // of an earlier parse by mistake.
    std::string made = "stale";
    if (!C_EquationParseMemo::MakeKey(library, chip, told, text, &made)) {
      EXPECT_EQ(made, "");
      return std::string("none");
    }
    return made;
  };
  // A library written just now is not trusted: a second write within the
  // file system's time step could leave the same time.
  EXPECT_EQ(key("R630A", settings, "A"), "none");
  const platform::FileTime past{1600000000, 0};
  // The write time is moved far into the past so that the same file now yields a key. It is set
  // again after each later write, since writing makes the file new once more.
  ASSERT_TRUE(platform::SetFileTime(library, past));
  const std::string base = key("R630A", settings, "A");
  ASSERT_NE(base, "none");
  EXPECT_EQ(key("R630A", settings, "A"), base);
  EXPECT_NE(key("R630B", settings, "A"), base);
  // Dropping the first four bytes leaves only the second option, so the length of the settings
  // matters as well as their content.
  EXPECT_NE(key("R630A", settings.substr(4), "A"), base);
  EXPECT_NE(key("R630A", settings, "B"), base);
  // Parts that run into each other make other keys.
  EXPECT_NE(key("R630A", "", "xy"), key("R630A", "x", "y"));
  EXPECT_EQ(key(nullptr, settings, "A"), "none");
  EXPECT_EQ(key("R630A", settings, nullptr), "none");

  // The library file as it is: another size, time or file in its place.
  folder.Write("Parser.so", "other code");
  ASSERT_TRUE(platform::SetFileTime(library, past));
  // The content grows from 4 to 10 bytes while the time is set back to the same value, so the size
  // alone has to change the key.
  const std::string resized = key("R630A", settings, "A");
  EXPECT_NE(resized, base);
  ASSERT_TRUE(platform::SetFileTime(library, platform::FileTime{1600000000, 5}));
  EXPECT_NE(key("R630A", settings, "A"), resized);
  ASSERT_TRUE(platform::SetFileTime(library, past));
  // With the time restored, the earlier key returns: the key depends on the present state of the
  // file and not on how often it was touched.
  EXPECT_EQ(key("R630A", settings, "A"), resized);
  const std::string other = folder.Write("Other.so", "other code");
  ASSERT_TRUE(platform::SetFileTime(other, past));
  // The new file has the same name, size and time as the one it replaces. Only its identity in the
  // file system differs, and that has to be enough to give another key.
  ASSERT_TRUE(platform::MoveFile(other, library));
  EXPECT_NE(key("R630A", settings, "A"), resized);
  ASSERT_TRUE(platform::DeleteFile(library));
  EXPECT_EQ(key("R630A", settings, "A"), "none");
}

TEST(EquationParseMemo, KeepsAtMostABoundOfItemsAndStartsAfreshPastIt) {
  // A result of many copies of one item.
  class Many final : public I_EquationResultList {
   public:
    explicit Many(int32_t count) : count_(count) { item_.SetResourceName("Voice"); }
    void Release() override {}
    int32_t GetCount() override { return count_; }
    I_EquationItem* GetItem(int32_t index) override {
      return index >= 0 && index < count_ ? &item_ : nullptr;
    }

   private:
    int32_t count_;
    C_EquationItem item_;
  };
  C_EquationParseMemo memo;
  // The first two results make 3 + 65536 = 65539 items and are both kept. The third would bring
  // the total to 131075, which is past the bound. The bound is on items, not on entries.
  Many small(3), half(1 << 16);
  memo.Keep("small", &small);
  memo.Keep("half", &half);
  ASSERT_EQ(memo.GetCount(), 2u);
  // The result is held until the end of the test, across the moment when the memo drops its
  // entries. Its size is checked again at the end to show that the items still exist for whoever
  // received them.
  auto kept = memo.Recall("small");
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->size(), 3u);
  EXPECT_EQ(C_EquationItem((*kept)[2]).GetResourceName(), std::string("Voice"));
  // Another half would pass the bound: what was kept goes, and a list
  // handed out before stays whole for its holder.
  memo.Keep("other half", &half);
  // Past the bound, the whole memo is emptied before the new result goes in. Even the small entry
  // is lost, so a caller has to expect null from Recall for something it kept before.
  EXPECT_EQ(memo.GetCount(), 1u);
  EXPECT_EQ(memo.Recall("small"), nullptr);
  EXPECT_NE(memo.Recall("other half"), nullptr);
  EXPECT_EQ(kept->size(), 3u);
}

TEST_F(EquationMgrChipTest, DestructorFreesTheLibrary) {
  CountsSince counts("Sndeqreader.so");
  {
    C_EquationMgr mgr;
    Owned<I_EquationItemList> list(mgr.ParseForChip(nullptr, "R720D", "Voice<CH2,0>", &folders_));
    ASSERT_NE(list.p, nullptr);
    // CH2 is accepted for this chip, whereas the R630A table refuses it: the channel list belongs
    // to the chip and not to the parser.
    EXPECT_STREQ(list->GetAt(0)->GetChannel(), "CH2");
    EXPECT_EQ(counts.Frees(), 0);
  }
  EXPECT_EQ(counts.Loads(), 1);
  EXPECT_EQ(counts.Frees(), 1);
}

}  // namespace

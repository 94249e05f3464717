// The 640-family locators: voice files with one loop kept aligned and
// within a page, their limits, the type-26 swap, deciphered ".wax" copies
// and the place where instrument files go.
#include "resources/locator/ResourceLocatorK640H.h"

#include "common/EncryptPC1.h"
#include "common/MessageCapture.h"
#include "resources/LocatorTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

namespace {

// An instrument file's answers: sections of a class each, and items with
// their size, head and loops.
class FakeInstrument : public I_ResLocInstrumentInfo {
 public:
  // first and count select a run of entries in items. Class 6 counts as plain and class 7 as
  // sampled, as IsPlainClass and IsSampleClass answer below.
  struct Section {
    int32_t sectionClass, first, count;
  };
  // Plain items use size; sampled ones use head and loops, or head and total in the sectioned
  // layout. The last three fields have defaults, so a braced item may stop after present.
  struct Item {
    uint32_t size, head;
    std::vector<uint32_t> loops;
    bool present;
    uint32_t total = 0;
    int32_t flag = 0;
    uint32_t modulus = 0;
  };
  // The default suits the paged tests; the sectioned test sets 1.
  int32_t format = 2;
  std::string chip = "R640A";
  std::vector<Section> sections;
  std::vector<Item> items;
  int32_t a0 = 0, a1 = 0;
  // GetSectionKind indexes this without a check, so a test whose placement asks for kinds has to
  // give one entry per section.
  std::vector<int32_t> kinds;  // per section
  int32_t fileKind = 1;

  int32_t GetFormat() override { return format; }
  std::string GetChipName() override { return chip; }
  int32_t GetSectionCount() override { return static_cast<int32_t>(sections.size()); }
  int32_t GetSectionClass(int32_t s) override { return sections[static_cast<size_t>(s)].sectionClass; }
  bool IsPlainClass(int32_t c) override { return c == 6; }
  bool IsSampleClass(int32_t c) override { return c == 7; }
  void GetPlainItems(int32_t s, int32_t* first, int32_t* count) override {
    *first = sections[static_cast<size_t>(s)].first;
    *count = sections[static_cast<size_t>(s)].count;
  }
  void GetSampledItems(int32_t s, int32_t* first, int32_t* count) override {
    GetPlainItems(s, first, count);
  }
  int32_t GetSpecialItem(int32_t which) override { return which == 0 ? a0 : a1; }
  // An index past the end of items counts as skipped rather than being read. The other item
  // getters index directly, so they rely on this question being asked first.
  int32_t IsItemSkipped(int32_t j) override {
    return j < static_cast<int32_t>(items.size()) && Item_(j).present ? 0 : 1;
  }
  uint32_t GetItemSize(int32_t j) override { return Item_(j).size; }
  uint32_t GetLoopCount(int32_t j) override { return static_cast<uint32_t>(Item_(j).loops.size()); }
  uint32_t GetLoopSize(int32_t j, uint32_t k) override { return Item_(j).loops[k]; }
  uint32_t GetHeadSize(int32_t j) override { return Item_(j).head; }
  int32_t GetSectionKind(int32_t s) override { return kinds[static_cast<size_t>(s)]; }
  int32_t GetFileKind() override { return fileKind; }
  uint32_t GetFullSampleSize(int32_t j) override { return Item_(j).total; }
  int32_t GetSampleFormatFlag(int32_t j) override { return Item_(j).flag; }
  uint32_t GetModulus(int32_t j) override { return Item_(j).modulus; }

 private:
  Item& Item_(int32_t j) { return items[static_cast<size_t>(j)]; }
};

// A locator of class L whose sound files come from a fake and whose
// instrument place is recorded.
template <typename L>
class Testable : public L {
 public:
  // The sound is the answer for any file not listed in sounds. It may be null to make opening
  // fail, and it is not owned, so it must outlive the locator's work.
  explicit Testable(FakeSound* sound) : L(0), m_sound(sound) {}
  std::vector<std::string> opened;
  std::map<std::string, FakeSound*> sounds;  // by file name, before the fallback
  std::vector<std::string> instruments;
  // Describes the last file opened. It has to be noted during the call, because a temporary copy
  // is already deleted when Locate returns.
  bool openedPrivately = false;
  // When set, it replaces the real opener. The tests let it build a new object on each call and
  // keep no pointer to it.
  std::function<I_ResLocInstrumentInfo*()> instrumentDouble;

  using L::PrepareLoopBanks;

 protected:
  // The path is recorded before anything can fail, so refused opens are visible too. Lookup goes
  // by file name first and then to the fallback; the reason is filled in only when the answer is
  // null.
  I_AudioSound* OpenSound(const char* path, std::string* why) override {
    opened.push_back(path);
    if (sounds.count(FileNamePart(path))) return sounds[FileNamePart(path)];
    struct stat st{};
    // The mask keeps the nine permission bits; 0600 means that the owner alone may read and write.
    openedPrivately = stat(path, &st) == 0 && (st.st_mode & 0777) == 0600;
    if (!m_sound) *why = "no sound";
    return m_sound;
  }
  // Records the path first, so a test can tell that the locator came here even if the real opener
  // then fails.
  I_ResLocInstrumentInfo* OpenInstrumentInfo(const char* path, uint32_t type) override {
    instruments.push_back(path);
    if (!instrumentDouble) return L::OpenInstrumentInfo(path, type);
    return instrumentDouble();
  }


 private:
  FakeSound* m_sound;
};

// Fixes the end of external ROM at 0x90:0xFFFF and passes 0 where the packing tests pass
// kInstrumentFilter, so this is the ordinary placement.
bool LocateVoice(C_ResourceLocator& locator, LocatorProject& project, uint32_t bank,
                 uint32_t top, uint32_t extBank = 0x80, uint32_t extStart = 0x8000) {
  return locator.Locate(&project.hub, bank, top, extBank, extStart, 0x90, 0xFFFF, 0, 0);
}

// In the second case a 1000-byte loop ending at 0xC1FF would cross 0xC000. It is moved below that
// boundary: 0xBFFF - 999 = 0xBC18, rounded down to 0xBC00. The 500-byte head goes directly
// beneath, at 0xBC00 - 500 = 0xBA0C. Data after the loop's end, samples 1500 to 1999, gets no
// room.
TEST(VoiceLocator, GoldenPlacements) {
  struct Case {
    const char* what;
    uint32_t dataSize;
    // First and last sample of each loop, both included, so {500, 1499} is 1000 long.
    std::vector<std::pair<uint32_t, uint32_t>> loops;
    // 0 places the resource in internal ROM, 1 in external ROM. The third case pads external ROM
    // by 0x180: from 0x8000 the 16000-byte head would end at 0xBE7F and the loop would cross
    // 0xC000, so the head starts at 0xC000 - 16000 = 0x8180. In the last case 100 bytes from
    // 0x8001 would end at 0x8064; shifting them to 0x801C makes them end at 0x807F, just before a
    // multiple of 64.
    int32_t memory;
    uint32_t bank, top, extStart;
    std::vector<Piece> expected;
  } cases[] = {
      {"no loop: the data alone", 1000, {}, 0, 3, 0xFFFF, 0x8000,
       {{"_v.wav_RES_@1@_", 3, 0xFC18, 3, 0xFFFF}}},
      {"a loop above the page boundary skips down to it first", 2000, {{500, 1499}}, 0, 3,
       0xC1FF, 0x8000,
       {{"_v.wav_RES_@1@_", 3, 0xBA0C, 3, 0xBBFF}, {"_v.wav_RES_@2@_", 3, 0xBC00, 3, 0xBFE7}}},
      {"upward: the head ends and the loop starts on the page boundary", 17000,
       {{16000, 16999}}, 1, 3, 0xFFFF, 0x8000,
       {{"_v.wav_RES_@1@_", 0x80, 0x8180, 0x80, 0xBFFF},
        {"_v.wav_RES_@2@_", 0x80, 0xC000, 0x80, 0xC3E7}}},
      {"upward without a loop: the head ends on a multiple of 64 from the bank end", 100, {},
       1, 3, 0xFFFF, 0x8001, {{"_v.wav_RES_@1@_", 0x80, 0x801C, 0x80, 0x807F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSound sound(c.dataSize, c.loops);
    LocatorProject project;
    I_PrjStatResUIDInfo* part = project.Resource("C:\\snd\\v.wav", 10, 1, c.memory);
    Testable<C_ResourceLocatorR640> locator(&sound);
    ASSERT_TRUE(LocateVoice(locator, project, c.bank, c.top, 0x80, c.extStart))
        << locator.GetErrorText();
    EXPECT_EQ(LocatorProject::Pieces(part), c.expected);
    EXPECT_EQ(locator.opened, std::vector<std::string>{"C:\\snd\\v.wav"});
  }
}

// The last case shows the order of the checks: its loop is also far over the size limit, yet the
// answer is that it lies outside the data. The deluxe loop is exactly 131072 long and is refused
// because the adjustment adds to it.
TEST(VoiceLocator, LimitsGiveTheirErrors) {
  struct Case {
    const char* what;
    bool deluxe;
    std::vector<std::pair<uint32_t, uint32_t>> loops;
    uint32_t code;
    const char* text;
  } cases[] = {
      {"two loops", false, {{0, 9}, {10, 19}}, 6,
       "Number of loops in 'v.wav' exceed allowed value (1)!!"},
      {"a loop of 16385 bytes", false, {{0, 16384}}, 7,
       "Loop size in 'v.wav' exceed allowed value (16384)!!"},
      {"a loop one byte too long once adjusted", true, {{0, 131071}}, 7,
       "Loop size in 'v.wav' exceed allowed value (131072)!!"},
      {"a loop ending past the data", false, {{0, 300000}}, kLocErrorSoundFile,
       "The loop of 'v.wav' lies outside its data!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 200000 samples hold all the loops except the one meant to run past the data, so the others
    // fail on their own limit.
    FakeSound sound(200000, c.loops);
    LocatorProject project;
    I_PrjStatResUIDInfo* part = project.Resource("v.wav", 25, 1);
    std::unique_ptr<C_ResourceLocator> locator;
    if (c.deluxe)
      locator = std::make_unique<Testable<C_ResourceLocatorR640D>>(&sound);
    else
      locator = std::make_unique<Testable<C_ResourceLocatorR640>>(&sound);
    EXPECT_FALSE(LocateVoice(*locator, project, 0x7F, 0xFFFF));
    EXPECT_EQ(locator->GetErrorCode(), c.code);
    EXPECT_STREQ(locator->GetErrorText(), c.text);
    // A refused file must leave no piece behind in the project.
    EXPECT_TRUE(LocatorProject::Pieces(part).empty());
  }
}

TEST(VoiceLocator, TypeTwentySixIsPlacedAsTwentyFiveAndKeepsItsRecord) {
  FakeSound sound(1000, {});
  LocatorProject project;
  I_PrjStatResUIDInfo* part = project.Resource("v.wav", 26, 1);
  I_PrjStatResInfo* resource = ResourceOf(part);
  // Cleared first, so that a flag left set by swapping the type to 25 and back would be noticed at
  // the end.
  resource->SetChanged(0);
  Testable<C_ResourceLocatorR640D> locator(&sound);
  ASSERT_TRUE(LocateVoice(locator, project, 3, 0xFFFF)) << locator.GetErrorText();
  // Placed as type 25: its data as 16-bit samples.
  EXPECT_EQ(LocatorProject::Pieces(part),
            (std::vector<Piece>{{"_v.wav_RES_@1@_", 3, 0x10000 - 2000, 3, 0xFFFF}}));
  EXPECT_EQ(resource->GetIndex(), 26);
  EXPECT_EQ(resource->GetChanged(), 0);
}

// A loop that fits in the current bank changes nothing. One that must run on into the next lower
// bank may do so only if both banks belong to one group. Otherwise the agent moves to the lower
// bank first and gives up its top 8 bytes.
TEST(VoiceLocator, GroupRuleMovesALoopToTheLowerGroup) {
  struct Case {
    // Free bytes come from the top: 0x80FF leaves 0x100, less than a loop of 0x200, while 0x87FF
    // leaves 0x800, enough for 0x100.
    uint32_t bank, top, loop;
    bool result;
    uint32_t newBank, free;
  } cases[] = {
      {4, 0x80FF, 0x200, true, 3, 0x8000 - 8},  // banks 4 and 3: two groups
      {6, 0x80FF, 0x200, true, 6, 0x100},       // banks 6 and 5: one group
      {6, 0x87FF, 0x100, true, 6, 0x800},       // fits in its bank
      {1, 0x80FF, 0x200, true, 1, 0x100},       // banks 1 and 0: one group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bank " << c.bank);
    Testable<C_ResourceLocatorR640D> locator(nullptr);
    C_ResLocInternalMemoryAgentR720 agent(c.bank, c.top, 0x8000);
    // Called directly on an agent rather than through Locate, so bank and free bytes show the
    // effect of this step alone.
    EXPECT_EQ(locator.PrepareLoopBanks(0, c.loop, &agent), c.result);
    EXPECT_EQ(agent.GetCurrentBank(), c.newBank);
    EXPECT_EQ(agent.GetFreeInBank(), c.free);
  }
}

// No double is set here, so the real opener runs and fails on a file that does not exist.
TEST(VoiceLocator, InstrumentFilesGoToTheirPlace) {
  ScopedModule module(OutputFolderModule());
  LocatorProject project;
  project.Resource("piano.ins", 10, 100);
  Testable<C_ResourceLocatorR640> locator(nullptr);
  EXPECT_FALSE(LocateVoice(locator, project, 3, 0xFFFF));
  EXPECT_EQ(locator.GetErrorCode(), kLocErrorInstrumentFile);
  EXPECT_STREQ(locator.GetErrorText(), "Cannot read the instrument file 'piano.ins'!!");
  EXPECT_EQ(locator.instruments, std::vector<std::string>{"piano.ins"});
  // Other types never reach it.
  LocatorProject other;
  other.Resource("a.wav", 2, 100);
  EXPECT_TRUE(LocateVoice(locator, other, 3, 0xFFFF));
  // The count is still 1 from the first project: the type 2 file was placed without asking for
  // instrument information.
  EXPECT_EQ(locator.instruments.size(), 1u);
}

// Two 10000-byte loops around 0xC000: the first sample section holds the
// item, the next two are its loop sections; a plain section follows.
FakeInstrument* TwoLoopInstrument() {
  // Returns a new object each time, so a caller may alter it, as RefusedFiles does, without
  // affecting other cases.
  auto* info = new FakeInstrument;
  info->sections = {{7, 0, 1}, {7, 0, 0}, {7, 0, 0}, {6, 2, 2}};
  // Item 0 has a 100-byte head and both loops, item 1 is absent, items 2 and 3 are plain with 50
  // and 60 bytes. The expected placements hold the 50 bytes but no piece of 60.
  info->items = {{0, 100, {10000, 10000}, true}, {0, 0, {}, false}, {50, 0, {}, true},
                 {60, 0, {}, true}};
  info->a0 = 2;
  info->a1 = 5;
  return info;
}

// Two loops of 10000 bytes cannot share a 16384-byte page, so one starts on the boundary 0xC000
// and the other lies below it: 0xBFFF - 9999 = 0x98F0, rounded down to a multiple of 64, is
// 0x98C0. The 100-byte head ends right under that, at 0x98BF. Type 10 then goes on downward with
// the 50-byte item and two bytes of loop table.
TEST(InstrumentLocator, PagedPlacementGolden) {
  struct Case {
    const char* what;
    int32_t type;
    std::vector<Piece> expected;
  } cases[] = {
      {"type 10: sections, then a loop table of two entries", 10,
       {{"_p.ins_RES_@1@_", 3, 0x985C, 3, 0x98BF},
        {"_p.ins_RES_@2@_", 3, 0x98C0, 3, 0xBFCF},
        {"_p.ins_RES_@3@_", 3, 0xC000, 3, 0xE70F},
        {"_p.ins_RES_@4@_", 3, 0x982A, 3, 0x985B},
        {"_p.ins_RES_@5@_", 3, 0x9828, 3, 0x9829}}},
      {"type 25: sample sections only, no loop table", 25,
       {{"_p.ins_RES_@1@_", 3, 0x985C, 3, 0x98BF},
        {"_p.ins_RES_@2@_", 3, 0x98C0, 3, 0xBFCF},
        {"_p.ins_RES_@3@_", 3, 0xC000, 3, 0xE70F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatorProject project;
    I_PrjStatResUIDInfo* part = project.Resource("p.ins", c.type, 1);
    Testable<C_ResourceLocatorR640> locator(nullptr);
    // A fresh instrument is built whenever the locator opens the file, so nothing carries over
    // between the cases.
    locator.instrumentDouble = [] { return TwoLoopInstrument(); };
    ASSERT_TRUE(LocateVoice(locator, project, 3, 0xFFFF)) << locator.GetErrorText();
    EXPECT_EQ(LocatorProject::Pieces(part), c.expected);
  }
}

// The same instrument as TwoLoopInstrument, read from a file through the
// instrument-information agent and the CIns630x stand-in.
TEST(InstrumentLocator, PagedPlacementThroughTheAgent) {
  ScopedModule module(OutputFolderModule());
  const std::string path = va::test::FixturesDir("ins/TwoLoops.ins");
  LocatorProject project;
  I_PrjStatResUIDInfo* part = project.Resource(path.c_str(), 10, 1);
  // The class itself rather than Testable, so the file is really opened and read.
  C_ResourceLocatorR640 locator(0);
  ASSERT_TRUE(LocateVoice(locator, project, 3, 0xFFFF)) << locator.GetErrorText();
  // The addresses equal those of the type 10 case in PagedPlacementGolden; if that placement
  // changes on purpose, both lists have to follow.
  const std::vector<Piece> expected = {{"_TwoLoops.ins_RES_@1@_", 3, 0x985C, 3, 0x98BF},
                                       {"_TwoLoops.ins_RES_@2@_", 3, 0x98C0, 3, 0xBFCF},
                                       {"_TwoLoops.ins_RES_@3@_", 3, 0xC000, 3, 0xE70F},
                                       {"_TwoLoops.ins_RES_@4@_", 3, 0x982A, 3, 0x985B},
                                       {"_TwoLoops.ins_RES_@5@_", 3, 0x9828, 3, 0x9829}};
  EXPECT_EQ(LocatorProject::Pieces(part), expected);
}

// The 10-byte plain item takes 0xFFF6 to 0xFFFF, which leaves 0xFFF5 as the next end. The loop
// part is 1000 - 300 = 700 bytes: 0xFFF5 - 699 = 0xFD3A, rounded down to 0xFD00, and the head
// starts at 0xFD00 - 300 = 0xFBD4. With flag 2 the same addresses come out as one piece; without
// alignment the sample simply ends at 0xFFF5.
TEST(InstrumentLocator, SectionedPlacementGolden) {
  struct Case {
    const char* what;
    int32_t fileKind, sampleKind, flag;
    std::vector<Piece> expected;
  } cases[] = {
      {"the loop part starts on a multiple of 256, the head below it", 1, 3, 0,
       {{"_p.ins_RES_@1@_", 3, 0xFFF6, 3, 0xFFFF},
        {"_p.ins_RES_@2@_", 3, 0xFBD4, 3, 0xFCFF},
        {"_p.ins_RES_@3@_", 3, 0xFD00, 3, 0xFFBB}}},
      {"file kind 3: no alignment", 3, 3, 0,
       {{"_p.ins_RES_@1@_", 3, 0xFFF6, 3, 0xFFFF}, {"_p.ins_RES_@2@_", 3, 0xFC0E, 3, 0xFFF5}}},
      {"a computed modulus: the sample whole, start + head on it", 1, 3, 2,
       {{"_p.ins_RES_@1@_", 3, 0xFFF6, 3, 0xFFFF}, {"_p.ins_RES_@2@_", 3, 0xFBD4, 3, 0xFFBB}}},
      {"a sample section of another kind places nothing", 1, 2, 0,
       {{"_p.ins_RES_@1@_", 3, 0xFFF6, 3, 0xFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatorProject project;
    I_PrjStatResUIDInfo* part = project.Resource("p.ins", 10, 1);
    Testable<C_ResourceLocatorR640> locator(nullptr);
    locator.instrumentDouble = [&] {
      auto* info = new FakeInstrument;
      info->format = 1;
      info->fileKind = c.fileKind;
      info->sections = {{6, 0, 1}, {7, 1, 1}};
      // The plain section's kind is 0; the second entry is what the cases vary, and only kind 3
      // gets its sample placed.
      info->kinds = {0, c.sampleKind};
      // The sampled item lists no loops; its loop part follows from the full size 1000 less the
      // head of 300.
      info->items = {{10, 0, {}, true}, {0, 300, {}, true, 1000, c.flag, 256}};
      return info;
    };
    ASSERT_TRUE(LocateVoice(locator, project, 3, 0xFFFF)) << locator.GetErrorText();
    EXPECT_EQ(LocatorProject::Pieces(part), c.expected);
  }
}

TEST(InstrumentLocator, RefusedFiles) {
  struct Case {
    const char* what;
    // Spoils one property of an instrument that is otherwise placed without error, so the failure
    // can be traced to that property.
    std::function<void(FakeInstrument*)> change;
    uint32_t code;
    const char* text;
  } cases[] = {
      {"a foreign instrument file", [](FakeInstrument* i) { i->chip = "K720L"; },
       kLocErrorSoundFile, "'p.ins' is an instrument file of another chip (K720L)!!"},
      {"a loop larger than a page", [](FakeInstrument* i) { i->items[0].loops = {16385}; }, 7,
       "Loop size in 'p.ins' exceed allowed value (16384)!!"},
      {"loops that fit no page split", [](FakeInstrument* i) {
         // No two of these loops fit together in one 16384-byte page, and bank 3 has just two
         // pages, so a third loop finds no place.
         i->items[0].loops = {10000, 10000, 10000};
       },
       4, "Memory overflow!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocatorProject project;
    I_PrjStatResUIDInfo* part = project.Resource("p.ins", 10, 1);
    Testable<C_ResourceLocatorR640> locator(nullptr);
    locator.instrumentDouble = [&] {
      FakeInstrument* info = TwoLoopInstrument();
      c.change(info);
      return info;
    };
    EXPECT_FALSE(LocateVoice(locator, project, 3, 0xFFFF));
    EXPECT_EQ(locator.GetErrorCode(), c.code);
    EXPECT_STREQ(locator.GetErrorText(), c.text);
    // The refusal has to come before any section is recorded, or be undone completely.
    EXPECT_TRUE(LocatorProject::Pieces(part).empty());
  }
}

// A folder for temporary files that the test owns, set as TMPDIR.
class TempFolder {
 public:
  // The base folder is found before TMPDIR is changed, since temp_directory_path reads that
  // variable. The process number keeps test processes running side by side apart; two objects
  // alive in one process would share the folder.
  TempFolder() {
    m_path = std::filesystem::temp_directory_path() /
             ("locator-tmp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_path);
    const char* old = std::getenv("TMPDIR");
    // Copied, because the text getenv points to may no longer be valid after setenv.
    if (old) m_old = old;
    ::setenv("TMPDIR", m_path.c_str(), 1);
  }
  // Restores the environment before deleting the folder, so TMPDIR does not name a folder that is
  // gone. An empty m_old stands for a variable that was not set.
  ~TempFolder() {
    if (m_old.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", m_old.c_str(), 1);
    std::filesystem::remove_all(m_path);
  }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the path is returned.
    std::ofstream(m_path / name, std::ios::binary) << bytes;
    return m_path / name;
  }
  // Temporary copies are recognised by a name beginning with "xxx"; rfind with position 0 tests
  // just the start. The files a test writes itself do not count.
  size_t CountTemporaries() const {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
      n += entry.path().filename().string().rfind("xxx", 0) == 0;
    return n;
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
  std::string m_old;
};

// Runs the same file once with a sound that opens and once with one that does not, because the
// deciphered copy has to disappear on both paths.
TEST(VoiceLocator, EncipheredVoiceIsReadFromAPrivateTemporaryCopy) {
  TempFolder temp;
  const auto plain = temp.Write("voice.wav", std::string(64, 'w'));
  const std::string wax = (temp.Path() / "voice.wax").string();
  C_EncryptNewPC1 cipher;
  ASSERT_EQ(cipher.EncryptFile(plain.c_str(), wax.c_str(), C_EncryptPC1::kPassPhrase, nullptr),
            0);
  FakeSound sound(1000, {});
  // The cast gives both entries the same type, which a braced list in a range-for needs.
  for (FakeSound* answer : {&sound, static_cast<FakeSound*>(nullptr)}) {
    LocatorProject project;
    project.Resource(wax.c_str(), 25, 1);
    Testable<C_ResourceLocatorR640> locator(answer);
    EXPECT_EQ(LocateVoice(locator, project, 3, 0xFFFF), answer != nullptr);
    ASSERT_EQ(locator.opened.size(), 1u);
    EXPECT_NE(locator.opened[0], wax);
    // The copy gets the extension of the plain format.
    EXPECT_EQ(std::filesystem::path(locator.opened[0]).extension(), ".wav");
    EXPECT_TRUE(locator.openedPrivately);
    EXPECT_EQ(temp.CountTemporaries(), 0u) << "the plain copy stays behind";
    if (!answer) {
      EXPECT_EQ(locator.GetErrorCode(), kLocErrorSoundFile);
      // The message has to name the file the user knows, not the temporary copy that failed to
      // open.
      EXPECT_NE(std::string(locator.GetErrorText()).find("voice.wax"), std::string::npos);
    }
  }

  // A ".wax" that is not enciphered is refused before anything is read.
  const auto fake = temp.Write("fake.wax", std::string(64, 'w'));
  LocatorProject project;
  project.Resource(fake.c_str(), 25, 1);
  // This locator is given a working sound, so the refusal can come only from the check of the file
  // itself.
  Testable<C_ResourceLocatorR640> locator(&sound);
  EXPECT_FALSE(LocateVoice(locator, project, 3, 0xFFFF));
  EXPECT_EQ(locator.GetErrorCode(), kLocErrorSoundFile);
  EXPECT_NE(std::string(locator.GetErrorText()).find("fake.wax"), std::string::npos);
  EXPECT_TRUE(locator.opened.empty());
}

// Addresses are linear here, with 0x8000 bytes to a bank, so 0x1FFFF is 3:0xFFFF. First case:
// 0x1FFFF - 10000 = 0x1D8EF, rounded down to 0x1D8C0. Second: 0x7FC0 lies in the page's last 64
// bytes and 0x7F80 is 128 before its end, so 0x7F40 remains. Crossing case: 0x3F00 + 0x1FF passes
// 0x4000, so the loop drops to 0x3E00.
TEST(InstrumentPacking, LoopPositionRule) {
  struct Case {
    const char* what;
    // highest is the last address the loop may occupy and cap, if not 0, a further bound on its
    // end. A loop of 0x100 at 0x1FF00 would end at 0x1FFFF, above the cap 0x1FFFC, so it starts at
    // 0x1FEC0.
    uint32_t highest, loop, cap;
    int64_t start;
  } cases[] = {
      {"rounded down to 64", 0x1FFFF, 10001, 0, 0x1D8C0},
      {"not in the last 64 bytes of a page", 0x7FFF, 64, 0, 0x7F40},
      {"not 128 bytes before a page end", 0x7FBF, 64, 0, 0x7F40},
      {"moved down below a page boundary", 0x40FF, 0x200, 0, 0x3E00},
      {"a whole page starts on its boundary", 0xFFFF, 0x4000, 0, 0xC000},
      {"the page-end rules come first", 0x1FFFF, 64, 0x1FFFC, 0x1FF40},
      {"the cap moves it down by 64", 0x1FFFF, 0x100, 0x1FFFC, 0x1FEC0},
      {"the lowest start", 0x3F, 0x40, 0, 0},
      {"no room below", 0x3E, 0x40, 0, -1},
  };
  for (const Case& c : cases) {
    int64_t start = LoopStart(c.highest, c.loop, c.cap);
    // Any negative start means no room; folding them into -1 keeps the test from depending on
    // which one is returned.
    EXPECT_EQ(start < 0 ? -1 : start, c.start) << c.what;
  }
}

struct PackCase {
  const char* what;
  std::vector<std::tuple<const char*, uint32_t, std::vector<std::pair<uint32_t, uint32_t>>>> sounds;
  std::map<std::string, std::vector<Piece>> expected;
  // The lowest internal address in use after packing, as GetInternalRange reports it in its first
  // two values.
  uint32_t lowBank, lowAddress;
  uint32_t topBank = 3;  // the internal ROM's top: this bank at 0xFFFF
};

TEST(InstrumentPacking, GoldenPackings) {
  // In the looped case samples 4000 to 13999 are 10000 long but take 10001 bytes, 0xD8C0 to
  // 0xFFD0. In the three-file case c.wav leaves 0x6FFD bytes in bank 2, three too few for b.wav,
  // which moves to bank 1; a.wav then fits into the room left in bank 2. The numbers in the
  // section names follow this order of placing, not the order of the list.
  const PackCase cases[] = {
      {"36864 bytes from bank 3 end at 0xFFFC, 4099 bytes in bank 2",
       {{"big.wav", 36864, {}}},
       {{"big.wav",
         {{"_big.wav_RES_@0@_", 2, 0xEFFD, 2, 0xFFFF},
          {"_big.wav_RES_@1@_", 3, 0x8000, 3, 0xFFFC}}}},
       2, 0xEFFD},
      {"a looped instrument: head below a 64-byte aligned loop",
       {{"loop.wav", 20000, {{4000, 13999}}}},
       {{"loop.wav",
         {{"_loop.wav_RES_@0@_", 3, 0xC920, 3, 0xD8BF},
          {"_loop.wav_RES_@1@_", 3, 0xD8C0, 3, 0xFFD0}}}},
       3, 0xC920},
      {"largest first; a room given up takes a later small one",
       {{"a.wav", 0x100, {}}, {"b.wav", 0x7000, {}}, {"c.wav", 36864, {}}},
       {{"c.wav",
         {{"_c.wav_RES_@0@_", 2, 0xEFFD, 2, 0xFFFF},
          {"_c.wav_RES_@1@_", 3, 0x8000, 3, 0xFFFC}}},
        {"b.wav", {{"_b.wav_RES_@2@_", 1, 0x8FFD, 1, 0xFFFC}}},
        {"a.wav", {{"_a.wav_RES_@3@_", 2, 0xEEFD, 2, 0xEFFC}}}},
       1, 0x8FFD},
      // The cursor at the bottom of bank 1 leaves all of bank 0 below it.
      {"bank 1 filled to its bottom; the next takes the top of bank 0",
       {{"a.wav", 0x7FFD, {}}, {"b.wav", 0x100, {}}},
       {{"a.wav", {{"_a.wav_RES_@0@_", 1, 0x8000, 1, 0xFFFC}}},
        {"b.wav", {{"_b.wav_RES_@1@_", 0, 0x7F00, 0, 0x7FFF}}}},
       0, 0x7F00, 1},
      {"bank 1 filled into bank 0; the next takes the rest of bank 0",
       {{"a.wav", 0x7FFE, {}}, {"b.wav", 0x100, {}}},
       {{"a.wav", {{"_a.wav_RES_@0@_", 0, 0x7FFF, 0, 0x7FFF}, {"_a.wav_RES_@1@_", 1, 0x8000, 1, 0xFFFC}}},
        {"b.wav", {{"_b.wav_RES_@2@_", 0, 0x7EFF, 0, 0x7FFE}}}},
       0, 0x7EFF, 1},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.what);
    LocatorProject project;
    // Held through pointers so that the addresses given to the locator stay valid while the vector
    // grows.
    std::vector<std::unique_ptr<FakeSound>> sounds;
    // There is no fallback sound, so a name missing from the map would make the packing fail.
    Testable<C_ResourceLocatorK640H> locator(nullptr);
    std::map<std::string, I_PrjStatResUIDInfo*> parts;
    for (const auto& [name, size, loops] : c.sounds) {
      sounds.push_back(std::make_unique<FakeSound>(size, loops));
      locator.sounds[name] = sounds.back().get();
      parts[name] = project.Resource(name, 25, 1, 0, 1);
      ResourceOf(parts[name])->SetIndex(38);  // a looped WAV instrument
    }
    // Pieces of the first round must be replaced, not added to, and the agents must start again
    // from the top.
    for (int round = 0; round < 2; ++round) {  // a second Locate gives the same ranges
      ASSERT_TRUE(locator.Locate(&project.hub, c.topBank, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF,
                                 kInstrumentFilter, 0))
          << locator.GetErrorText();
      for (const auto& [name, pieces] : c.expected)
        EXPECT_EQ(LocatorProject::Pieces(parts[name]), pieces) << name;
      uint32_t a = 0, b = 0, d1 = 0, d2 = 0;
      locator.GetInternalRange(&a, &b, &d1, &d2);
      EXPECT_EQ(a, c.lowBank);
      EXPECT_EQ(b, c.lowAddress);
    }
  }
}

// The last argument of Resource is 0 here and 1 in the other packing tests. The locator succeeds
// without even opening the sound.
TEST(InstrumentPacking, PassZeroPlacesNothing) {
  FakeSound sound(100, {});
  LocatorProject project;
  I_PrjStatResUIDInfo* part = project.Resource("i.wav", 38, 1, 0, 0);
  Testable<C_ResourceLocatorK640H> locator(&sound);
  EXPECT_TRUE(locator.Locate(&project.hub, 3, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF,
                             kInstrumentFilter, 0));
  EXPECT_TRUE(LocatorProject::Pieces(part).empty());
  EXPECT_TRUE(locator.opened.empty());
}

TEST(InstrumentPacking, LimitsStopBeforeAnythingIsPlaced) {
  // Longer than the 1024 bytes the message is held to below. Its expected text is left empty,
  // which means that only code and length are checked.
  const std::string longName = std::string(1500, 'n') + ".wav";
  struct Case {
    std::string name;
    uint32_t size;
    std::vector<std::pair<uint32_t, uint32_t>> loops;
    uint32_t code;
    std::string text;
  } cases[] = {
      {"x.wav", 65537, {}, 8, "Instrument size in 'x.wav' exceed allowed value (65536)!!"},
      {"x.wav", 70000, {{60000, 69999}}, 8,
       "Instrument size in 'x.wav' exceed allowed value (65536)!!"},
      {"x.wav", 1000, {{0, 9}, {10, 19}}, 6,
       "Number of loops in 'x.wav' exceed allowed value (1)!!"},
      {"x.wav", 40000, {{0, 16383}}, 7, "Loop size in 'x.wav' exceed allowed value (16384)!!"},
      {longName, 65537, {}, 8, ""},
  };
  for (const Case& c : cases) {
    FakeSound sound(c.size, c.loops);
    FakeSound small(10, {});
    LocatorProject project;
    // A valid instrument beside the bad one: it must stay unplaced as well, which shows that
    // limits are checked for the whole group before the first piece is recorded.
    I_PrjStatResUIDInfo* fine = project.Resource("a-small.wav", 38, 1, 0, 1);
    project.Resource(c.name.c_str(), 38, 1, 0, 1);
    Testable<C_ResourceLocatorK640H> locator(&sound);
    locator.sounds["a-small.wav"] = &small;
    EXPECT_FALSE(locator.Locate(&project.hub, 3, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF,
                                kInstrumentFilter, 0));
    EXPECT_EQ(locator.GetErrorCode(), c.code);
    if (!c.text.empty()) {
      EXPECT_EQ(locator.GetErrorText(), c.text);
    }
    EXPECT_LT(std::string(locator.GetErrorText()).size(), 1024u);
    EXPECT_TRUE(LocatorProject::Pieces(fine).empty());
  }
}

// a.wav goes first and is split: 0x1000 bytes fill bank 3 up to 0x8FFF and 0x2000 take the top of
// bank 2. v.lfm then lies whole beneath them, from 0xE000 - 0x3000 = 0xB000 to 0xDFFF.
TEST(InstrumentPacking, OtherGroupsArePlacedAsUsual) {
  LocatorProject project;
  I_PrjStatResUIDInfo* voice = project.Resource("v.lfm", 129, 0x3000);
  I_PrjStatResUIDInfo* plain = project.Resource("a.wav", 2, 0x3000);
  Testable<C_ResourceLocatorK640H> locator(nullptr);
  ASSERT_TRUE(locator.Locate(&project.hub, 3, 0x8FFF, 0x80, 0x8000, 0x90, 0xFFFF, 0, 0))
      << locator.GetErrorText();
  EXPECT_EQ(LocatorProject::Pieces(voice),
            (std::vector<Piece>{{"_v.lfm_RES_@1@_", 2, 0xB000, 2, 0xDFFF}}));
  EXPECT_EQ(LocatorProject::Pieces(plain).size(), 2u);  // split, placed first by name
}

}  // namespace

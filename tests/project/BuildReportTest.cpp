// The build report: a whole report from a populated hub against a golden
// file, the parts that depend on the chip and the section flags, the event
// index check, and failed writes.
#include "project/BuildReport.h"

#include "HubTestSupport.h"
#include "platform/File.h"
#include "project/ModuleStatInfoMgr.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using hub_test::LineRecorder;
using hub_test::MainPart;

namespace {

// 2024/03/14, a Thursday, 15:07:09.
platform::SystemTime FixedClock() { return {2024, 3, 4, 14, 15, 7, 9, 0}; }

// An unreadable file is only a non-fatal failure here, so the caller still goes on to compare the
// text it gets. The streamed path shows which file was missing.
std::string ReadText(const std::string& path) {
  std::string text;
  EXPECT_TRUE(platform::ReadWholeFile(path, &text)) << path;
  return text;
}

// Fields follow the order in which the tests write an event: index, sub-index, milliseconds.
// AddEvent takes them in another order, so AddResource picks them by name.
struct S_Event {
  uint32_t index;
  uint32_t subIndex;
  uint32_t ms;
};

// Registers a resource with the hub and gives back its record, so that a test can go on to set
// ranges, a replacement or settings. A key may be added again from another source; the report then
// lists the file under both sources.
I_PrjStatResInfo* AddResource(C_ModuleStatInfoMgr& hub, const char* key, int32_t typeCode,
                              const char* srcFile, int32_t line,
                              const std::vector<S_Event>& events = {},
                              const std::vector<uint32_t>& ids = {}) {
  I_PrjStatResInfo* info = hub.AddResInfo(key, srcFile, line);
  // The type code goes in and out through SetIndex and GetIndex. GetResType, despite its name,
  // holds the ROM size once a report has been written.
  info->SetIndex(typeCode);
  // The milliseconds come second and the sub-index last, the reverse of S_Event. All are plain
  // integers, so a swap would compile and show up only as wrong report text.
  for (const S_Event& e : events) info->GetActionEventMgr()->AddEvent(e.index, e.ms, "", e.subIndex);
  for (uint32_t id : ids) info->AddID(id);
  return info;
}

// Writes the report of the hub into the folder and returns its text.
std::string Report(C_ModuleStatInfoMgr& hub, const char* chip, uint32_t flags = 65535,
                   LineRecorder* wnd = nullptr) {
  hub_test::ScratchFolder folder;
  std::string path = folder / "Build.rpt";
  C_PrjStatInfoReport report;
  // The report would otherwise differ from run to run and could not be compared with a golden
  // file.
  report.SetClock(FixedClock);
  EXPECT_EQ(report.WriteReport(wnd, chip, "C:\\Toys\\Toy.prj", path.c_str(), &hub, flags), 1);
  return ReadText(path);
}

// A talking toy on a Flexpin chip: speech, a MIDI song, a replaced file, a
// silence and an instrument file used from two sources and an index file;
// two audio equations, two sections, command indexes up to 30.
class PopulatedHub : public ::testing::Test {
 protected:
  void SetUp() override {
    hub.SetUserCmdIndexInfo("C:\\Toys\\cmd.inc", 12, 30);

    // Index 31 is one past the limit of 30 and gives the single error the golden test expects.
    // 207, 210, 212 and 254 are above it too, yet give no error on the Flexpin chip used there.
    // 210 occurs twice, with sub-indexes 0 and 1.
    I_PrjStatResInfo* voice = AddResource(
        hub, "C:\\snd\\Voice.wav", 2, "main.src", 10,
        {{1, 2, 500}, {3, 0, 12345}, {31, 1, 900}, {207, 5, 1000}, {210, 0, 1500},
         {212, 0, 1600}, {254, 0, 2000}, {210, 1, 2100}},
        {5, 130});
    voice->AddSourceRef("Events.UID", 1);
    // Two ranges of 0x0000 to 0x00FF and 0x8000 to 0x80FF, ends included, are 256 bytes each, so
    // Voice.wav takes 512 bytes in all.
    MainPart(voice)->CreateAddrRange("Voice", 1, 0x0000, 1, 0x00FF);
    MainPart(voice)->CreateAddrRange("Voice", 0, 0x8000, 0, 0x80FF);
    MainPart(voice)->GetAddrRangeList()->GetAt(1)->SetSectionName("RES_VOICE");

    std::vector<S_Event> notes;
    // Indexes 0 to 8 all lie within the limit of 30, so the song adds no error. Sub-indexes run
    // from 10 to 18 and times from 0 to 800 ms.
    for (uint32_t i = 0; i < 9; ++i) notes.push_back({i, 10 + i, 100 * i});
    I_PrjStatResInfo* song = AddResource(hub, "C:\\snd\\Song.mid", 9, "main.src", 11, notes, {1, 2, 3});
    MainPart(song)->CreateAddrRange("Song", 2, 0x4000, 2, 0x47FF);

    I_PrjStatResInfo* old = AddResource(hub, "C:\\snd\\Old.wav", 2, "other.src", 3);
    // The replacement changes the name shown, not the key: the resource is still found as
    // C:\snd\Old.wav.
    old->SetReplaceName("New.wav");
    MainPart(old)->CreateAddrRange("Old", 0, 0x9000, 0, 0x900F);

    I_PrjStatResInfo* silence = AddResource(hub, "S1500S.sil", 0, "main.src", 12);
    MainPart(silence)->CreateAddrRange("Silence", 0, 0xA000, 0, 0xA001);

    I_PrjStatResInfo* piano = AddResource(hub, "C:\\snd\\Piano.ins", 10, "main.src", 13, {}, {128, 129});
    MainPart(piano)->CreateAddrRange("Piano", 3, 0x1000, 3, 0x10FF);

    I_PrjStatAudioEquInfo* hello = hub.AddAudioEquInfoWithName("Hello", "Greeting", "main.src", 42);
    hello->AddSourceRef("main.src", 20);
    hello->AddSourceRef("other.src", 5);
    MainPart(hello)->CreateAddrRange("Hello", 3, 0x0000, 3, 0x000F);
    I_PrjStatAudioEquInfo* bye = hub.AddAudioEquInfoWithName("Bye", "Farewell", "main.src", 30);
    // This equation has a replacement name but no address range, unlike the one before it.
    bye->SetReplaceName("ByeNew");

    I_PrjStatSectionInfo* code = hub.AddSectionInfo("CODE", "main.src", 1);
    MainPart(code)->CreateAddrRange("CODE", 0, 0x0100, 0, 0x7FFF);
    // DATA gets no address range, so the report also has to cope with a section that was never
    // placed.
    hub.AddSectionInfo("DATA", "main.src", 2);
  }

  // GoogleTest builds a new fixture object for each test, so what a report writes back into the
  // hub does not carry over to the next test.
  C_ModuleStatInfoMgr hub;
};

// Compares the whole text, so a change to the data in SetUp or to the report's layout also needs a
// new TalkingToy.rpt.
TEST_F(PopulatedHub, ReportMatchesTheGoldenFile) {
  LineRecorder wnd;
  std::string text = Report(hub, "R720D-K640L330", 65535, &wnd);
  std::string golden = ReadText(std::string(va::test::FixturesDir()) + "report/TalkingToy.rpt");
  EXPECT_EQ(text, golden);

  // Event 31 lies above the command indexes; 207 is never reported.
  ASSERT_EQ(wnd.lines.size(), 1u);
  EXPECT_EQ(wnd.lines[0].kind, OUTPUT_ERROR);
  // File and line come from SetUserCmdIndexInfo, not from the source that uses the resource; the
  // resource is named in the text instead.
  EXPECT_EQ(wnd.lines[0].file, "C:\\Toys\\cmd.inc");
  EXPECT_EQ(wnd.lines[0].line, 12);
  EXPECT_EQ(wnd.lines[0].text, OutputKindPrefix(OUTPUT_ERROR) +
                                   "Event Index 31 in 'C:\\snd\\Voice.wav' not defined !!");
}

TEST_F(PopulatedHub, ReportStoresEachResourcesRomSize) {
  // The returned text is not needed. Writing the report is what stores the sizes, so this call
  // must come before the lookups.
  Report(hub, "R720D");
  struct Case {
    const char* key;
    // Size in bytes, last address minus first plus one, summed over the ranges: Song.mid has
    // 0x47FF - 0x4000 + 1 = 2048.
    int32_t size;
  } cases[] = {{"C:\\snd\\Voice.wav", 512}, {"C:\\snd\\Song.mid", 2048},
               {"C:\\snd\\Old.wav", 16},    {"S1500S.sil", 2},
               {"C:\\snd\\Piano.ins", 256}};
  for (const Case& c : cases) EXPECT_EQ(hub.FindResInfo(c.key)->GetResType(), c.size) << c.key;
  // The type code is left alone.
  EXPECT_EQ(hub.FindResInfo("C:\\snd\\Song.mid")->GetIndex(), 9);
}

TEST_F(PopulatedHub, SectionFlagsLeaveOutTheAllocationSections) {
  struct Case {
    // Bit 1 turns on the resource section and bit 2 the section list; 65535 has both set.
    uint32_t flags;
    bool resources;
    bool sections;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {65535, true, true}};
  for (const Case& c : cases) {
    std::string text = Report(hub, "R720D", c.flags);
    EXPECT_EQ(text.find("  Resource allocation information\n") != std::string::npos, c.resources)
        << c.flags;
    EXPECT_EQ(text.find("  Section allocation information\n") != std::string::npos, c.sections)
        << c.flags;
    // This part does not depend on the flags and must be there even with 0.
    EXPECT_NE(text.find("  Audio files/equations defined in source files\n"), std::string::npos)
        << c.flags;
  }
}

TEST(BuildReport, TitleShowsTheNameAfterTheDash) {
  C_ModuleStatInfoMgr hub;
  struct Case {
    const char* chip;
    const char* title;
  } cases[] = {{"R720D-K640L330", "LOOM K640L330 Project"},
               {"R720D", "LOOM R720D Project"},
               {nullptr, "LOOM  Project"}};
  for (const Case& c : cases) {
    std::string text = Report(hub, c.chip);
    // Only the first line is compared. A null chip leaves its place empty, hence the two spaces in
    // "LOOM  Project".
    EXPECT_EQ(text.substr(0, text.find('\n')),
              std::string(20, ' ') + c.title + " -- Build Report")
        << (c.chip ? c.chip : "null");
  }
}

TEST(BuildReport, OtherChipsListEveryEventUpTo255AndNoPins) {
  C_ModuleStatInfoMgr hub;
  AddResource(hub, "beep.wav", 2, "main.src", 1, {{210, 0, 10}, {255, 1, 20}, {256, 0, 30}});
  std::string text = Report(hub, "R630X");
  // The blank line right after event 255 is part of the match, so an entry for 256 would make it
  // fail.
  EXPECT_NE(text.find("In beep.wav :\n--> Event(s) : 210-000@0010ms 255-001@0020ms \n\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Flexpin"), std::string::npos);
  // No command indexes defined: nothing is reported as undefined.
  LineRecorder wnd;
  Report(hub, "R630X", 65535, &wnd);
  EXPECT_TRUE(wnd.lines.empty());
}

TEST(BuildReport, PowerSavingOnR840AndK840Only) {
  C_ModuleStatInfoMgr hub;
  // The settings are changed through the record's pointer after the resource has been added, and
  // the report reads them from there.
  ResSettingsRecord* saving = AddResource(hub, "a.wav", 2, "main.src", 1, {}, {1})->GetSettingsRecord();
  saving->PowerSavingEnable = 1;
  saving->PowerRatio = 80;
  saving->PowerCompare = 50;
  ResSettingsRecord* unchanged = AddResource(hub, "b.wav", 2, "main.src", 2)->GetSettingsRecord();
  unchanged->PowerSavingEnable = 1;
  // A compare value of 100 gives "no change" and the warning, where 50 gives the plain ratio of
  // 80%.
  unchanged->PowerCompare = 100;
  AddResource(hub, "c.wav", 2, "main.src", 3);  // power saving off

  // One unbroken string up to the next heading: an entry for c.wav, or anything else after b.wav,
  // would break the match.
  const std::string expected =
      std::string(79, '-') + "\n  Power Saving Ratio in audio files, by file\n" +
      std::string(79, '-') +
      "\nIn a.wav :\n--> Power Ratio : 80% \n\nIn b.wav :\n--> Power Ratio : no change. \n"
      "    Warning: The character of the sound source no efficient for 'SPC' at saving power.\n"
      "    User may change the level of 'SPC' or keep original.\n\n" +
      std::string(79, '-') + "\n  Event(s) defined";
  EXPECT_NE(Report(hub, "R840A").find(expected), std::string::npos);
  // The chip name is matched without regard to case, and a trailing letter does not matter.
  EXPECT_NE(Report(hub, "k840b").find(expected), std::string::npos);
  EXPECT_EQ(Report(hub, "R720D").find("Power Saving"), std::string::npos);
}

// A source's audio files are listed byte-wise (capitals before small
// letters, whatever the order of the source's list), a replaced file as
// its new name with the file it replaces, and the lines of one source do
// not leak into the next.
TEST(BuildReport, EachSourceListsItsAudioFilesBytewise) {
  C_ModuleStatInfoMgr hub;
  for (const char* key : {"C:\\snd\\b.wav", "C:\\snd\\a.wav", "C:\\SND\\z.wav",
                          "C:\\snd\\B2.wav", "C:\\snd\\Old.wav", "C:\\snd\\_u.wav"}) {
    AddResource(hub, key, 2, "main.src", 1);
  }
  // Sorting goes by the name shown. As "Mid.wav" the entry comes after every "C:" path, since 'M'
  // is above 'C'; sorted by its key it would stand between B2.wav and _u.wav.
  hub.FindResInfo("C:\\snd\\Old.wav")->SetReplaceName("Mid.wav");
  AddResource(hub, "C:\\snd\\a.wav", 2, "other.src", 4);
  AddResource(hub, "C:\\snd\\Y.wav", 2, "other.src", 5);
  const std::string text = Report(hub, "R720D");
  EXPECT_NE(text.find("In main.src :\n--> Audio Files:\n"
                      "    C:\\SND\\z.wav\n"
                      "    C:\\snd\\B2.wav\n"
                      "    C:\\snd\\_u.wav\n"
                      "    C:\\snd\\a.wav\n"
                      "    C:\\snd\\b.wav\n"
                      "    Mid.wav (Replace from Old.wav)\n\n"
                      "In other.src :\n--> Audio Files:\n"
                      "    C:\\snd\\Y.wav\n"
                      "    C:\\snd\\a.wav\n\n"),
            std::string::npos)
      << text;
}

// The duration is what remains of the file name without folder, extension, first and last
// character, with commas every three digits: S1500S.sil leaves 1500 and gives "1,500". Names of
// one or two characters leave nothing, and null gives an empty text as well.
TEST(BuildReport, SilenceDurationText) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"S1500S.sil", "1,500"}, {"C:\\snd\\_1234567_.SIL", "1,234,567"}, {"x250x.sil", "250"},
      {"ab.sil", ""},          {"a.sil", ""},                            {".sil", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_report::SilenceDurationText(c.name), c.expected) << (c.name ? c.name : "null");
  }
}

TEST(BuildReport, ShortSilenceNamesGiveAnEmptyDuration) {
  C_ModuleStatInfoMgr hub;
  AddResource(hub, "a.sil", 0, "main.src", 1);
  // The two spaces before "ms" are where the duration would stand.
  EXPECT_NE(Report(hub, "R720D").find("\n    # Silence -  ms :\n"), std::string::npos);
}

// Case and trailing characters are ignored, but the letter after the number can decide: R720C,
// R720D and R720L count, R720A does not, while K720 needs no letter.
TEST(BuildReport, FlexpinChips) {
  struct Case {
    const char* chip;
    bool flexpin;
  } cases[] = {{"R720D001", true}, {"r720c", true},  {"R720L", true},  {"R830C", true},
               {"R640D", true},    {"R640C", true},  {"R640J", true},  {"K640L330", true},
               {"K720", true},     {"R390", true},   {"K630A", true},  {"R720A", false},
               {"R630", false},    {"R640A", false}, {"", false},      {nullptr, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(build_report::IsFlexpinChip(c.chip), c.flexpin) << (c.chip ? c.chip : "null");
  }
}

// ---- Failures ----------------------------------------------------------------

TEST(BuildReportFailure, NullArgumentsWriteNothing) {
  C_ModuleStatInfoMgr hub;
  hub_test::ScratchFolder folder;
  std::string path = folder / "Build.rpt";
  C_PrjStatInfoReport report;
  // Here the path is null, in the next call the hub. The second has a usable path, so the check
  // afterwards proves that no file was created before the arguments were tested.
  EXPECT_EQ(report.WriteReport(nullptr, "R720D", "p", nullptr, &hub, 65535), 0);
  EXPECT_EQ(report.WriteReport(nullptr, "R720D", "p", path.c_str(), nullptr, 65535), 0);
  EXPECT_FALSE(platform::PathFileExists(path));
}

TEST(BuildReportFailure, MissingFolderIsReported) {
  C_ModuleStatInfoMgr hub;
  hub_test::ScratchFolder folder;
  // The subfolder is never created, so opening the file fails with the system's text for a missing
  // path.
  std::string path = folder / "missing/Build.rpt";
  LineRecorder wnd;
  C_PrjStatInfoReport report;
  EXPECT_EQ(report.WriteReport(&wnd, "R720D", "p", path.c_str(), &hub, 65535), 0);
  ASSERT_EQ(wnd.lines.size(), 1u);
  EXPECT_EQ(wnd.lines[0].kind, OUTPUT_ERROR);
  EXPECT_EQ(wnd.lines[0].text,
            OutputKindPrefix(OUTPUT_ERROR) + "Cannot write the build report '" + path +
                "': No such file or directory.");
}

// A file-size limit makes the writes fail part-way, as a full disk would
// (the limit holds for root as well). The report is written in a child
// process so that the limit stays there; the previous report must survive.
TEST_F(PopulatedHub, FailedWriteKeepsThePreviousReport) {
  hub_test::ScratchFolder folder;
  std::string path = folder / "Build.rpt";
  const std::string previous = "the previous report\n";
  ASSERT_TRUE(platform::WriteWholeFile(path, previous));

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process. Once ignored, a write past the limit returns an error
    // instead, which is the path under test.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit in bytes. The report of the populated hub has to be longer than 512
    // bytes, or the write would succeed and the child would exit with 11.
    struct rlimit limit = {512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    C_PrjStatInfoReport report;
    report.SetClock(FixedClock);
    int32_t result = report.WriteReport(nullptr, "R720D", "p", path.c_str(), &hub, 65535);
    // _exit skips destructors and exit handlers, so the child neither cleans up the folder the
    // parent still needs nor runs on into the test framework.
    _exit(result == 0 ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code below means something only if the child ended normally, so this has to be
  // checked first.
  ASSERT_TRUE(WIFEXITED(status)) << "child ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit set, 11: the write was taken for success";
  EXPECT_EQ(ReadText(path), previous);
  // No temporary file is left beside it.
  EXPECT_EQ(platform::ListDirectory(folder.Path()), (std::vector<std::string>{"Build.rpt"}));
}

}  // namespace

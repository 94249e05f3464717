// The family's statements through the real grammar, the instrument library
// stand-in and a project hub: what each writer writes and reports.
#include "ScriptFixture.h"
#include "TranslatorFixture.h"
#include "project/ModuleStatInfoMgr.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ExtStorageInfoMgr.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"
#include "common/AudioServiceLoader.h"
#include "common/PartfactsLoader.h"
#include "common/SoundFixtures.h"
#include "platform/MessageBox.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The family translator; when `sounds` holds any, a PLAY's name is
// resolved from it (the hub's equation and the files it plays) instead of
// by the resource systematizer.
class C_FamilyApp : public C_App {
 public:
  struct Sound {
    I_PrjStatAudioEquInfo* resource;
    std::vector<std::string> files;
  };
  std::map<std::string, Sound> sounds;

 protected:
  I_PrjStatAudioEquInfo* ResolveResource(const C_CUString& name, std::vector<std::string>* files) override {
    if (sounds.empty()) return C_App::ResolveResource(name, files);
    const auto found = sounds.find(name);
    if (found == sounds.end()) return nullptr;
    *files = found->second.files;
    return found->second.resource;
  }
};

class FamilyStatementsTest : public TranslatorTest {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    family.SetLibraryFolder(va::test::BinDir());
    options.projectData = &hub;
    options.systemClock = 8000000;
    context.tableCounts = &counts;
    SetChip("K640L330");
    SetClock(8000000);
    platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box.caption + ": " + box.text);
      return box.defaultId;
    });
  }
  void TearDown() override { platform::SetMessageBoxAnswerer({}); }

  void SetChip(const char* chip) { std::strcpy(block.chipName, chip); }
  void SetClock(int32_t clock) {
    void* out = nullptr;
    ASSERT_TRUE(hub.QueryInterface(kHubCueWeaveInfo, &out));
    static_cast<I_CueWeaveInfoMgr2*>(out)->SetSystemClockFrequency(clock);
  }
  template <typename T>
  T* Object(int32_t id) {
    void* out = nullptr;
    return hub.QueryInterface(id, &out) ? static_cast<T*>(out) : nullptr;
  }

  // Translates the text as main.cw with the family translator; the output
  // without the trailers.
  std::string Run(const std::string& text) {
    window.lines.clear();
    const std::string script = Write("main.cw", text);
    std::memset(block.sourcePath, 0, sizeof block.sourcePath);
    std::strncpy(block.sourcePath, script.c_str(), sizeof block.sourcePath - 1);
    result = RunAsmWith(family, &block, ScriptModule());
    return WithoutTrailers(Read(script + ".APP"));
  }

  C_ModuleStatInfoMgr hub;
  TableCountRecord counts{};
  C_FamilyApp family;
  std::vector<std::string> boxes;
};

struct WriterCase {
  std::string chip;
  int32_t clock;
  std::string line;
  std::string output;
  std::vector<std::string> messages;
};

// Each case's set-up, then its line through the run: the output and the
// messages.
void RunCases(const std::vector<WriterCase>& cases,
              const std::function<std::string(const std::string&)>& run,
              const std::function<Lines()>& messages, const std::function<void(const WriterCase&)>& setUp) {
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.chip + " " + std::to_string(c.clock) + " " + c.line);
    setUp(c);
    EXPECT_EQ(run(c.line + "\n"), c.output);
    EXPECT_EQ(messages(), c.messages);
  }
}

TEST_F(FamilyStatementsTest, TempoBecomesTheClocksFraction) {
  const std::vector<WriterCase> cases = {
      {"K640L330", 8000000, "SET_TEMPO 120", "\tSET_TEMPO\t11H\n", {}},
      {"K640L330", 8000000, "SET_TEMPO 240", "\tSET_TEMPO\t22H\n", {}},
      {"K640L330", 8000000, "SET_TEMPO 40", "\tSET_TEMPO\t 6H\n", {}},
      {"K640L330", 8000000, "SET_TEMPO 39", "\tSET_TEMPO\t39\n", {"3 main.cw(1) Error: (1)out of tempo range!"}},
      {"K640L330", 8000000, "SET_TEMPO 241", "\tSET_TEMPO\t241\n", {"3 main.cw(1) Error: (1)out of tempo range!"}},
      {"K640L330", 8000000, "SET_TEMPO fast", "\tSET_TEMPO\tfast\n", {"3 main.cw(1) Error: (1)out of tempo range!"}},
      // A clock of 0 makes the fraction infinite; a slow clock one that the
      // fraction byte cannot hold.
      {"K640L330", 0, "SET_TEMPO 120", "\tSET_TEMPO\t120\n", {"3 main.cw(1) Error: (1)out of tempo range!"}},
      {"R720D", 500, "SET_TEMPO 40", "\tSET_TEMPO\t40\n", {"3 main.cw(1) Error: (1)out of tempo range!"}},
      {"R720D", 2000000, "SET_TEMPO 110", "\tSET_TEMPO\t3eH\n", {}},
      // Outside the numeric-tempo chips the operand is written as it stands.
      {"R390A", 0, "SET_TEMPO fast", "\tSET_TEMPO\tfast\n", {}},
  };
  RunCases(cases, [this](const std::string& t) { return Run(t); }, [this] { return Messages(); },
           [this](const WriterCase& c) {
             SetChip(c.chip.c_str());
             options.systemClock = static_cast<uint32_t>(c.clock);
           });
}

TEST_F(FamilyStatementsTest, FixedPointSplitsInSinglePrecision) {
  struct Case {
    float x;
    uint8_t integer;
    uint8_t fraction;
  };
  const Case cases[] = {{0.5f, 0, 0x80}, {0.065536f, 0, 0x11}, {1.25f, 1, 0x40}, {0.998f, 0, 0xFF}, {0.9999f, 0, 0x00}};
  for (const Case& c : cases) {
    uint8_t integer = 9, fraction = 9;
    C_App::SplitFixedPoint(c.x, &integer, &fraction);
    EXPECT_EQ(integer, c.integer) << c.x;
    EXPECT_EQ(fraction, c.fraction) << c.x;
  }
}

TEST(FamilyNumbersTest, NumbersInEveryForm) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"0FH", true, 15},       {"0x1f", true, 31},       {"0X1FH", true, 31},    {"255", true, 255},
      {"101B", true, 5},       {"17O", true, 15},        {"4294967295", true, 0xFFFFFFFFu},
      {"4294967296", false, 0}, {"100000000H", false, 0}, {"H", false, 0},        {"", false, 0},
      {"12Z", false, 0},       {"102B", false, 0},       {"18O", false, 0},      {"0x", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t value = 0;
    EXPECT_EQ(C_App::ParseNumber(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  const std::string longText(128, '1');
  uint32_t value = 0;
  EXPECT_FALSE(C_App::ParseNumber(longText.c_str(), &value));
  EXPECT_TRUE(C_App::ParseNumber(longText.substr(0, 9).c_str(), &value));
}

TEST_F(FamilyStatementsTest, PwmTimersWriteDutyAndDivision) {
  const std::vector<WriterCase> cases = {
      {"", 0, "EN_PORT_PWM_TM0 0FH,2", "\tEN_PORT_PWM_TM0 255,37\n", {}},
      {"", 0, "EN_PORT_PWM_TM1 0,0", "\tEN_PORT_PWM_TM1 15,33\n", {}},
      {"", 0, "EN_PORT_PWM_TMG 1 , 1B", "\tEN_PORT_PWM_TMG 31,35\n", {}},
      {"", 0, "EN_PORT_PWM_TM0 16,2", "", {"3 main.cw(1) Error: (1)Invalid Value for Duty Parameter"}},
      {"", 0, "EN_PORT_PWM_TM0 x,2", "", {"3 main.cw(1) Error: (1)Invalid Value for Duty Parameter"}},
      {"", 0, "EN_PORT_PWM_TM0 1,3", "", {"3 main.cw(1) Error: (1)Invalid Value for Division Parameter"}},
  };
  RunCases(cases, [this](const std::string& t) { return Run(t); }, [this] { return Messages(); },
           [](const WriterCase&) {});
  // The errors do not fail the statement: the run's result counts only
  // writers that fail.
  Run("EN_PORT_PWM_TM0 16,2\n");
  EXPECT_EQ(result, 1);
}

TEST_F(FamilyStatementsTest, NoiseShapingChecksTheNearestClocksRates) {
  const std::vector<WriterCase> cases = {
      {"K640L330", 8000000, "NOISE_SHAPING_ON 16000", "\tNOISE_SHAPING_ON 16000\n", {}},
      {"K640L330", 8000000, "NOISE_SHAPING_ON 3E80H", "\tNOISE_SHAPING_ON 16000\n", {}},
      {"K640L330", 8100000, "NOISE_SHAPING_ON 12000", "\tNOISE_SHAPING_ON 12000\n",
       {"2 main.cw(1) Warning: (1)Sample Rate 12000Hz is not in Sample Rate Table of system clock 8000000Hz. "}},
      // Equally near to 6 and 8 MHz: the earlier entry, which lists 12000.
      {"K640L330", 7000000, "NOISE_SHAPING_ON 12000", "\tNOISE_SHAPING_ON 12000\n", {}},
      {"K640L330", 8000000, "NOISE_SHAPING_ON 65537", "", {"3 main.cw(1) Error: (1)Invalid Value for Sample Rate"}},
      {"K640L330", 8000000, "NOISE_SHAPING_ON 4294967296", "",
       {"3 main.cw(1) Error: (1)Invalid Value for Sample Rate"}},
      // Not a clock-table chip: no check.
      {"R390A", 8000000, "NOISE_SHAPING_ON 12345", "\tNOISE_SHAPING_ON 12345\n", {}},
  };
  RunCases(cases, [this](const std::string& t) { return Run(t); }, [this] { return Messages(); },
           [this](const WriterCase& c) {
             SetChip(c.chip.c_str());
             SetClock(c.clock);
           });
  EXPECT_EQ(Object<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig)->GetExtraValue3(), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FamilyStatementsTest, AMissingClockTableIsShownOnceAndWarnsNothing) {
  // A library folder with the instrument library but no "SysClkInfo.ini".
  const std::string folder = dir.Path() + "lib/";
  platform::CreateDirectories(folder);
  ASSERT_TRUE(platform::CopyFile(std::string(va::test::BinDir()) + "CIns630x.so", folder + "CIns630x.so", false));
  family.SetLibraryFolder(folder);
  EXPECT_EQ(Run("NOISE_SHAPING_ON 12000\n"), "\tNOISE_SHAPING_ON 12000\n");
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("SysClkInfo.ini: ", 0), 0u);
  EXPECT_TRUE(family.GetClockTable().empty());
  // A file without clocks is refused the same way.
  Write("lib/SysClkInfo.ini", "[SystemClockList]\nSystemClock1=abc\n");
  boxes.clear();
  Run("NOISE_SHAPING_ON 12000\n");
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(family.GetClockTable().empty());
}

TEST_F(FamilyStatementsTest, WithoutTheInstrumentLibraryNothingIsTranslated) {
  family.SetLibraryFolder(dir.Path() + "nowhere/");
  const std::string script = Write("main.cw", "SET_TEMPO 120\n");
  Write("main.cw.APP", "kept");
  std::strcpy(block.sourcePath, script.c_str());
  EXPECT_EQ(RunAsmWith(family, &block, ScriptModule()), 0);
  EXPECT_EQ(Messages(), Lines({"3 main.cw(0) Error: Load CIns630x.dll failed!"}));
  EXPECT_EQ(Read(script + ".APP"), "kept");
}

TEST_F(FamilyStatementsTest, DataTablesCountTheirEntriesAndEndAtTheNextStatement) {
  counts.userCmd.entryCount = 5;
  const std::string output = Run(
      "COMMAND_ADDR_TABLE:\n\tDW a,b,c\n  db 1\nSET_TEMPO 120\nINSTRUMENT_LIST_TABLE:\n\tDW x\n"
      "INSTRUMENT_LIST_TABLE_LOW:\n\tDB y,z\n\tLDA #1\n");
  EXPECT_EQ(output,
            "COMMAND_ADDR_TABLE:\n\tDW a,b,c\n  db 1\n\tSET_TEMPO\t11H\nINSTRUMENT_LIST_TABLE:\n\tDW x\n"
            "INSTRUMENT_LIST_TABLE_LOW:\n\tDB y,z\n\tLDA #1\n");
  EXPECT_EQ(counts.userCmd.entryCount, 9);
  EXPECT_EQ(counts.userCmd.line, 3);
  EXPECT_EQ(counts.instrument.entryCount, 3);
  EXPECT_EQ(counts.instrument.line, 8);
  EXPECT_TRUE(Messages().empty());
  // The line numbers after a table still count every line.
  Run("COMMAND_ADDR_TABLE:\n\tDW 1\nSET_TEMPO 39\n");
  EXPECT_EQ(Messages(), Lines({"3 main.cw(3) Error: (3)out of tempo range!"}));
}

// The line that ends a table is read again from where it starts, after
// lines whose bytes differ from their text (CRLF ends), joined lines, and a
// look past a continued line that found an empty one and went back.
TEST_F(FamilyStatementsTest, TheLineThatEndsATableIsReadAgainWhereItStarts) {
  const struct {
    const char* script;
    const char* output;
    int32_t entries;
    int32_t errorLine;  // of the SET_TEMPO 39 that the script ends with
  } cases[] = {
      {"COMMAND_ADDR_TABLE:\r\n\tDW a,b\r\n\tDW c\r\nSET_TEMPO 120\r\nSET_TEMPO 39\r\n",
       "COMMAND_ADDR_TABLE:\n\tDW a,b\n\tDW c\n\tSET_TEMPO\t11H\n\tSET_TEMPO\t39\n", 3, 5},
      {"COMMAND_ADDR_TABLE:\n\tDW a,\\\n b\nSET_TEMPO \\\n 120\nSET_TEMPO 39\n",
       "COMMAND_ADDR_TABLE:\n\tDW a, b\n\tSET_TEMPO\t11H\n;reserve continue line space\n"
       "\tSET_TEMPO\t39\n",
       2, 6},
      {"COMMAND_ADDR_TABLE:\n\tDW a \\\n\nSET_TEMPO 120\nSET_TEMPO 39\n",
       "COMMAND_ADDR_TABLE:\n\tDW a \\\n\n\tSET_TEMPO\t11H\n\tSET_TEMPO\t39\n", 1, 5},
      {"COMMAND_ADDR_TABLE:\r\n\tDW a,\\\r\n b\r\n\tDW c \\\r\n\r\nSET_TEMPO 120\r\nSET_TEMPO 39\r\n",
       "COMMAND_ADDR_TABLE:\n\tDW a, b\n\tDW c \\\n\n\tSET_TEMPO\t11H\n\tSET_TEMPO\t39\n", 3, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    counts.userCmd.entryCount = 0;
    window.lines.clear();
    EXPECT_EQ(Run(c.script), c.output);
    EXPECT_EQ(counts.userCmd.entryCount, c.entries);
    const std::string at = std::to_string(c.errorLine);
    EXPECT_EQ(Messages(), Lines({"3 main.cw(" + at + ") Error: (" + at + ")out of tempo range!"}));
  }
}

// "else" and "endif" alone at a line's start read as labels to the
// grammar; they still end their branch, so that the statements after a
// false block are translated again.
TEST_F(FamilyStatementsTest, ElseAndEndifAtTheLineStartEndTheirBranch) {
  const struct {
    const char* text;
    const char* output;
  } cases[] = {
      {"ifdef NOPE\n\tSET_TEMPO 120\nendif\n\tSET_TEMPO 120\n",
       "ifdef NOPE\n\tSET_TEMPO 120\nendif\n\tSET_TEMPO\t11H\n"},
      {"ifdef NOPE\n\tSET_TEMPO 120\nelse ; the other\n\tSET_TEMPO 120\nENDIF\n\tSET_TEMPO 120\n",
       "ifdef NOPE\n\tSET_TEMPO 120\nelse\n\tSET_TEMPO\t11H\nENDIF\n\tSET_TEMPO\t11H\n"},
      {"ifdef NOPE\nendif:\n\tSET_TEMPO 120\n", "ifdef NOPE\nendif:\n\tSET_TEMPO 120\n"},  // a label
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.output) << c.text;
}

TEST_F(FamilyStatementsTest, SpeakerOutputTypeGoesToTheProject) {
  struct Case {
    const char* operand;
    int32_t code;
  };
  const Case cases[] = {{"DAC_5mA", 3}, {"dac_3ma", 2}, {"PWM", 1}, {"EPWM", 1}, {"other", 0}};
  for (const Case& c : cases) {
    const std::string line = std::string("SET_SPEAKER_OUTPUT_TYPE_TO ") + c.operand + "\n";
    EXPECT_EQ(Run(line), line);
    EXPECT_EQ(Object<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig)->GetExtraValue2(), c.code) << c.operand;
  }
}

TEST_F(FamilyStatementsTest, FlashPlayWritesTheEquationsIndex) {
  auto* storage = Object<I_ExtStorageInfoMgr>(kHubExtStorage);
  ASSERT_NE(storage, nullptr);
  storage->AddAudioEquInfoWithName("k1", "intro", "main.cw", 1);
  storage->AddAudioEquInfoWithName("k2", "Tune", "main.cw", 2);
  struct Case {
    const char* chip;
    const char* defines;
    const char* line;
    std::string output;
    Lines messages;
  };
  const Case cases[] = {
      {"K640L330", "SPI_FLASH", "PLAY_SPI  tune ", "\tPLAYSPI\t1\n", {}},
      {"K720H100", "", "PLAY_SPI intro", "\tPlay8_EXT_SPI\t0\n", {}},
      {"K640L330", "", "PLAY_SPI intro", "", {"3 main.cw(1) Error: (1)Instruction PLAY_SPI not support."}},
      {"K640L330", "NAND_TYPE_FLASH", "PLAY_NAND tune", "\tPLAYNAND\t1\n", {}},
      {"K640L330", "", "PLAY_NAND tune", "", {"3 main.cw(1) Error: (1)Instruction PLAY_NAND not support."}},
      {"K640L330", "SPI_FLASH", "PLAY_SPI other", "", {"3 main.cw(1) Error: (1)Equation definition not found!."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SetChip(c.chip);
    SetDefines(c.defines);
    EXPECT_EQ(Run(std::string(c.line) + "\n"), c.output);
    EXPECT_EQ(Messages(), c.messages);
  }
}

TEST_F(FamilyStatementsTest, APlayOfAnUnknownSoundIsReported) {
  // The resource systematizer may say more before; the translator's line
  // comes last.
  EXPECT_EQ(Run("PLAY  nothing \n"), "");
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "3 main.cw(1) Error: (1)nothing parser fail, or sound file not found!");
  EXPECT_EQ(result, 0);
  Run("PLAY " + std::string(220, 'n') + "\n");
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), "3 main.cw(1) Error: (1)parser fail, or sound file not found!");
}

// The resource manager of the output folder (the Stockroom stand-in) over
// a definition written in the test's folder.
class ResourceManager {
 public:
  ResourceManager() {
    library = platform::LoadLibrary(va::test::BinDir("Stockroom.so"));
    auto create = library ? platform::GetProc<CreateVaResMgrFn>(library, "CreateVaResMgr") : nullptr;
    void* object = nullptr;
    if (create && create(&object)) manager = static_cast<I_VaResMgr*>(object);
  }
  ~ResourceManager() {
    if (manager) manager->Release();
    if (library) platform::FreeLibrary(library);
  }
  platform::HMODULE library = nullptr;
  I_VaResMgr* manager = nullptr;
};

// With play-by-index on, a PLAY whose label the resource list holds as a
// playable equation plays that equation's number in the build's
// play-by-index tables: every equation counts, in list order, internal ones
// first and then external ones, and names match in any case. Without the
// switch, or without a resource list, the label is played as before; the
// label is a sentence label either way.
TEST_F(FamilyStatementsTest, PlayByIndexPlaysTheEquationsNumber) {
  ResourceManager resources;
  ASSERT_NE(resources.manager, nullptr) << platform::GetLoadError();
  const std::string definition = Write("Demo.nres",
                                       "NRES\t1\n"
                                       "EQU\tIntro\t1\t0\t1\tx\n"     // 0
                                       "EQU\tGreeting\t0\t0\t1\tx\n"  // 1, not playable: played by label
                                       "EQU\tHello\t1\t1\t1\tx\n"     // 3: external, after the internal ones
                                       "EQU\tBye\t1\t0\t1\tx\n");     // 2
  ASSERT_EQ(resources.manager->Open(definition.c_str()), 1);
  void* second = nullptr;
  ASSERT_TRUE(hub.QueryInterface(kHubInfoMgr2, &second));
  auto* equations = static_cast<I_ModuleStatInfoMgr2*>(second);
  for (const char* name : {"hello", "Bye", "Greeting", "Other"}) {
    family.sounds[name] = {equations->AddAudioEquInfoWithName(name, name, "main.cw", 1), {}};
  }
  auto* synth = Object<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig);
  const std::string script = "PLAY hello\nPLAYE Bye\nPLAYTAILON Greeting\nPLAY Other\n";
  const std::string byLabel = "\tPLAY8\tHELLO\n\tPLAY8E\tBYE\n\tPLAY8TAILON\tGREETING\n\tPLAY8\tOTHER\n";
  const struct {
    int32_t playByIndex;
    bool resourceList;
    std::string output;
    const char* externals;
  } cases[] = {
      {1, true, "\tPLAY_INDEX\t3\n\tPLAY_INDEX\t2\n\tPLAY8TAILON\tGREETING\n\tPLAY8\tOTHER\n", ""},
      {1, false, byLabel, ""},
      {0, true, byLabel, ".EXTERNAL HELLO\n.EXTERNAL BYE\n.EXTERNAL GREETING\n.EXTERNAL OTHER\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.playByIndex) + (c.resourceList ? " with list" : " without list"));
    synth->SetPlayByIndexEnable(c.playByIndex);
    options.resourceManager = c.resourceList ? resources.manager : nullptr;
    EXPECT_EQ(Run(script), c.output);
    EXPECT_TRUE(Messages().empty());
    const std::string output = Read(dir.Path() + "main.cw.APP");
    EXPECT_NE(output.find(std::string(";**The following is sentence label**\n") + c.externals + "\tEXT_PROGRAM"),
              std::string::npos)
        << output;
  }
  options.resourceManager = nullptr;
}

// Every sound file a PLAY uses that lies in external storage (storage
// index above 0) puts its index, once, on the synthesis configuration's
// list of played indexes; what earlier runs put there is not repeated.
TEST_F(FamilyStatementsTest, PlayedStorageIndexesGoToTheProjectOnce) {
  void* second = nullptr;
  ASSERT_TRUE(hub.QueryInterface(kHubInfoMgr2, &second));
  auto* equations = static_cast<I_ModuleStatInfoMgr2*>(second);
  const struct {
    const char* path;
    int32_t storage;
  } files[] = {{"/s/a.wav", 3}, {"/s/b.wav", 0}, {"/s/c.wav", -1}, {"/s/d.wav", 12}, {"/s/e.wav", 3}};
  for (const auto& f : files) hub.AddResInfo(f.path, "main.cw", 1)->SetStorageIndex(f.storage);
  family.sounds["one"] = {equations->AddAudioEquInfoWithName("one", "one", "main.cw", 1),
                          {"/s/a.wav", "/s/b.wav", "/s/unknown.wav"}};
  family.sounds["two"] = {equations->AddAudioEquInfoWithName("two", "two", "main.cw", 1),
                          {"/s/c.wav", "/s/d.wav", "/s/e.wav", "/s/a.wav"}};
  I_CUStringList* played = Object<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig)->GetExtraList1();
  played->Add("12");  // an earlier source's
  Run("PLAY one\nPLAY two\nPLAY one\n");
  EXPECT_TRUE(Messages().empty());
  std::vector<std::string> texts;
  for (int32_t i = 0; i < played->GetCount(); ++i) texts.push_back(played->GetAt(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"12", "3"}));
  Run("PLAY two\n");
  EXPECT_EQ(played->GetCount(), 2);
}

// A PLAY of the files an earlier PLAY played reads each file's storage
// index afresh, from the resource the hub holds for the file by then.
TEST_F(FamilyStatementsTest, PlayedStorageIndexesFollowTheHubFromPlayToPlay) {
  void* second = nullptr;
  ASSERT_TRUE(hub.QueryInterface(kHubInfoMgr2, &second));
  auto* equations = static_cast<I_ModuleStatInfoMgr2*>(second);
  for (const char* path : {"/s/a.wav", "/s/b.wav"}) hub.AddResInfo(path, "main.cw", 1)->SetStorageIndex(0);
  family.sounds["one"] = {equations->AddAudioEquInfoWithName("one", "one", "main.cw", 1),
                          {"/s/a.wav", "/s/b.wav", "/s/c.wav"}};
  I_CUStringList* played = Object<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig)->GetExtraList1();
  const auto texts = [played] {
    std::vector<std::string> all;
    for (int32_t i = 0; i < played->GetCount(); ++i) all.push_back(played->GetAt(i));
    return all;
  };
  Run("PLAY one\nPLAY one\n");
  Run("PLAY one\n");
  EXPECT_EQ(texts(), std::vector<std::string>{});
  const struct {
    const char* what;
    void (*change)(C_ModuleStatInfoMgr& hub);
    std::vector<std::string> played;
  } steps[] = {
      {"a new index", [](C_ModuleStatInfoMgr& hub) { hub.FindResInfo("/s/a.wav")->SetStorageIndex(4); },
       {"4"}},
      {"a file's resource made again",
       [](C_ModuleStatInfoMgr& hub) {
         ASSERT_EQ(hub.RemoveResInfo("/s/b.wav"), 1);
         hub.AddResInfo("/s/b.wav", "main.cw", 1)->SetStorageIndex(6);
       },
       {"4", "6"}},
      {"a file's resource added",
       [](C_ModuleStatInfoMgr& hub) { hub.AddResInfo("/s/c.wav", "main.cw", 1)->SetStorageIndex(8); },
       {"4", "6", "8"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(hub);
    Run("PLAY one\n");
    EXPECT_EQ(texts(), step.played);
  }
  EXPECT_TRUE(Messages().empty());
}

// ---- Instruments --------------------------------------------------------------

class InstrumentTest : public FamilyStatementsTest {
 protected:
  void SetUp() override {
    FamilyStatementsTest::SetUp();
    SetSearchFolders(dir.Path());
    Write("tone.ins", "CINS630X 1\nkind = 1\nsubtype = 0\nfirsttone = 60\n");
    Write("vmd.ins", "CINS630X 1\nkind = 3\nsubtype = 0\nfurther = 0x1234\n");
    Write("vmd2.ins", "CINS630X 1\nkind = 2\nsubtype = 3\nfurther = 0x20\n");
    Write("wtb.ins", "CINS630X 1\nkind = 2\nsubtype = 2\nnoteflags = 1\nformatcode = 0x31C28\nfurther = 16\n");
    Write("wtb1.ins", "CINS630X 1\nkind = 2\nsubtype = 2\nnoteflags = 2\nformatcode = 0x40030\nfurther = 1\n");
    Write("wtb2.ins", "CINS630X 1\nkind = 2\nsubtype = 2\nnoteflags = 0\nformatcode = 0x40030\nfurther = 1\n");
    Write("both.ins", "CINS630X 1\nkind = 2\nsubtype = 2\nnoteflags = 3\nformatcode = 0x40030\n");
    Write("code.ins", "CINS630X 1\nkind = 2\nsubtype = 2\nnoteflags = 1\nformatcode = 7\n");
    Write("bad.ins", "CINS630X 1\nkind = one\n");
    Write("other.ins", "not an instrument\n");
  }
  I_InstrumentIndexInfo* Indexes() { return Object<I_InstrumentIndexInfo>(kHubInstrumentIndexInfo); }
};

TEST_F(InstrumentTest, EachKindOfFileWritesItsDefinition) {
  const std::string folder = dir.Path();
  struct Case {
    const char* chip;
    const char* file;
    std::string output;
    Lines messages;
  };
  const Case cases[] = {
      {"R720D", "tone.ins", "\t_DEFINS_TONE\ttone.INS , 59\n", {}},
      {"K640L330", "vmd.ins", "\t_DEFVMD\tvmd.ins,1234h\n", {}},
      {"K640L330", "vmd2.ins", "\t_DEFVMD\tvmd2.ins,20h\n", {}},
      {"K640L330", "wtb.ins", "\t_DEFWTB_UNOTE2\twtb.ins, 1bh, 10h\n", {}},
      {"K640L330", "wtb1.ins", "\t_DEFWTB_UNOTE1\twtb1.ins, 12h, 1h\n", {}},
      {"K640L330", "wtb2.ins", "\t_DEFWTB2NOTES\twtb2.ins, 10h, 1h\n", {}},
      {"K640L330", "both.ins", "", {"3 main.cw(1) Error: (1)both.ins file format error!"}},
      {"K640L330", "code.ins", "", {"3 main.cw(1) Error: (1)code.ins file format error!"}},
      {"R720D", "vmd.ins", "", {"3 main.cw(1) Error: (1)vmd.ins file not evp format!"}},
      {"R720D", "bad.ins", "", {"3 main.cw(1) Error: (1)bad.ins file format error!"}},
      {"R720D", "other.ins", "", {"3 main.cw(1) Error: (1)other.ins file format error!"}},
      {"R720D", "missing.ins", "", {"3 main.cw(1) Error: (1)missing.ins file not found!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + c.file);
    SetChip(c.chip);
    const std::string script = Write("main.cw", std::string("DEFINS \"") + c.file + "\"\n");
    window.lines.clear();
    std::strcpy(block.sourcePath, script.c_str());
    RunAsmWith(family, &block, ScriptModule());
    const std::string output = Read(script + ".APP");
    EXPECT_EQ(WithoutTrailers(output), c.output);
    EXPECT_EQ(Messages(), c.messages);
    if (c.messages.empty()) {
      EXPECT_NE(std::string(block.dependencyList).find(c.file), std::string::npos);
    }
  }
}

TEST_F(InstrumentTest, TheExternalsNameTheInstrumentsTables) {
  SetChip("K640L330");
  const std::string script = Write("main.cw", "DEFINS \"wtb.ins\"\nDEFINS \"wtb.ins\"\n");
  std::strcpy(block.sourcePath, script.c_str());
  RunAsmWith(family, &block, ScriptModule());
  EXPECT_NE(Read(script + ".APP").find(";**The following is audio external**\n.EXTERNAL _wtb_LOOP_ADDR_TABLE\n;"),
            std::string::npos);
  SetChip("R720D");
  Write("main.cw", "DEFINS \"tone.ins\"\n");
  RunAsmWith(family, &block, ScriptModule());
  EXPECT_NE(Read(script + ".APP").find(".EXTERNAL tone.INS\n"), std::string::npos);
}

TEST_F(InstrumentTest, LabelsNameInstrumentIndexes) {
  Run("DRUM12:\nINS3: ;c\nins007:\nINS00:\nINSX:\nMYINS4:\nDRUM99999999999999999999:\nLOOP:\n");
  EXPECT_EQ(family.GetInstrumentIndexes(), (std::vector<uint32_t>{140, 3, 7, 4, 128 + 0xFFFF}));
  options.folderFlags = kAsmFolderExternalSubProject;
  Run("INS3:\nDEFINS \"tone.ins\"\n");
  EXPECT_EQ(Messages(), Lines({"3 main.cw(1) Error: (1)Ins label for INS3: not support in current project.",
                               "3 main.cw(2) Error: (2)DefIns tone.ins not support in current project."}));
}

TEST_F(InstrumentTest, IndexesAreRegisteredWithTheirFile) {
  SetChip("R720D");
  Run("INS3:\nDRUM1:\nDEFINS \"tone.ins\"\nINS4:\nDEFINS \"tone.ins\"\n");
  EXPECT_TRUE(Messages().empty());
  const std::string tone = dir.Path() + "tone.ins";
  for (const uint32_t index : {3u, 129u, 4u}) {
    const char* file = Indexes()->GetFileAt(index, nullptr);
    ASSERT_NE(file, nullptr) << index;
    EXPECT_STRCASEEQ(file, tone.c_str());
  }
  // Translating again: the same file holds its indexes already.
  Run("INS3:\nDEFINS \"tone.ins\"\n");
  EXPECT_TRUE(Messages().empty());
  // Another file on a held index is a redefinition; an index above 255
  // cannot be held.
  Write("tone2.ins", "CINS630X 1\nkind = 1\nsubtype = 0\nfirsttone = 1\n");
  Run("INS3:\nDEFINS \"tone2.ins\"\nDRUM200:\nDEFINS \"tone2.ins\"\n");
  EXPECT_EQ(Messages(), Lines({"3 main.cw(2) Error: (2)tone2.ins Instrument Index Redefined!",
                               "3 main.cw(4) Error: (4)tone2.ins Instrument Index 328 out of range!"}));
  EXPECT_EQ(result, 0);
}

// A PLAY of a sound the project's folders hold: the resource systematizer
// (with the chip information and equation parser of the output folder)
// names it, the line plays that label, and the label and the sound file
// are recorded once.
TEST_F(FamilyStatementsTest, APlayOfAKnownSoundPlaysItsLabel) {
  // The chip information and audio services load from the module's folder
  // once: an earlier test's attempt from the tests' folder must not stay.
  C_PartfactsLoader::Unload();
  ReleaseAudioServiceLoader();
  ScopedModule outputFolder(OutputFolderModule());
  SetChip("R720D");
  SetSearchFolders(dir.Path());
  Write("voice.wav", WaveBytes(8000));
  const std::string script = Write("main.cw", "PLAY voice\nPLAYE  voice \nPLAY8TAILON x\nPLAYTAILOFF voice\n");
  std::strcpy(block.sourcePath, script.c_str());
  EXPECT_EQ(RunAsmWith(family, &block, ScriptModule()), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Read(script + ".APP"),
            "\tPLAY8\t_$00000001$_\n\tPLAY8E\t_$00000001$_\nPLAY8TAILON x\n\tPLAY8TAILOFF\t_$00000001$_\n"
            ";**The following is audio external**\n;**The following is sentence label**\n"
            ".EXTERNAL _$00000001$_\n\tEXT_PROGRAM: SECTION\n\tENDS\n");
  ASSERT_NE(block.dependencyList, nullptr);
  EXPECT_STRCASEEQ(block.dependencyList, (dir.Path() + "voice.wav").c_str());

  // From a source of the external folder (lookup mode 4) the sound goes to
  // external memory; a project that plays from external SPI storage plays
  // it with the external-SPI macro.
  options.folderFlags = kAsmFolderExternalSource;
  Write("ext.wav", WaveBytes(8000));
  EXPECT_EQ(Run("PLAY ext\n"), "\tPLAY8\t_$00000002$_\n");
  Object<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig)->SetSupportGPIO_SPI(1);
  EXPECT_EQ(Run("PLAY ext\n"), "\tPLAY8_EXT_SPI\t _$00000002$_\n");
  options.folderFlags = 0;
  EXPECT_EQ(Run("PLAY voice\n"), "\tPLAY8\t_$00000001$_\n");
  EXPECT_TRUE(Messages().empty());
  C_PartfactsLoader::Unload();
  ReleaseAudioServiceLoader();
}

}  // namespace

// A statement that the translator passes on as written is copied with its
// label, once: the label that the parse holds for the statement is not
// written again in front of the copy. A translated statement, and a
// labelled line in a false block, still write the label themselves.
TEST_F(FamilyStatementsTest, ACopiedStatementKeepsItsLabelOnce) {
  const char* const copied[] = {
      "SETDRAWCURSOR 1,2",   "MOVEDRAWCURSOR 1,2", "MOVEDRAWSCREEN 1,2",   "SCROLLDRAWSCREEN 1,2",
      "SETBLOCK 1,2",        "CLRBLOCK 1,2",       "INVBLOCK 1,2",         "SETDRAWMODE 1",
      "SETDISPLAYPAGE 1",    "SETDRAWPAGE 1",      "DRAWCAST Cast",        "DRAWCAST \"Cast\"",
      "DRAWCAST Cast,2",     "DRAWMIRROR Cast",    "DRAWMIRROR \"Cast\"",  "DEFCST Cast",
      "DRAWFRAME Frame",     "DRAWFRAME \"Frame\"", "DRAWFRAME Frame,2",   "DEFFRM Frame",
      "NOTE_ON 1,60,100",    "SET_SPEAKER_OUTPUT_TYPE_TO PWM",           ".FILENAME main.cw",
      ".C_START 1,1",        ".C_END 1,1",
  };
  for (const char* statement : copied) {
    for (const char* label : {"", "Pic: ", "Pic:\t", "\tPic: ", "Pic "}) {
      const std::string line = std::string(label) + statement + " ; kept\n";
      EXPECT_EQ(Run(line), line);
    }
  }
  EXPECT_EQ(Run("Pic: SET_TEMPO 120\n"), "Pic:\tSET_TEMPO\t11H\n");
  EXPECT_EQ(Run("ifdef NOPE\nPic: SETDRAWMODE 1\nendif\n"), "ifdef NOPE\nPic:\nendif\n");
}

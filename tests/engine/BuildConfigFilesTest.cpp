// The family's configuration files and the system clock: the chip
// configuration ini by chip and counts, the page-0 user RAM, the SDS
// compatibility flags, the speaker mapping, the library defaults (with
// their MIDI split and the counts cut to the configuration's size), the
// merge of the user configuration read back from disk, the synthesis
// library search and the clock value.
#include "engine/BuildConfigFiles.h"
#include "engine/SystemClock.h"
#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "platform/File.h"
#include "project/ModuleStatInfoMgr.h"
#include "project/SDSVersion.h"
#include "tests/engine/VersionStamp.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

using buildtest::EncodeStamp;

// ---- The chip configuration ini -------------------------------------------------

struct ConfigNameRow {
  const char* chip;
  // The counts and the mix-play switch that choose between the files of one chip.
  int32_t speech, tones, mixPlay;
  const char* expected;
};

TEST(ChooseChipConfigIni, EveryRowOfTheChipTable) {
  // The chip name is matched without regard to case. For the K720 chips mix play decides first:
  // with it the tones and then the speech name the file, without it only the tones choose between
  // the two DISSIMUL files. For R720C just the combination of speech, no tones and mix play leads
  // away from the plain file. A chip outside the table gets the name passed as the last argument.
  const ConfigNameRow rows[] = {
      {"R720D", 0, 1, 0, "R720D_Configuration_TONE1.INI"},
      {"r720d", 3, 2, 1, "R720D_Configuration_TONE1.INI"},  // tones win whatever the speech
      {"R720D", 1, 0, 0, "R720D_Configuration_TONE0_SPEECH1.INI"},
      {"R720D", 0, 0, 0, "R720D_Configuration_TONE0_SPEECH0.INI"},
      {"R720C", 1, 0, 1, "R720C_Configuration_TONE0_SPEECH1.INI"},
      {"R720C", 1, 0, 0, "R720C_Configuration.INI"},
      {"R720C", 1, 1, 1, "R720C_Configuration.INI"},
      {"R720L020", 1, 0, 0, "R720L020_Configuration_COMMON.INI"},
      {"R720L030", 0, 5, 1, "R720L020_Configuration_COMMON.INI"},
      {"R720L040", 1, 0, 0, "R720L_Configuration_TONE0_SPEECH1.INI"},
      {"R720L040", 0, 0, 0, "R720L_Configuration_COMMON.INI"},
      {"K720H250", 0, 1, 1, "K720H_Configuration_TONE1.INI"},
      {"K720J250", 2, 0, 1, "K720H_Configuration_TONE0_SPEECH1.INI"},
      {"K720H000", 0, 0, 1, "K720H_Configuration_TONE0_SPEECH0.INI"},
      {"K720H000", 0, 1, 0, "K720H_Configuration_DISSIMUL.INI"},
      // The table's trailing blank is cut, so that the file opens.
      {"K720J250", 1, 0, 0, "K720H_Configuration_DISSIMUL_TONE0.INI"},
      {"K640L330", 1, 1, 1, "Default.INI"},
      {"R640A", 0, 0, 0, "Default.INI"},
  };
  for (const ConfigNameRow& row : rows) {
    EXPECT_EQ(C_BuildConfigFiles::ChooseChipConfigName(row.chip, row.speech, row.tones, row.mixPlay,
                                                       "Default.INI"),
              row.expected)
        << row.chip << " s" << row.speech << " t" << row.tones << " x" << row.mixPlay;
  }
}

// A library ini beside a pretended build library, with the project file in
// the same scratch folder.
class ConfigFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* object = nullptr;
    hub.QueryInterface(kHubSynthLibConfig, &object);
    synth = static_cast<I_SynthLibConfigInfoMgr*>(object);
    // Cleared before the second query, so that a failed one leaves null for the check below and
    // not the pointer of the first interface.
    object = nullptr;
    hub.QueryInterface(kHubCueWeaveInfo, &object);
    cueWeave = static_cast<I_CueWeaveInfoMgr2*>(object);
    // The pointers come from the hub, so what a test sets through them is what the configuration
    // code reads, and the other way round.
    ASSERT_TRUE(synth && cueWeave);
    // Without extra keys the group has no library defaults; tests that need them write the file
    // again.
    WriteLibraryIni("");
  }

  // The keys are appended at the very end of the text, so they fall into the [LIB_K640] section. A
  // chip belongs to that group by being listed in Group1; R830C100 is left out, which gives the
  // tests a chip without a group.
  void WriteLibraryIni(const std::string& groupKeys) {
    folder.Write("B720x.ini",
                 "[Library Files]\nGroup1 = LIB_K640, K640L330, K720H000, R720D, K720L330, R640A\n"
                 "[LIB_K640]\nFilePath = Lib/K640/\nFile1 = ZSynK640x.lib\n"
                 "IniFile = K640_Configuration.INI\n" +
                     groupKeys);
  }

  // Builds a new object on the current state of the scratch folder, so a test can change chip,
  // mode or files between two calls.
  C_BuildConfigFiles Files(const char* chip, int32_t mode = 0) {
    BuildConfigContext context;
    context.libraryPath = (folder / "B720x.so").c_str();
    context.chipName = chip;
    context.projectPath = (folder / "Demo.prj").c_str();
    context.projectMode = mode;
    context.synthConfig = synth;
    context.cueWeave = cueWeave;
    // The lambda holds the fixture's address, so the returned object must not outlive the test.
    context.sendLine = [this](int kind, const char* text) {
      // Any kind other than warning and error is noted as "I:".
      lines.push_back((kind == OUTPUT_WARNING ? "W:" : kind == OUTPUT_ERROR ? "E:" : "I:") +
                      std::string(text));
    };
    return C_BuildConfigFiles(context);
  }

  // The same folder as FilePath in the library ini. It ends with a slash, so file names can be
  // appended directly.
  std::string LibraryFolder() { return folder / "Lib/K640/"; }

  ScratchFolder folder;
  C_ModuleStatInfoMgr hub;
  I_SynthLibConfigInfoMgr* synth = nullptr;
  I_CueWeaveInfoMgr2* cueWeave = nullptr;
  std::vector<std::string> lines;
};

TEST_F(ConfigFilesTest, TheChosenIniLiesInTheGroupFolderAndTheCopyInTheProject) {
  // One speech channel, no tones and no mix play select the DISSIMUL_TONE0 file for K720H000.
  synth->SetChannelNum(1);
  synth->SetToneMelodyNums(0);
  synth->SetMixPlaySpeechMidi(0);
  C_CUString libraryIni, projectIni;
  // No library folder was created here, so the answer 1 means that the names could be formed, not
  // that the files exist.
  ASSERT_EQ(Files("K720H000").ChooseChipConfigIni(libraryIni, projectIni), 1);
  EXPECT_EQ(std::string(libraryIni), LibraryFolder() + "K720H_Configuration_DISSIMUL_TONE0.INI");
  EXPECT_EQ(std::string(projectIni), folder / "Configuration.ini");
  // K640L330 is not in the chip table, so the name comes from the group's IniFile key.
  ASSERT_EQ(Files("K640L330").ChooseChipConfigIni(libraryIni, projectIni), 1);
  EXPECT_EQ(std::string(libraryIni), LibraryFolder() + "K640_Configuration.INI");
  // A chip without a group names nothing.
  EXPECT_EQ(Files("R830C100").ChooseChipConfigIni(libraryIni, projectIni), 0);
  // Both texts were filled by the calls before, so this shows that a failure clears them and
  // leaves no stale path.
  EXPECT_TRUE(libraryIni.empty() && projectIni.empty());
}

// ---- Page-0 user RAM ----------------------------------------------------------------

struct Page0Row {
  const char* chip;
  int32_t mode;
  const char* libraryCopy;  // null: no library copy
  int32_t expected;
};

TEST_F(ConfigFilesTest, ThePage0UserRamSize) {
  // PAGE0_USER_RAM=0 switches the RAM off. CWF_PAGE0_USER_RAM_SIZE counts only in mode 2, the
  // CueWeave project: the same file with 48 gives 32 in mode 0 and 48 in mode 2. Without the keys
  // or without the file the size is 32. A chip without page-0 user RAM gets 0 even when the file
  // switches it on.
  const Page0Row rows[] = {
      {"K640L330", 0, "[Page0UserRamConfig]\nPAGE0_USER_RAM=0\n", 0},
      {"K640L330", 0, "[Page0UserRamConfig]\nPAGE0_USER_RAM=1\nCWF_PAGE0_USER_RAM_SIZE=48\n", 32},
      {"K640L330", 2, "[Page0UserRamConfig]\nPAGE0_USER_RAM=1\nCWF_PAGE0_USER_RAM_SIZE=48\n", 48},
      {"K640L330", 2, "[Page0UserRamConfig]\n", 32},
      {"K720L330", 0, "[Page0UserRamConfig]\nPAGE0_USER_RAM=0\n", 0},
      {"K640L330", 0, nullptr, 32},  // no file at all
      {"K720H000", 0, "[Page0UserRamConfig]\nPAGE0_USER_RAM=1\n", 0},  // not a page-0 chip
  };
  for (const Page0Row& row : rows) {
    // Both copies are removed, as one left by the row before could otherwise answer for this row.
    std::filesystem::remove_all(folder / "Lib");
    std::filesystem::remove(folder / "User_Configuration.ini");
    if (row.libraryCopy) {
      std::filesystem::create_directories(LibraryFolder());
      folder.Write("Lib/K640/User_Configuration.ini", row.libraryCopy);
    }
    EXPECT_EQ(Files(row.chip, row.mode).GetPage0UserRamSize(), row.expected)
        << row.chip << " mode " << row.mode << " " << (row.libraryCopy ? row.libraryCopy : "none");
  }
}

// The RAM left for RAM variables: the chip's RAM less what the Flexpin map,
// the CueWeave settings and the firmware library take, within the page-0
// user RAM and what page 0 leaves beside the library's page-0 RAM.
TEST_F(ConfigFilesTest, TheRamLeftForRamVariables) {
  void* object = nullptr;
  hub.QueryInterface(kHubFlexpinPinMap, &object);
  auto* pinMap = static_cast<I_FlexpinPinMapInfoMgr*>(object);
  ASSERT_NE(pinMap, nullptr);
  // The result is the smallest of three values, but not below 0: the page-0 user RAM, the chip's
  // RAM less all uses, and 256 less the library's page-0 RAM. Second row: 0x100 is 256, the uses
  // are 8 + 4 + 10 + 40 + 160 + 16 = 238, which leaves 18. Third row: 256 - 240 leaves 16 of the
  // 48 asked for. Fifth row: five uses of 64 make 320, more than the 256 there are, so 0.
  const struct {
    const char* what;
    int32_t page0;
    int64_t chipRam;
    uint16_t flexpinRam, flexpinStack;
    int32_t cueWeaveRam, libraryPage0, libraryOther;
    uint16_t libraryStack;
    bool allObjects;
    int32_t expected;
  } rows[] = {
      {"plenty of RAM: the page-0 user RAM", 32, 0x400, 8, 4, 10, 40, 100, 16, true, 32},
      {"the chip's RAM is nearly used up", 32, 0x100, 8, 4, 10, 40, 160, 16, true, 18},
      {"the libraries use most of page 0", 48, 0x400, 0, 0, 0, 240, 0, 0, true, 16},
      {"page 0 is the library's", 32, 0x400, 0, 0, 0, 256, 0, 0, true, 0},
      {"nothing left", 32, 0x100, 64, 64, 64, 64, 64, 0, true, 0},
      {"page-0 user RAM switched off", 0, 0x400, 0, 0, 0, 0, 0, 0, true, 0},
      {"without the objects: the page-0 user RAM", 32, 0x100, 64, 64, 64, 240, 64, 0, false, 32},
      {"without the objects, none", -1, 0x400, 0, 0, 0, 0, 0, 0, false, 0},
  };
  for (const auto& row : rows) {
    // The managers keep their values from one row to the next, so each row sets all of them.
    pinMap->SetUsedRAMSize(row.flexpinRam);
    pinMap->SetUsedStackSize(row.flexpinStack);
    cueWeave->SetCWUsedRamSize(row.cueWeaveRam);
    synth->SetFWLibUsedPage0RamSize(row.libraryPage0);
    synth->SetFWLibUsedNonPage0RamSize(row.libraryOther);
    synth->SetStackUsedRAM(row.libraryStack);
    RamVariableBudget budget;
    budget.chipRamSize = row.chipRam;
    budget.synthConfig = synth;
    budget.cueWeave = cueWeave;
    // One missing object is enough to skip the calculation. The page-0 size is then returned as it
    // is, with a negative one raised to 0.
    budget.pinMap = row.allObjects ? pinMap : nullptr;
    EXPECT_EQ(C_BuildConfigFiles::AvailableRamFor(row.page0, budget), row.expected) << row.what;
  }
}

TEST_F(ConfigFilesTest, TheFirstOpenCopiesTheUserConfigurationWritable) {
  std::filesystem::create_directories(LibraryFolder());
  const std::string library = folder.Write("Lib/K640/User_Configuration.ini", "[A]\nx=1\n");
  // A plain file copy can carry the read-only mark along, and the project's copy could then not be
  // edited or merged later.
  platform::SetReadOnly(library, true);
  const C_CUString path = Files("K640L330").UpdateUserConfiguration();
  EXPECT_EQ(std::string(path), folder / "User_Configuration.ini");
  EXPECT_EQ(ScratchFolder::Read(path), "[A]\nx=1\n");
  EXPECT_FALSE(platform::IsReadOnly(path));
}

// ---- The user configuration merge ---------------------------------------------------------

struct MergeRow {
  // Compared with the project's minor version 5, the rows lie below, at and above it.
  uint32_t libraryMinor;  // the library's version 1.<minor>.0; the project's is 1.5.0
  const char* expectedVersion;
};

TEST_F(ConfigFilesTest, TheMergeAddsAMissingKeyAndTakesOnlyAGreaterVersion) {
  // The missing key is added in all three rows, also from an older library; only the version
  // depends on the comparison, and an equal one changes nothing.
  const MergeRow rows[] = {{4, "1.5.0"}, {5, "1.5.0"}, {6, "1.6.0"}};
  std::filesystem::create_directories(LibraryFolder());
  for (const MergeRow& row : rows) {
    // The two files disagree on PAGE0_USER_RAM, and NEW_KEY is only in the library's. The merge
    // must keep the project's 0 and add the 7.
    folder.Write("Lib/K640/User_Configuration.ini",
                 "[UserConfigFile]\nVersion=" + EncodeStamp(1, row.libraryMinor, 0) +
                     "\n[Page0UserRamConfig]\nPAGE0_USER_RAM=1\nNEW_KEY=7\n");
    const std::string project = folder.Write(
        "User_Configuration.ini", "[UserConfigFile]\nVersion=" + EncodeStamp(1, 5, 0) +
                                      "\n[Page0UserRamConfig]\nPAGE0_USER_RAM=0\n");
    // The merge has to write into a read-only copy and leave it writable, which the last check of
    // the loop confirms.
    platform::SetReadOnly(project, true);
    Files("K640L330").UpdateUserConfiguration();

    // A new object loads the file from disk, so the checks see what was saved and not what the
    // merge held in memory.
    C_CUIniFile merged;
    ASSERT_TRUE(merged.LoadFile(project.c_str()));
    EXPECT_EQ(merged.GetInt("Page0UserRamConfig", "PAGE0_USER_RAM", -1), 0) << "the user's value";
    EXPECT_EQ(merged.GetInt("Page0UserRamConfig", "NEW_KEY", -1), 7);
    // The version is stored as an encoded stamp, so it is decoded into its three numbers before it
    // is compared.
    uint32_t v[3] = {0, 0, 0};
    ASSERT_TRUE(ReadSDSVersion(project.c_str(), "UserConfigFile", "Version", &v[0], &v[1], &v[2]));
    EXPECT_EQ(std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]),
              row.expectedVersion)
        << "library 1." << row.libraryMinor << ".0";
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(platform::IsReadOnly(project));
  }
}

TEST_F(ConfigFilesTest, NothingMissingLeavesTheProjectCopyUntouched) {
  std::filesystem::create_directories(LibraryFolder());
  // The library is newer, 1.9 against 1.5, but has no key that the project lacks. A greater
  // version alone is no reason to write; in the merge test above it was taken along with the
  // missing key.
  folder.Write("Lib/K640/User_Configuration.ini",
               "[UserConfigFile]\nVersion=" + EncodeStamp(1, 9, 0) + "\n");
  const std::string text = "; the user's notes\n[UserConfigFile]\nVersion=" + EncodeStamp(1, 5, 0) + "\n";
  const std::string project = folder.Write("User_Configuration.ini", text);
  Files("K640L330").UpdateUserConfiguration();
  // The whole text is compared, so even a rewrite with equal values that dropped the comment line
  // would fail.
  EXPECT_EQ(ScratchFolder::Read(project), text);
}

// A folder or a FIFO where the project copy should be is neither copied
// over nor read (a FIFO would hold the build), and the build's check names
// it; a regular copy passes the check without a word.
TEST_F(ConfigFilesTest, SomethingElseInTheProjectCopysPlaceStaysAsItWasAndIsNamed) {
  std::filesystem::create_directories(LibraryFolder());
  folder.Write("Lib/K640/User_Configuration.ini", "[A]\nx=1\n");
  const std::string project = folder / "User_Configuration.ini";
  for (const char* kind : {"a folder", "a FIFO"}) {
    SCOPED_TRACE(kind);
    lines.clear();
    // Clears what the previous kind left; remove_all takes a folder with contents as well as a
    // FIFO.
    std::filesystem::remove_all(project);
    if (std::string(kind) == "a folder") {
      // The inner folder serves as a mark: if the project path were removed and created again, it
      // would be gone.
      std::filesystem::create_directories(project + "/inner");
    } else {
      ASSERT_EQ(mkfifo(project.c_str(), 0644), 0);
    }
    // Falls back to 32, the size used when there is no file. If the FIFO were opened for reading,
    // the test would hang at this call, since nobody writes to it.
    EXPECT_EQ(Files("K640L330").GetPage0UserRamSize(), 32) << "as without a user configuration";
    EXPECT_EQ(Files("K640L330").CheckUserConfigurationKind(), 0);
    // Exactly one line although the size was asked for first: reading the size stays silent, and
    // only the check reports.
    EXPECT_EQ(lines, std::vector<std::string>{"E:The user configuration " + project +
                                              " is not a regular file (" + kind + "); it is not read."});
    if (std::string(kind) == "a folder") {
      EXPECT_TRUE(std::filesystem::is_directory(project + "/inner"));
    } else {
      EXPECT_TRUE(std::filesystem::is_fifo(project));
    }
  }
  std::filesystem::remove_all(project);
  lines.clear();
  // With the place free again, the library's regular file is copied there, and that is what the
  // check then accepts.
  Files("K640L330").UpdateUserConfiguration();
  EXPECT_EQ(Files("K640L330").CheckUserConfigurationKind(), 1);
  EXPECT_EQ(lines, std::vector<std::string>{});
}

// ---- SDS compatibility flags ---------------------------------------------------------------

struct SdsRow {
  const char* chip;
  int32_t mode;
  // The project's version, written into the ini as a stamp.
  uint32_t major, minor;
  int32_t expected;
};

TEST_F(ConfigFilesTest, TheSdsFlagsByChipAndStamp) {
  // The last version that still gets flags is included: 2.0x30 for R720D, 1.3 for R830C100, 1.0x20
  // for R640A, which gets flag A alone. The major number is compared first, so 1.0x99 counts as
  // older than 2.0x30 although its minor number is greater. K640L330 gets no flags even for
  // version 0.0.
  const SdsRow rows[] = {
      {"R720D", 2, 2, 0x30, kSdsCompatFlagA | kSdsCompatFlagB},
      {"R720D", 2, 2, 0x31, 0},
      {"R720D", 2, 1, 0x99, kSdsCompatFlagA | kSdsCompatFlagB},
      {"R720D", 0, 2, 0x30, 0},  // not a CueWeave project
      {"R830C100", 2, 1, 3, kSdsCompatFlagA | kSdsCompatFlagB},
      {"R830C100", 2, 1, 4, 0},
      {"R640A", 2, 1, 0x20, kSdsCompatFlagA},
      {"R640A", 2, 1, 0x21, 0},
      {"K640L330", 2, 0, 0, 0},
  };
  for (const SdsRow& row : rows) {
    const std::string ini = folder.Write(
        "Demo.prj", "[Project]\nSDSVersion=" + EncodeStamp(row.major, row.minor, 0) + "\n");
    // A bit that is already set shows that the new flags are added to the old ones. Setting it in
    // each row also removes the flags that the row before has added.
    cueWeave->SetOptionalFunctionFlag(0x20);
    // The return value holds just the flags added by this call, without the 0x20 that was there
    // before.
    EXPECT_EQ(Files(row.chip, row.mode).ApplySdsCompatibilityFlags(ini.c_str()), row.expected)
        << row.chip << " " << row.major << "." << std::hex << row.minor;
    EXPECT_EQ(cueWeave->GetOptionalFunctionFlag(), 0x20 | row.expected) << row.chip;
  }
}

// ---- Speaker type -------------------------------------------------------------------------

TEST_F(ConfigFilesTest, TheSpeakerTypeMapping) {
  // Types 1, 2 and 3 become 5, 1 and 2. For 0 and 4 there is no mapping, and the value already set
  // must stay.
  const int32_t rows[][2] = {{1, 5}, {2, 1}, {3, 2}, {0, 9}, {4, 9}};
  for (const auto& row : rows) {
    // 9 is not a result of the mapping, so finding it afterwards proves that nothing was written.
    synth->SetSpeakerTypeValue(9);
    cueWeave->SetSpeakerTypeValue(row[0]);
    Files("R720D").ApplySpeakerType();
    EXPECT_EQ(synth->GetSpeakerTypeValue(), row[1]) << "CueWeave type " << row[0];
  }
}

// ---- Library defaults ----------------------------------------------------------------------

TEST_F(ConfigFilesTest, TheLibraryDefaultsSplitTheMelodyChannelsOverTheMidis) {
  // The keys go into the chip's group section, from which the defaults are read.
  WriteLibraryIni(
      "DefaultSpeechChannelNum = 2\nDefaultSpeechFormat = .WAV,.SRC\n"
      "DefaultMelodyPolyphonyNum = 8\nDefaultMidiNum = 3\nDefaultSpeechVolAdj = 1\n"
      "DefaultStackUsedRAM = 12\nDefaultCapability = 5\n");
  Files("K640L330").ApplyLibraryDefaults();
  EXPECT_EQ(synth->GetChannelNum(), 2);
  ASSERT_NE(synth->GetSpeechFormatList(1), nullptr);
  // The comma separates the formats, so ".WAV,.SRC" gives two entries.
  EXPECT_EQ(synth->GetSpeechFormatList(1)->GetCount(), 2);
  EXPECT_EQ(synth->GetPolyphonyNum(), 8);
  EXPECT_EQ(synth->GetMultiMidiNums(), 3);
  // 8 melody channels over 3 MIDIs give 8 / 3 = 2 each, and the last one also takes the rest: 2, 2
  // and 8 - 2 * 2 = 4.
  EXPECT_EQ(synth->GetMidiChannelNum(0), 2);
  EXPECT_EQ(synth->GetMidiChannelNum(1), 2);
  EXPECT_EQ(synth->GetMidiChannelNum(2), 4);
  EXPECT_EQ(synth->GetMidiFixCHEnable(), 1);
  // Index 7 is the last of the 8 melody channels; each fixed channel has one voice.
  EXPECT_EQ(synth->GetMidiFixCHPolyphonyNum(7), 1);
  EXPECT_EQ(synth->GetNeedAdjustSpeechVolume(), 1);
  EXPECT_EQ(synth->GetStackUsedRAM(), 12);
  EXPECT_EQ(synth->GetCapability(), 5);
  // The ini written above has no key for this, so the 10 does not come from the file.
  EXPECT_EQ(synth->GetSilenceLimitLength(), 10);
  EXPECT_TRUE(lines.empty());
}

TEST_F(ConfigFilesTest, CountsBeyondTheConfigurationAreCutWithAWarning) {
  WriteLibraryIni(
      "DefaultSpeechChannelNum = 1\nDefaultSpeechFormat = .WAV\n"
      "DefaultMelodyPolyphonyNum = 40\nDefaultMidiNum = 5\n");
  Files("K640L330").ApplyLibraryDefaults();
  // The polyphony is cut from 40 to 32 and the MIDI number from 5 to 4, and the split then works
  // with the cut values.
  EXPECT_EQ(synth->GetPolyphonyNum(), 32);
  EXPECT_EQ(synth->GetMultiMidiNums(), 4);
  EXPECT_EQ(synth->GetMidiChannelNum(3), 8 + 0);  // 32 / 4, no rest
  // Index 15 is the last fixed channel that gets a voice, since the configuration has room for 16
  // of them.
  EXPECT_EQ(synth->GetMidiFixCHPolyphonyNum(15), 1);
  // The polyphony is reported twice because two limits apply. First 40 is cut to 32 for the
  // polyphony itself; then that 32 is too much for the fixed channels and 16 are filled. The
  // stored polyphony stays at 32.
  const std::vector<std::string> expected = {
      "W:The library default DefaultMelodyPolyphonyNum = 40 is out of range; 32 is used.",
      "W:The library default DefaultMidiNum = 5 is out of range; 4 is used.",
      "W:The library default DefaultMelodyPolyphonyNum = 32 is out of range; 16 is used.",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(ConfigFilesTest, NoSpeechChannelDefaultSetsNothing) {
  // DefaultSpeechChannelNum is the key that opens the defaults. Without it the others are ignored,
  // so the 3 set below is not replaced by 6.
  WriteLibraryIni("DefaultMelodyPolyphonyNum = 6\n");
  synth->SetPolyphonyNum(3);
  Files("K640L330").ApplyLibraryDefaults();
  EXPECT_EQ(synth->GetPolyphonyNum(), 3);
}

// ---- Synthesis library file -------------------------------------------------------------------

TEST_F(ConfigFilesTest, AMissingSynthesisLibraryFallsBackToTheDefaultWithALine) {
  std::filesystem::create_directories(LibraryFolder());
  // This is the file that File1 of the group names, so the default library really exists.
  folder.Write("Lib/K640/ZSynK640x.lib", "lib");
  C_CUString option = (folder / "gone/Other.lib").c_str();
  Files("K640L330").CheckSynthesisLibraryFile(1, option);
  EXPECT_EQ(std::string(option), LibraryFolder() + "ZSynK640x.lib");
  // The option receives the full path, but the CueWeave settings get the bare file name.
  EXPECT_STREQ(cueWeave->GetSynthesisLibrary(), "ZSynK640x.lib");
  ASSERT_EQ(lines.size(), 1u);
  // The line is sent as information although its text begins with "Warning", so it adds nothing to
  // a warning count.
  EXPECT_EQ(lines[0], "I:Warning :Synthesis library " + (folder / "gone/Other.lib") +
                          " file not found. It will be set to default library ZSynK640x.lib");
}

TEST_F(ConfigFilesTest, TheSearchTakesTheFirstFolderHoldingTheLibrary) {
  std::filesystem::create_directories(folder / "b");
  std::filesystem::create_directories(folder / "c");
  folder.Write("b/Z.lib", "b");
  folder.Write("c/Z.lib", "c");
  C_CUStringList folders;
  // The folder "a" is not created, so the search must pass over a missing folder and go on.
  folders.Add((folder / "a").c_str());
  // This folder ends with a slash and the next one does not; the result must have a single
  // separator in either form.
  folders.Add((folder / "b/").c_str());
  folders.Add((folder / "c").c_str());
  // Only the file name of the option matters for the search, as its own folder does not exist.
  // Both b and c hold that name, and the earlier entry wins.
  C_CUString option = (folder / "gone/Z.lib").c_str();
  EXPECT_EQ(C_BuildConfigFiles::FindSynthesisLibrary(&folders, option), 1);
  EXPECT_EQ(std::string(option), folder / "b/Z.lib");
}

// ---- The system clock ----------------------------------------------------------------------

struct ClockRow {
  const char* chip;
  int32_t option;  // 0: no options
  // The option bytes of the chip; an empty list stands for no buffer at all.
  std::vector<uint8_t> mask;
  int32_t expected;
};

TEST(SystemClock, TheOptionTheMaskOptionAndTheDefault) {
  // Without a mask the option counts if it lies from 1000000 to 12000000, both included; otherwise
  // the chip's default is used. With a mask the option is ignored: 8000000 beside a first byte of
  // 0x40 gives 8192000. A first byte of 0xE0 selects the user clock in bytes 4 to 7, lowest byte
  // first: 00 12 7A 00 is 0x007A1200, or 8000000. That value is held to the same range, so 500000
  // falls back to 6144000.
  const ClockRow rows[] = {
      {"R720D", 12000000, {}, 12000000},
      {"R720D", 12000001, {}, 6144000},
      {"R720L100", 999999, {}, 4096000},
      {"R720D", 1000000, {}, 1000000},
      {"R720D", 0, {}, 6144000},  // no options
      {"K640L330", 8000000, {0x00, 0, 0, 0}, 4096000},
      {"K640L330", 8000000, {0x40, 0, 0, 0}, 8192000},
      {"K720H000", 8000000, {0x20, 0, 0, 0}, 6144000},
      {"K640L330", 0, {0xE0, 0, 0, 0, 0x00, 0x12, 0x7A, 0x00}, 8000000},
      {"K640L330", 0, {0xE0, 0, 0, 0, 0x20, 0xA1, 0x07, 0x00}, 6144000},  // 500000: out of range
      {"K720H000", 0, {0xE0, 0, 0, 0}, 4096000},  // four bytes: no user clock to read
      {"K640L330", 7000000, {}, 6144000},          // no mask buffer
  };
  for (const ClockRow& row : rows) {
    // A null pointer, not a pointer to 0, is how a caller says that there are no options.
    const int32_t* option = row.option ? &row.option : nullptr;
    // data() of an empty vector need not be null, so the null pointer for a missing mask is passed
    // explicitly.
    EXPECT_EQ(GetSystemClock(row.chip, option, row.mask.empty() ? nullptr : row.mask.data(),
                             static_cast<uint32_t>(row.mask.size())),
              row.expected)
        << row.chip << " option " << row.option << " mask bytes " << row.mask.size();
  }
}

TEST(SystemClock, StoringReachesTheProjectDataAndItsCueWeaveSettings) {
  C_ModuleStatInfoMgr hub;
  StoreSystemClock(8192000, &hub);
  // The project data hand the stored clock back through GetFlag2.
  EXPECT_EQ(hub.GetFlag2(), 8192000);
  void* object = nullptr;
  hub.QueryInterface(kHubCueWeaveInfo, &object);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(static_cast<I_CueWeaveInfoMgr2*>(object)->GetSystemClockFrequency(), 8192000);
  // There is no result to compare; the test passes if the call returns.
  StoreSystemClock(1, nullptr);  // no project data: nothing to reach
}

}  // namespace

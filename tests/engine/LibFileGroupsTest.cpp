// The file groups of the library's own ini: which group serves a chip, how
// a group's keys become source paths in the library's folders and
// destinations in the project, and that the shipped ini serves every chip
// of the chip table.
#include "engine/LibFileGroups.h"

#include "common/CUUtil.h"
#include "common/ScratchFolder.h"
#include "platform/Profile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies the list into a vector so that one EXPECT_EQ can compare it whole and print both sides on
// a mismatch.
std::vector<std::string> Texts(const C_CUStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
  return out;
}

// A library "bin/B720x.so" with its ini beside it, under a scratch folder.
class LibFileGroupsTest : public ::testing::Test {
 protected:
  // Creates the folder but no B720x.so. The lookups work from the library's path alone, so a test
  // needs no more than the ini beside it.
  LibFileGroupsTest() {
    std::filesystem::create_directories(dir / "bin");
    library = dir / "bin/B720x.so";
  }
  // Replaces the whole ini, so a test can call it again to start from new content.
  void WriteIni(const std::string& text) const { dir.Write("bin/B720x.ini", text); }
  std::string Bin() const { return dir / "bin/"; }

  ScratchFolder dir;
  std::string library;
};

// One lookup: the chip asked for, the expected return value and the expected group name, which is
// empty when nothing is found.
struct S_GroupCase {
  const char* chip;
  int found;
  const char* group;
};

TEST_F(LibFileGroupsTest, TheFirstEntryThatListsTheWholeChipNameIsTheGroup) {
  // In each entry the first field is the group name and the fields after it are chips. The empty
  // field in Group2 ends that entry's chip list, so the R720 behind it is not seen, but the search
  // still goes on to Group3.
  WriteIni(
      "[Library Files]\n"
      "Group1 = LIB_A, K640L330; K640L120\n"
      "Group2 = LIB_EMPTY, , R720\n"
      "Group3 = LIB_B, k640l330, R720D\n"
      "Group4 = LIB_C ; R720D\n"
      "[Template Files]\n"
      "Group2 = ASM_X, K640L330\n");
  const S_GroupCase cases[] = {
      {"K640L330", 1, "LIB_A"},   // comma-separated field
      {"K640L120", 1, "LIB_A"},   // semicolon-separated field
      {"k640l330", 1, "LIB_A"},   // case is ignored; the first entry wins
      {"R720D", 1, "LIB_B"},      // a later entry when the earlier ones lack it
      {"R720", 0, ""},            // listed only after an empty field
      {"K640L", 0, ""},           // a prefix is not the chip
      {"LIB_A", 0, ""},           // the group name is no chip
  };
  for (const S_GroupCase& c : cases) {
    SCOPED_TRACE(c.chip);
    C_LibFileGroups groups(library.c_str(), c.chip);
    C_CUString ini;
    // The old text proves that a failed search empties the group name instead of leaving it.
    C_CUString group = "stale";
    EXPECT_EQ(groups.FindFileGroup(C_LibFileGroups::kLibraryFiles, ini, group), c.found);
    EXPECT_EQ(group, c.group);
    // The ini path is filled in whether or not the chip is found, as it follows from the library
    // path.
    EXPECT_EQ(ini, Bin() + "B720x.ini");
  }
  // Group1 missing: the numbered walk stops at once, so Group2 is never read.
  C_LibFileGroups groups(library.c_str(), "K640L330");
  C_CUString group;
  EXPECT_EQ(groups.FindFileGroup(C_LibFileGroups::kTemplateFiles, group), 0);
  EXPECT_EQ(groups.FindFileGroup("No Such Section", group), 0);
}

TEST_F(LibFileGroupsTest, FilePathResolvesAgainstTheLibraryFolderWithItsCommentCut) {
  // Each chip has a group of its own, so one ini covers all the forms of FilePath. For CHIPUP the
  // comment is cut from "..\Lib ; the firmware libraries", the backslash becomes a slash, and
  // bin/../Lib resolves to Lib/ beside bin. A trailing slash is added where the ini has none.
  WriteIni(
      "[Library Files]\n"
      "Group1 = LIB_UP, CHIPUP\n"
      "Group2 = LIB_HERE, CHIPHERE\n"
      "Group3 = LIB_ABS, CHIPABS\n"
      "Group4 = LIB_DOT, CHIPDOT\n"
      "Group5 = LIB_NONE, CHIPNONE\n"
      "Group6 = LIB_ROOT, CHIPROOT\n"
      "[LIB_UP]\nFilePath = ..\\Lib ; the firmware libraries\nFile1 = Synth.lib\t; default\n"
      "[LIB_HERE]\nFilePath = Lib\\K640\\\nFile1 = Synth.lib\n"
      "[LIB_ABS]\nFilePath = /opt/vendor/lib\nFile1 = Synth.lib\n"
      "[LIB_DOT]\nFilePath = .\\Lib\\..\\Other\\\nFile1 = Synth.lib\n"
      "[LIB_NONE]\nFile1 = Synth.lib\n"
      "[LIB_ROOT]\nFilePath = ..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x\nFile1 = Synth.lib\n");
  // The folder for CHIPROOT depends on depth: its FilePath must hold more ".." steps than the
  // scratch folder has levels above it, or the path would resolve and the case would no longer
  // fail.
  struct {
    const char* chip;
    int found;
    std::string folder;
  } const cases[] = {
      {"CHIPUP", 1, dir / "Lib/"},
      {"CHIPHERE", 1, dir / "bin/Lib/K640/"},
      {"CHIPABS", 1, "/opt/vendor/lib/"},  // an absolute path is not joined
      {"CHIPDOT", 1, dir / "bin/Other/"},
      {"CHIPNONE", 1, dir / "bin/"},        // no FilePath: the library's folder
      {"CHIPROOT", 0, ""},                  // climbs above the root
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    C_LibFileGroups groups(library.c_str(), c.chip);
    C_CUString folder;
    EXPECT_EQ(groups.GetLibraryFolder(folder), c.found);
    EXPECT_EQ(folder, c.folder);
    C_CUString synth;
    // The library path is built on the folder, so a folder that cannot be resolved makes this
    // lookup fail too and leaves its text empty. CHIPUP also covers a comment set off by a tab
    // after the file name.
    EXPECT_EQ(groups.GetDefaultSynthesisLibrary(1, synth), c.found);
    EXPECT_EQ(synth, c.found ? c.folder + "Synth.lib" : "");
  }
}

TEST_F(LibFileGroupsTest, CueWeaveTemplatesGoToTheProjectUnderTheirOwnNames) {
  // None of these template files is created. The calls below work out paths from the ini text and
  // do not depend on the files being there.
  WriteIni(
      "[CWF Template Files]\nGroup1 = CWF_K640, K640L330\n"
      "[CWF_K640]\nFilePath = CWF\\\nTableFile = Table.tpl\nParamFile = Param.tpl ; params\n"
      "TxtFile = Notes.tpl\nCWFFile = Template.cwf\nKernelFile = Kernel.asm\n");
  const std::string cwf = dir / "bin/CWF/";
  const char* project = "/work/Songs/Demo.vprj";
  C_LibFileGroups groups(library.c_str(), "K640L330");
  C_CUString source, dest;
  // source and dest are reused from call to call, and a failed call leaves them as they were.
  // Asserting the result first keeps old text from being taken for a new answer.
  ASSERT_EQ(groups.GetCwfTableFile(project, source, dest), 1);
  EXPECT_EQ(source, cwf + "Table.tpl");
  // The destination takes the project's folder and the template's base name with a new extension,
  // so Table.tpl becomes Table.h.
  EXPECT_EQ(dest, "/work/Songs/Table.h");
  ASSERT_EQ(groups.GetCwfParamFile(project, source, dest), 1);
  EXPECT_EQ(source, cwf + "Param.tpl");
  EXPECT_EQ(dest, "/work/Songs/Param.h");
  ASSERT_EQ(groups.GetCwfTextFile(project, source, dest), 1);
  EXPECT_EQ(source, cwf + "Notes.tpl");
  EXPECT_EQ(dest, "/work/Songs/Notes.txt");
  ASSERT_EQ(groups.GetCwfSourceFile(project, source, dest), 1);
  EXPECT_EQ(source, cwf + "Template.cwf");
  // This one differs from the files above: it takes the project's base name, so Template.cwf
  // arrives as Demo.cwf.
  EXPECT_EQ(dest, "/work/Songs/Demo.cwf");

  // The disclosed kernel lies beside the kernel, with "_un" in its name.
  C_CUString kernel, object;
  ASSERT_EQ(groups.GetCwfKernelFile(0, kernel), 1);
  EXPECT_EQ(kernel, cwf + "Kernel.asm");
  ASSERT_EQ(groups.GetCwfKernelFile(1, kernel), 1);
  EXPECT_EQ(kernel, cwf + "Kernel_un.asm");
  // The object name follows the chosen kernel, with folder and extension taken from the arguments:
  // Kernel_un.asm becomes obj/Kernel_un.oc.
  ASSERT_EQ(groups.GetCwfKernelObject(1, "/work/Songs/obj/", ".oc", object), 1);
  EXPECT_EQ(object, "/work/Songs/obj/Kernel_un.oc");
  ASSERT_EQ(groups.GetCwfKernelObject(0, "/work/Songs/obj/", ".oc", object), 1);
  EXPECT_EQ(object, "/work/Songs/obj/Kernel.oc");
}

TEST_F(LibFileGroupsTest, AChipWithoutAGroupLeavesEveryTextUnchanged) {
  WriteIni(
      "[CWF Template Files]\nGroup1 = CWF_K640, K640L330\n"
      "[CWF_K640]\nFilePath = CWF\\\nTableFile = Table.tpl\n"
      "[Library Files]\nGroup1 = LIB_K640, K640L330\n[LIB_K640]\nFilePath = Lib\\\n");
  // Covers two ways to miss: a chip that is in no group, and a chip whose groups lack the key
  // asked for.
  for (const char* chip : {"R720D", "K640L330"}) {
    SCOPED_TRACE(chip);
    C_LibFileGroups groups(library.c_str(), chip);
    // Non-empty starting texts make a write during a failed call visible. This differs from
    // FindFileGroup, which empties its group name on a miss.
    C_CUString source = "keep-source", dest = "keep-dest", object = "keep-object";
    // R720D has no group; K640L330 has groups without these keys.
    EXPECT_EQ(groups.GetCwfTextFile("/p/Demo.vprj", source, dest), 0);
    EXPECT_EQ(groups.GetCwfKernelObject(0, "/p/obj/", ".oc", object), 0);
    EXPECT_EQ(groups.GetCtObject("/p/obj/", ".oc", object), 0);
    EXPECT_EQ(groups.GetLibraryResourceFile("/p/Demo.vprj", source, dest), 0);
    EXPECT_EQ(source, "keep-source");
    EXPECT_EQ(dest, "keep-dest");
    EXPECT_EQ(object, "keep-object");
  }
  C_LibFileGroups groups(library.c_str(), "K640L330");
  C_CUString source, dest;
  // The same ini answers for a key that is present, so the zeros above come from the missing group
  // or keys and not from an ini that could not be read.
  EXPECT_EQ(groups.GetCwfTableFile("/p/Demo.vprj", source, dest), 1);
}

TEST_F(LibFileGroupsTest, LibraryGroupLookups) {
  // ResFile, CTFile and IniFile also contain "File", yet the file list further down must hold just
  // the numbered File1 and File2.
  WriteIni(
      "[Library Files]\nGroup1 = LIB_K640, K640L330\n"
      "[LIB_K640]\nFilePath = Lib\\\nFile1 = ZSyn.lib\nFile2 = Other.lib\n"
      "ResFile = Voices.res ; resources\nCTFile = CTable.asm\nIniFile = K640_Configuration.INI\n"
      "DefaultSpeechFormat = .WAV, .SRC ; formats\n");
  const std::string lib = dir / "bin/Lib/";
  C_LibFileGroups groups(library.c_str(), "K640L330");

  C_CUString source, dest;
  ASSERT_EQ(groups.GetLibraryResourceFile("/p/Demo.vprj", source, dest), 1);
  EXPECT_EQ(source, lib + "Voices.res");
  EXPECT_EQ(dest, "/p/Voices.res");

  // The default library is asked only in mode 1, even with File keys.
  C_CUString synth = "stale";
  EXPECT_EQ(groups.GetDefaultSynthesisLibrary(0, synth), 0);
  // A refused mode empties the text, unlike the other lookups of this group, which keep the old
  // one when they fail.
  EXPECT_EQ(synth, "");
  EXPECT_EQ(groups.GetDefaultSynthesisLibrary(2, synth), 0);
  ASSERT_EQ(groups.GetDefaultSynthesisLibrary(1, synth), 1);
  EXPECT_EQ(synth, lib + "ZSyn.lib");

  C_CUString ct, object;
  ASSERT_EQ(groups.GetCtFile(ct), 1);
  EXPECT_EQ(ct, lib + "CTable.asm");
  ASSERT_EQ(groups.GetCtObject("/p/obj/", ".oc", object), 1);
  EXPECT_EQ(object, "/p/obj/CTable.oc");

  C_CUString value;
  // ReadGroupValue returns the value as text: the comment is cut, but the comma stays and no
  // folder is put in front.
  ASSERT_EQ(groups.ReadGroupValue(C_LibFileGroups::kLibraryFiles, "DefaultSpeechFormat", value), 1);
  EXPECT_EQ(value, ".WAV, .SRC");
  C_CUString ini;
  // GetGroupFile reads a key of the same group but joins it to the group's folder, keeping the
  // case of the name as the ini has it.
  ASSERT_EQ(groups.GetGroupFile(C_LibFileGroups::kLibraryFiles, "IniFile", ini), 1);
  EXPECT_EQ(ini, lib + "K640_Configuration.INI");

  C_CUStringList files;
  // "File" is the stem of the numbered keys, and the result is the number of files found. Their
  // order is that of the key numbers.
  EXPECT_EQ(groups.GetGroupFileList(C_LibFileGroups::kLibraryFiles, "File", &files), 2);
  EXPECT_EQ(Texts(files), (std::vector<std::string>{lib + "ZSyn.lib", lib + "Other.lib"}));
}

TEST_F(LibFileGroupsTest, TemplatesComeFromTheListOfTheProjectKind) {
  // IDTFile stands in both the plain and the CueWeave group with different values, so the lookups
  // below show which list was read.
  WriteIni(
      "[Template Files]\nGroup1 = ASM_K640, K640L330\n"
      "[ASM_K640]\nFilePath = Asm\\\nFile1 = Main.asm\nFile2 = Keys.inc ; key table\n"
      "File3 = ;\nFile4 = Never.asm\nIDTFile = Plain.idt\n"
      "[CWF Template Files]\nGroup1 = CWF_K640, K640L330\n"
      "[CWF_K640]\nFilePath = Cwf\\\nIDTFile = CueWeave.idt\n"
      "[Library Files]\nGroup1 = LIB_K640, K640L330\n[LIB_K640]\nFilePath = Lib\\\n");
  C_LibFileGroups groups(library.c_str(), "K640L330");
  C_CUStringList templates;
  // A File key whose value is only a comment ends the list.
  EXPECT_EQ(groups.GetProjectTemplates(&templates), 2);
  EXPECT_EQ(Texts(templates),
            (std::vector<std::string>{dir / "bin/Asm/Main.asm", dir / "bin/Asm/Keys.inc"}));
  C_CUString idt;
  // The first argument chooses the list: 0 reads the plain template group, 2 the CueWeave one.
  // Each result lies in the folder of its own group.
  ASSERT_EQ(groups.GetIdtTemplate(0, idt), 1);
  EXPECT_EQ(idt, dir / "bin/Asm/Plain.idt");
  ASSERT_EQ(groups.GetIdtTemplate(2, idt), 1);
  EXPECT_EQ(idt, dir / "bin/Cwf/CueWeave.idt");
  C_CUString user;
  // No key in the ini names this file. The name is fixed and joined to the FilePath of the chip's
  // library group, so a chip without such a group gets 0, as R720D shows below.
  ASSERT_EQ(groups.GetUserConfigurationFile(user), 1);
  EXPECT_EQ(user, dir / "bin/Lib/User_Configuration.ini");
  C_LibFileGroups other(library.c_str(), "R720D");
  EXPECT_EQ(other.GetUserConfigurationFile(user), 0);
  EXPECT_EQ(other.GetProjectTemplates(&templates), 0);
}

TEST_F(LibFileGroupsTest, FixedCodeFilesAreTheSameForEveryChipInKeyOrder) {
  // This section holds its FilePath and files directly, with no GroupN entries, which is why the
  // chip makes no difference. The missing File3 ends the numbered walk, so File4 is left out.
  WriteIni(
      "[FixedCode Files]\nFilePath = Fixed\\\nFile1 = Boot.oc\nFile2 = Test.oc ; test code\n"
      "File4 = Skipped.oc\n");
  for (const char* chip : {"K640L330", "R720D"}) {
    C_LibFileGroups groups(library.c_str(), chip);
    C_CUStringList files;
    // The files are appended, so an entry already in the list must stay and come first.
    files.Add("kept");
    // The result is 1 for success although two files were added, whereas GetProjectTemplates
    // returns a count.
    EXPECT_EQ(groups.GetFixedCodeFiles(&files), 1);
    EXPECT_EQ(Texts(files), (std::vector<std::string>{"kept", dir / "bin/Fixed/Boot.oc",
                                                      dir / "bin/Fixed/Test.oc"}));
  }
  // Without File1 the walk ends before it adds a thing, and the call reports 0 even though File2
  // exists.
  WriteIni("[FixedCode Files]\nFilePath = Fixed\\\nFile2 = Boot.oc\n");
  C_LibFileGroups groups(library.c_str(), "R720D");
  C_CUStringList files;
  EXPECT_EQ(groups.GetFixedCodeFiles(&files), 0);
  EXPECT_EQ(files.GetCount(), 0);
}

TEST_F(LibFileGroupsTest, AMissingIniFindsNothing) {
  // No ini is written for this test. The lookups report 0, while the path where the ini would lie
  // is still given back.
  C_LibFileGroups groups(library.c_str(), "K640L330");
  C_CUString ini, group, folder;
  EXPECT_EQ(groups.FindFileGroup(C_LibFileGroups::kLibraryFiles, ini, group), 0);
  EXPECT_EQ(ini, Bin() + "B720x.ini");
  EXPECT_EQ(groups.GetLibraryFolder(folder), 0);
  C_CUStringList files;
  EXPECT_EQ(groups.GetFixedCodeFiles(&files), 0);
  C_CUString name;
  // Loom.cfg is absent as well, so the keyword lookup has nothing to read either.
  EXPECT_EQ(groups.FindKeywordIni("R720_CWProgramInternal", name), 0);
}

TEST_F(LibFileGroupsTest, KeywordIniComesFromTheIdeConfigurationBesideTheLibrary) {
  // Entries have the same form as the group lists: the file name first, then chips split by commas
  // or semicolons. K640L330 stands in a different entry in each section, so a mix-up of sections
  // would show.
  dir.Write("bin/Loom.cfg",
            "[R720_CWProgramInternal]\nKeyWordIni1 = CWKeywords_R720.ini, R720D; R720C\n"
            "KeyWordIni2 = CWKeywords_K640.ini, K640L330\n"
            "[R720_uCProgramInternal]\nKeyWordIni1 = AsmKeywords.ini, K640L330\n");
  // The lower-case name must match R720C, which stands after the semicolon in the first entry.
  C_LibFileGroups groups(library.c_str(), "r720c");
  C_CUString name;
  ASSERT_EQ(groups.FindKeywordIni("R720_CWProgramInternal", name), 1);
  EXPECT_EQ(name, "CWKeywords_R720.ini");
  EXPECT_EQ(groups.FindKeywordIni("R720_uCProgramInternal", name), 0);
  // The name found by the call before must be gone, since a failed keyword lookup empties its
  // text.
  EXPECT_EQ(name, "");
  C_LibFileGroups k640(library.c_str(), "K640L330");
  ASSERT_EQ(k640.FindKeywordIni("R720_uCProgramInternal", name), 1);
  EXPECT_EQ(name, "AsmKeywords.ini");
}

// The chips of the chip table: every section of "Partfacts.cfg" that is
// neither a template ("@...") nor a synthesis library ("Synth....").
std::vector<std::string> ChipTable() {
  const std::string table = std::string(va::test::BinDir()) + "Partfacts.cfg";
  // With no section and no key given, the profile call fills the buffer with section names, each
  // ended by a zero, and one more zero after the last. A list longer than these 65536 characters
  // would be cut.
  std::vector<char> names(1 << 16);
  platform::GetPrivateProfileString(nullptr, nullptr, "", names.data(),
                                    static_cast<platform::DWORD>(names.size()), table.c_str());
  std::vector<std::string> chips;
  // Steps over each name and its zero; the empty name after the last one ends the loop. A table
  // that cannot be read gives the empty default and so no chips.
  for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
    const std::string section = name;
    // rfind with position 0 tests for a match at the very start, so a chip with "Synth." further
    // along in its name would stay in the table.
    if (section[0] == '@' || section.rfind("Synth.", 0) == 0) continue;
    chips.push_back(section);
  }
  return chips;
}

TEST(ShippedLibraryIni, EveryChipOfTheChipTableHasItsGroups) {
  const std::string library = std::string(va::test::BinDir()) + "B720x.so";
  const std::vector<std::string> chips = ChipTable();
  // Without this check a missing or empty table would let the loop below pass without testing a
  // single chip.
  ASSERT_GT(chips.size(), 20u);
  for (const std::string& chip : chips) {
    SCOPED_TRACE(chip);
    C_LibFileGroups groups(library.c_str(), chip.c_str());
    for (const char* list : {C_LibFileGroups::kTemplateFiles, C_LibFileGroups::kCwfTemplateFiles,
                             C_LibFileGroups::kLibraryFiles}) {
      C_CUString group;
      EXPECT_EQ(groups.FindFileGroup(list, group), 1) << list;
    }
    // What opening and building a project asks of the groups.
    C_CUString folder, synth, kernel;
    EXPECT_EQ(groups.GetLibraryFolder(folder), 1);
    // The folder must begin with the folder of the library, so a FilePath that is absolute or
    // climbs out of it fails here.
    EXPECT_EQ(folder.rfind(va::test::BinDir(), 0), 0u) << folder;
    EXPECT_EQ(groups.GetDefaultSynthesisLibrary(1, synth), 1);
    EXPECT_EQ(groups.GetCwfKernelFile(0, kernel), 1);
  }
}

TEST(ShippedLibraryIni, TheDefaultSynthesisLibraryIsOneTheChipAccepts) {
  const std::string bin = va::test::BinDir();
  const std::string table = bin + "Partfacts.cfg";
  for (const std::string& chip : ChipTable()) {
    SCOPED_TRACE(chip);
    C_LibFileGroups groups((bin + "B720x.so").c_str(), chip.c_str());
    C_CUString synth;
    ASSERT_EQ(groups.GetDefaultSynthesisLibrary(1, synth), 1);
    // The chip's libraries come from its own section or the bases above it.
    std::string section = chip, accepted;
    // Climbs from the chip's section along its Base entries and stops at the first section with a
    // SynthLibraries value, so the nearest one counts. The limit of 8 steps ends the walk if Base
    // entries form a ring.
    for (int depth = 0; depth < 8 && accepted.empty() && !section.empty(); ++depth) {
      accepted = platform::GetProfileText(section, "SynthLibraries", "", table);
      section = platform::GetProfileText(section, "Base", "", table);
    }
    bool listed = false;
    // Fields are numbered from 1 and an empty one ends the list. With two names, fields 1 and 2
    // are looked up and field 3 stops the loop.
    for (int n = 1;; ++n) {
      const C_CUString name = GetDelimitedField(accepted.c_str(), n);
      if (name.empty()) break;
      const std::string file = platform::GetProfileText("Synth." + name, "FileName", "", table);
      // Compares file names without their folder and ignoring case, because the table gives a bare
      // name while synth is a full path.
      listed = listed || C_CUFilePath(synth.c_str()).GetFileName().CompareNoCase(file.c_str()) == 0;
    }
    // If no section in the chain names any library, accepted is empty, the loop ends at its first
    // field, and the chip fails here.
    EXPECT_TRUE(listed) << synth << " not in " << accepted;
  }
}

}  // namespace

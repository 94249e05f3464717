// Templates and folders over recording folders: the replace question, the
// IDT template of a CueWeave project, the kernel copy by time, the CT
// source, the folders of a chip without external ROM and the extension
// check.
#include "engine/ProjectTemplates.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "tests/engine/FakeBuildHost.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ProjectTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each Group1 entry names a section and the chip it serves, and that section gives a folder
    // and its file names. Template.idt and Template.loc are named but not created here, so a test
    // that needs one writes it itself.
    folder.Write("B720x.ini",
                 "[Template Files]\nGroup1 = ASM_K640, K640L330\n"
                 "[CWF Template Files]\nGroup1 = CWF_K640, K640L330\n"
                 "[Library Files]\nGroup1 = LIB_K640, K640L330\n"
                 "[ASM_K640]\nFilePath = T/\nFile1 = Main.asm\nFile2 = Extra.asm\n"
                 "IDTFile = Template.idt\nLocFile = Template.loc\n"
                 "[CWF_K640]\nFilePath = C/\nKernelFile = CWKernel.asm\nIDTFile = CW.idt\n"
                 "[LIB_K640]\nFilePath = L/\nCTFile = CTSource.tpl\n");
    for (const char* sub : {"T", "C", "L"}) std::filesystem::create_directories(folder / sub);
    folder.Write("T/Main.asm", "; template main\n");
    folder.Write("T/Extra.asm", "; template extra\n");
    folder.Write("C/CW.idt", "idt template\n");
    folder.Write("C/CWKernel.asm", "; kernel v2\n");
    folder.Write("L/CTSource.tpl", "; ct\n");
    env.Kind(kFolderExternalSubProject).defaultExtension = ".idt";
  }

  // Every call builds a new object over the same folders and recorders, so a second call sees what
  // the first one left in them. Mode 2 is used for a CueWeave project, 0 for another.
  C_ProjectTemplates Templates(int32_t mode = 0) {
    ProjectTemplateContext context;
    context.libraryPath = (folder / "B720x.so").c_str();
    context.chipName = "K640L330";
    context.projectPath = (folder / "Demo.prj").c_str();
    context.projectMode = mode;
    for (int32_t kind = 0; kind < kFolderKindCount; ++kind) context.folders[kind] = &env.Kind(kind);
    // The answer is read when the question is asked, so a test may set it at any time before the
    // call. All questions of one run get the same answer, and each is recorded as caption, bar and
    // text.
    context.ask = [this](const char* caption, const char* text, uint32_t) {
      boxes.push_back(std::string(caption) + "|" + text);
      return answer;
    };
    context.sendLine = [this](int kind, const char* text) {
      lines.push_back((kind == OUTPUT_ERROR ? "E:" : kind == OUTPUT_WARNING ? "W:" : "I:") +
                      std::string(text));
    };
    return C_ProjectTemplates(context);
  }

  ScratchFolder folder;
  buildtest::Environment env;
  // No is the default, so a test that does not choose keeps the user's files.
  int answer = platform::IDNO;
  std::vector<std::string> boxes, lines;
};

// Main.asm is already there and leads to the single question; Extra.asm is copied without one.
// Both end up in the source folder, because a file the user keeps still belongs to the project.
TEST_F(ProjectTemplatesTest, NoKeepsTheUsersFileAndStillAddsIt) {
  folder.Write("Main.asm", "; mine\n");
  Templates().CopyProjectTemplates();
  EXPECT_EQ(ScratchFolder::Read(folder / "Main.asm"), "; mine\n");
  EXPECT_EQ(ScratchFolder::Read(folder / "Extra.asm"), "; template extra\n");
  const std::vector<std::string> added = {folder / "Main.asm", folder / "Extra.asm"};
  EXPECT_EQ(env.Kind(kFolderInternalSource).files, added);
  const std::vector<std::string> asked = {"BK640x.dll|File '" + (folder / "Main.asm") +
                                          "' exists. Replace it with template file?"};
  EXPECT_EQ(boxes, asked);
}

TEST_F(ProjectTemplatesTest, YesReplacesAndAMissingSourceIsNotAdded) {
  folder.Write("Main.asm", "; mine\n");
  // With its template gone, Extra.asm cannot be copied, so the folder must not list a file that
  // does not exist.
  std::filesystem::remove(folder / "T/Extra.asm");
  answer = platform::IDYES;
  Templates().CopyProjectTemplates();
  EXPECT_EQ(ScratchFolder::Read(folder / "Main.asm"), "; template main\n");
  const std::vector<std::string> added = {folder / "Main.asm"};
  EXPECT_EQ(env.Kind(kFolderInternalSource).files, added);
}

TEST_F(ProjectTemplatesTest, TwoIdtFilesOfACueWeaveProjectBecomeTheProjectsOne) {
  buildtest::Folder& subProject = env.Kind(kFolderExternalSubProject);
  // These are entries in the folder's list only and are not on disk. Both give way to Demo.idt,
  // which takes its name from Demo.prj and its text from C/CW.idt.
  subProject.files = {folder / "Old1.idt", folder / "Old2.idt"};
  Templates(2).AddIdtTemplate();
  const std::vector<std::string> only = {folder / "Demo.idt"};
  EXPECT_EQ(subProject.files, only);
  EXPECT_EQ(ScratchFolder::Read(folder / "Demo.idt"), "idt template\n");
  EXPECT_TRUE(boxes.empty()) << "a CueWeave project's template is never asked about";
}

// Unlike a CueWeave project, this one keeps the entry it has: the list is unchanged and no
// Demo.idt appears beside it.
TEST_F(ProjectTemplatesTest, AnOtherProjectsFolderWithAFileGetsNoTemplate) {
  buildtest::Folder& subProject = env.Kind(kFolderExternalSubProject);
  subProject.files = {folder / "Mine.idt"};
  Templates(0).AddIdtTemplate();
  const std::vector<std::string> kept = {folder / "Mine.idt"};
  EXPECT_EQ(subProject.files, kept);
  EXPECT_FALSE(platform::PathFileExists(folder / "Demo.idt"));
}

// One starting state of the project's kernel file and the text it must hold after CopyCwfKernel.
// With sameTime unset, the file is made 100 seconds older than the template.
struct KernelRow {
  const char* name;
  bool exists;
  const char* text;  // of the kernel in the project
  bool sameTime;
  int32_t reload;
  const char* expected;
};

// With reload asked, a kernel with the template's time but other bytes is a
// copy damaged with its time kept: it is replaced.
TEST_F(ProjectTemplatesTest, TheKernelIsReplacedOnlyWhenAskedAndItDiffersFromTheTemplate) {
  const KernelRow rows[] = {
      {"missing", false, "", false, 0, "; kernel v2\n"},
      {"older, reload", true, "; user kernel\n", false, 1, "; kernel v2\n"},
      {"older, keep", true, "; user kernel\n", false, 0, "; user kernel\n"},
      {"same time, other bytes, reload", true, "; user kernel\n", true, 1, "; kernel v2\n"},
      {"same time, other bytes, keep", true, "; user kernel\n", true, 0, "; user kernel\n"},
      {"same time and bytes, reload", true, "; kernel v2\n", true, 1, "; kernel v2\n"},
  };
  const std::string kernel = folder / "CWKernel.asm";
  for (const KernelRow& row : rows) {
    // Clears away the kernel of the previous row. Removing a file that is not there is no error,
    // so the first row needs no special case.
    std::filesystem::remove(kernel);
    if (row.exists) {
      folder.Write("CWKernel.asm", row.text);
      platform::FileTime time;
      ASSERT_TRUE(platform::GetFileTime(folder / "C/CWKernel.asm", &time));
      // The time is set after the text, because writing would change it again. The file is made
      // read-only last, so the rows that replace it also prove that this does not stop the copy.
      if (!row.sameTime) time.seconds -= 100;
      ASSERT_TRUE(platform::SetFileTime(kernel, time));
      platform::SetReadOnly(kernel, true);
    }
    platform::FileInfo before{};
    // For a missing kernel this finds nothing; the result is used further down only when the row
    // had a file.
    platform::GetFileInfo(kernel, &before);
    C_CUString destination;
    // The call answers 1 and gives the kernel's path even when the file is kept, so neither tells
    // whether anything was copied.
    EXPECT_EQ(Templates(2).CopyCwfKernel(0, row.reload, destination), 1) << row.name;
    EXPECT_EQ(std::string(destination), kernel);
    EXPECT_EQ(ScratchFolder::Read(kernel), row.expected) << row.name;
    // The template's own copy is left as it is.
    platform::FileInfo after{};
    ASSERT_TRUE(platform::GetFileInfo(kernel, &after));
    // Holds for two rows: same time with other bytes and no reload, and same time with same bytes.
    // In both the unchanged inode shows that the file was not swapped for a new one.
    if (row.exists && row.sameTime && std::string(row.text) == row.expected) {
      EXPECT_EQ(after.inode, before.inode) << row.name;
    }
  }
}

// There is no reload choice here, and a read-only file is no obstacle. The template's .tpl becomes
// .asm in the project.
TEST_F(ProjectTemplatesTest, TheCtSourceIsReplacedEveryTime) {
  const std::string ct = folder.Write("CTSource.asm", "; old\n");
  platform::SetReadOnly(ct, true);
  C_CUString destination;
  EXPECT_EQ(Templates().CopyCtSource(destination), 1);
  EXPECT_EQ(std::string(destination), ct);
  EXPECT_EQ(ScratchFolder::Read(ct), "; ct\n");
}

TEST_F(ProjectTemplatesTest, AChipWithoutExternalRomLosesEveryExternalSubFolder) {
  for (int32_t kind : {kFolderExternalSource, kFolderExternalDefinition, kFolderExternalCompanion}) {
    // Three names catch a loop that removes while counting upwards: after One is gone, index 1 is
    // Three, and Two would be left behind.
    for (const char* name : {"One", "Two", "Three"}) env.Kind(kind).AddSubFolder(name);
  }
  FolderSetupChoice choice;  // no external ROM, no sub-project
  Templates().SetUpFoldersForChip(choice);
  // Nine sub-folders go, but only three lines are expected: the removal is reported for one of the
  // three folders and silent for the others.
  const std::vector<std::string> expected = {"I:Remove sub-folder One of external folders",
                                             "I:Remove sub-folder Two of external folders",
                                             "I:Remove sub-folder Three of external folders"};
  EXPECT_EQ(lines, expected);
  for (int32_t kind : {kFolderExternalSource, kFolderExternalDefinition, kFolderExternalCompanion}) {
    EXPECT_EQ(env.Kind(kind).GetSubFolderCount(), 0) << kind;
    EXPECT_EQ(env.Kind(kind).enabled, 0) << kind;
  }
  EXPECT_EQ(env.Kind(kFolderExternalSubProject).enabled, 0) << "a library without the IDT flag";
}

TEST_F(ProjectTemplatesTest, TheSubProjectFolderShownGetsTheIdtTemplate) {
  // Switched off first, so the 1 checked below must come from the call.
  env.Kind(kFolderExternalSubProject).enabled = 0;
  // SetUp leaves this template out. In mode 0 it is taken from the ASM_K640 section, and its copy
  // is named after the project.
  folder.Write("T/Template.idt", "asm idt\n");
  FolderSetupChoice choice;
  choice.externalRom = 1;
  choice.externalSubProject = 1;
  choice.resourceManager = 1;
  env.Kind(kFolderExternalSource).AddSubFolder("Sub");
  Templates().SetUpFoldersForChip(choice);
  buildtest::Folder& subProject = env.Kind(kFolderExternalSubProject);
  EXPECT_EQ(subProject.enabled, 1);
  const std::vector<std::string> idt = {folder / "Demo.idt"};
  EXPECT_EQ(subProject.files, idt);
  // The definition folder mirrors the external sub-folders, hidden.
  EXPECT_EQ(env.Kind(kFolderExternalDefinition).enabled, 0);
  // The count is asserted first, so that the name below is read only when index 0 exists.
  ASSERT_EQ(env.Kind(kFolderExternalDefinition).GetSubFolderCount(), 1);
  EXPECT_STREQ(env.Kind(kFolderExternalDefinition).GetSubFolderName(0), "Sub");
}

TEST_F(ProjectTemplatesTest, TheExtensionCheckRemovesWhatTheFolderDoesNotTake) {
  buildtest::Folder& sources = env.Kind(kFolderInternalSource);
  // Main.ASM stays, so the extension is compared without regard to case. A name without an
  // extension is removed like one with a wrong extension.
  sources.files = {folder / "Main.ASM", folder / "Notes.txt", folder / "Readme"};
  // The result is 1 although two files go, so it says that something was removed and not how many.
  EXPECT_EQ(Templates().RemoveUnsupportedFiles(&sources, -1), 1);
  const std::vector<std::string> kept = {folder / "Main.ASM"};
  EXPECT_EQ(sources.files, kept);
  const std::vector<std::string> expected = {
      "E:" + (folder / "Notes.txt") + " : not support extent name. Removed it and please rename it.",
      "E:" + (folder / "Readme") + " : not support extent name. Removed it and please rename it."};
  EXPECT_EQ(lines, expected);
  // A second run finds nothing left to remove and answers 0.
  EXPECT_EQ(Templates().RemoveUnsupportedFiles(&sources, -1), 0);
}

}  // namespace

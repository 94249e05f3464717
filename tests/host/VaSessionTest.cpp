// The host code of VaCmd linked into the test: it creates the build object
// from the real build library, attaches and opens the example project,
// saves it unchanged and changed, hands lines back and releases.
#include "HostTestSupport.h"

#include "common/OutputLine.h"
#include "host/VaCmdLine.h"
#include "host/VaMessageBoxPolicy.h"
#include "host/VaSession.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

// A session on a copy of the example project, its streams in files.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = std::tmpfile();
    err = std::tmpfile();
    options.command = E_VaCommand::kBuild;
    options.project = copy.Project();
  }
  void TearDown() override {
    session.reset();
    std::fclose(out);
    std::fclose(err);
  }
  int Open() {
    session = std::make_unique<C_VaSession>(options, va::test::BinDir(), out, err);
    return session->Open();
  }
  // The session writes on after a read: the stream stays at its end.
  static std::string Text(FILE* stream) { return hosttest::StreamText(stream); }

  ExampleCopy copy;
  S_VaCmdLine options;
  FILE* out = nullptr;
  FILE* err = nullptr;
  std::unique_ptr<C_VaSession> session;
};

TEST_F(SessionTest, OpensTheExampleAndSavesItUnchanged) {
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  I_Build3* build = session->GetBuild();
  ASSERT_NE(build, nullptr);
  // The build object answers through its table.
  EXPECT_EQ(build->GetTargetKind(0), -1);
  EXPECT_EQ(build->ReservedA(), 0);
  EXPECT_EQ(build->ReservedB(), 1);
  // "MaskOption.cfg" beside VaCmd lists the example's chip.
  EXPECT_NE(build->GetMaskOptionProvider(), nullptr);
  EXPECT_EQ(session->GetProject().GetMaxErrors(), 100);
  EXPECT_STREQ(session->GetProject().GetChipName(), "K640L330");
  EXPECT_STREQ(session->GetProject().GetChipVariant(), "K640L330");

  EXPECT_EQ(session->Save(), kVaExitOk) << Text(err);
  EXPECT_EQ(ReadFile(copy.Project()), copy.ProjectText());
}

// The project file's synthesis-library section reaches the hub at open:
// its MidiFormat (slot 41) switches the play-by-index tables on, and a
// save keeps it.
TEST_F(SessionTest, TheHubAnswersTheProjectsMidiFormatAndASaveKeepsIt) {
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  void* object = nullptr;
  ASSERT_TRUE(session->GetHub().QueryInterface(kHubSynthLibConfig, &object));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(static_cast<I_SynthLibConfigInfoMgr*>(object)->GetMidiFormat(), 1);
  ASSERT_EQ(session->Save(), kVaExitOk) << Text(err);
  session->Close();
  C_CUIniFile saved;
  saved.SetFileName(copy.Project().c_str());
  ASSERT_TRUE(saved.Load());
  EXPECT_EQ(saved.GetInt("SynthLibConfigInfo", "MidiFormat", 0), 1);
}

TEST_F(SessionTest, AChangedOptionIsSavedAndReadBack) {
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  C_CUIniFile& file = session->GetProjectFile();
  ASSERT_TRUE(file.SetInt("BuildOption", "PlayBackFreq", 16000, 1));
  ASSERT_EQ(session->GetBuild()->OpenProject(&file), 1);
  ASSERT_EQ(session->Save(), kVaExitOk) << Text(err);
  session->Close();

  std::string expected = copy.ProjectText();
  const size_t at = expected.find("PlayBackFreq = 12544");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, 20, "PlayBackFreq = 16000");
  EXPECT_EQ(ReadFile(copy.Project()), expected);

  // A second session opens the saved file and keeps the new value.
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  EXPECT_EQ(session->GetProjectFile().GetInt("BuildOption", "PlayBackFreq", 0), 16000);
}

TEST_F(SessionTest, FilesAddedToAFolderAreWrittenBackOnSave) {
  ASSERT_EQ(Open(), kVaExitOk);
  I_BuildFolder* source = session->GetEnvironment()->GetFolder(kFolderInternalSource);
  ASSERT_NE(source, nullptr);
  EXPECT_STREQ(source->GetName(), "Internal Asm Folder");
  EXPECT_EQ(source->AddFile("Extra.asm", -1), 1);
  EXPECT_EQ(source->AddFile("Extra.asm", -1), 0);  // already listed
  ASSERT_EQ(session->Save(), kVaExitOk);
  session->Close();

  ASSERT_EQ(Open(), kVaExitOk);
  C_CUStringList files;
  session->GetEnvironment()->GetFolder(kFolderInternalSource)->GetFiles(&files);
  ASSERT_EQ(files.GetCount(), 3);
  EXPECT_EQ(std::string(files.GetAt(0)), copy.Folder() + "Main.asm");
  EXPECT_EQ(std::string(files.GetAt(1)), copy.Folder() + "Tables.asm");
  EXPECT_EQ(std::string(files.GetAt(2)), copy.Folder() + "Extra.asm");
}

// The resource definition is written by the save: when that write fails,
// the save fails with a line naming the file, and neither the definition
// nor the project file is touched.
TEST_F(SessionTest, ASaveWhoseResourceDefinitionCannotBeWrittenFails) {
  // The example's own definition gives way to one of the test.
  std::string text = ReadFile(copy.Project());
  const std::string listed =
      "[Internal Resource Folder]\nActive_File = Demo.nres\nFile1 = Demo.nres\n\n";
  ASSERT_EQ(text.substr(text.size() - listed.size()), listed);
  text.replace(text.size() - listed.size(), listed.size(),
               "[Internal Resource Folder]\nFile1 = Talk.nres\n");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  const std::string definition = copy.Folder() + "Talk.nres";
  // (Its share, written as "010", is saved as "10": the save writes.)
  const std::string old = "; the old definition\nNRES\t1\nSHARE\t010\n";
  ASSERT_TRUE(platform::WriteWholeFile(definition, old));
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);

  platform::FileFaults faults;
  faults.failRename = true;
  faults.pathContains = "Talk.nres";
  platform::SetFileFaults(&faults);
  const int saved = session->Save();
  platform::SetFileFaults(nullptr);
  EXPECT_EQ(saved, kVaExitFailed);
  EXPECT_NE(Text(err).find("Error: The resource definition could not be saved: " + definition),
            std::string::npos)
      << Text(err);
  EXPECT_EQ(ReadFile(definition), old);
  EXPECT_EQ(ReadFile(copy.Project()), text);

  // Without the fault the same save succeeds.
  EXPECT_EQ(session->Save(), kVaExitOk) << Text(err);
}

// The host's delete of earlier outputs never deletes the project file or a
// source of the project, whatever the case of the name; other outputs go.
TEST_F(SessionTest, TheHostDoesNotDeleteAFileOfTheProjectAsAnOutput) {
  std::string text = ReadFile(copy.Project());
  const size_t at = text.find("IntermediateFolder = Output\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 27, "IntermediateFolder = .\n");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "Demo.oc", "old object"));
  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "Main.lst", "old listing"));
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  C_VaHost host(session->GetProject(), *session->GetEnvironment(), session->GetWindow(),
                va::test::BinDir());

  const char extensions[] = ".oc\0.PRJ\0";
  EXPECT_EQ(host.RemoveOutputs((copy.Folder() + "Demo.asm").c_str(), extensions, 5, nullptr), -1);
  EXPECT_EQ(ReadFile(copy.Project()), text);
  EXPECT_FALSE(platform::FileExists(copy.Folder() + "Demo.oc"));
  const char sources[] = ".lst\0.ASM\0";
  EXPECT_EQ(host.RemoveOutputs("/elsewhere/main.c", sources, 5, nullptr), -1);
  EXPECT_EQ(ReadFile(copy.Folder() + "Main.asm"), Original("Main.asm"));
  EXPECT_FALSE(platform::FileExists(copy.Folder() + "Main.lst"));

  const std::string errors = Text(err);
  EXPECT_NE(errors.find("Error: A file of the project is not deleted as an output: " +
                        copy.Folder() + "Demo.PRJ is " + copy.Project() + "."),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Error: A file of the project is not deleted as an output: " +
                        copy.Folder() + "main.ASM is " + copy.Folder() + "Main.asm."),
            std::string::npos)
      << errors;
}

// A generated source that carries an output's extension (the clock source
// "SysClk.asm.app") survives the removal of its own earlier outputs.
TEST_F(SessionTest, TheSourceWhoseOutputsGoIsNotOneOfThem) {
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  C_VaHost host(session->GetProject(), *session->GetEnvironment(), session->GetWindow(),
                va::test::BinDir());
  char folder[256];
  ASSERT_EQ(host.GetSubProjectFolder(folder, 0), 1);
  const std::string source = std::string(folder) + "SysClk.asm.app";
  const std::string object = std::string(folder) + "SysClk.asm.oc";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(platform::WriteWholeFile(source, "; the clock\n"));
  ASSERT_TRUE(platform::WriteWholeFile(object, "old object"));
  const char extensions[] = ".APP\0.oc\0";
  EXPECT_EQ(host.RemoveOutputs(source.c_str(), extensions, 5, nullptr), 1) << Text(err);
  EXPECT_EQ(ReadFile(source), "; the clock\n");
  EXPECT_FALSE(platform::FileExists(object));
}

TEST_F(SessionTest, HostObjectsAnswerFromTheProjectFile) {
  options.maxWarnings = 7;  // the command line wins over the file
  ASSERT_EQ(Open(), kVaExitOk);
  C_VaProject& project = session->GetProject();
  EXPECT_EQ(project.GetMaxWarnings(), 7);
  EXPECT_EQ(project.GetModeCode(), 1);
  EXPECT_EQ(std::string(project.GetIntermediateFolder()), copy.Folder() + "Output/");
  EXPECT_STREQ(project.GetOutputName(), "Demo");

  // The hub is VaCmd's own, with the synthesis-library configuration
  // (object 7) that opening a project needs.
  void* object = nullptr;
  session->GetHub().QueryInterface(kHubSynthLibConfig, &object);
  EXPECT_NE(object, nullptr);

  C_VaEnvironment* env = session->GetEnvironment();
  EXPECT_EQ(env->HasToolInfo(), 1);
  // The folders' tools come from the chip table: the assembler library.
  I_BuildToolResolver* assembler = env->GetFolder(kFolderInternalSource)->GetToolResolver();
  ASSERT_NE(assembler, nullptr);
  const char* library = assembler->GetLibraryPath("K640L330");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(std::string(library), std::string(va::test::BinDir()) + "Asm720x.dll");
  EXPECT_EQ(assembler->IsChipSupported("NOSUCHCHIP"), 0);
  // The build links through the internal source folder's linker library;
  // no other folder links.
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    I_BuildToolResolver* linker = env->GetFolder(kind)->GetLinkerResolver();
    EXPECT_EQ(linker != nullptr, kind == kFolderInternalSource) << kind;
  }
  const char* linkerLibrary =
      env->GetFolder(kFolderInternalSource)->GetLinkerResolver()->GetLibraryPath("K640L330");
  ASSERT_NE(linkerLibrary, nullptr);
  EXPECT_EQ(std::string(linkerLibrary), std::string(va::test::BinDir()) + "L720x.dll");

  // Output paths: the intermediate folder; a path over 259 characters is
  // refused with an error line instead of being cut.
  char buffer[520];
  C_VaHost host(project, *env, session->GetWindow(), va::test::BinDir());
  EXPECT_EQ(host.GetOutputPath("/x/Main.asm", ".oc", buffer, nullptr), 1);
  EXPECT_EQ(std::string(buffer), copy.Folder() + "Output/Main.oc");
  EXPECT_EQ(host.GetOutputPath(("/x/" + std::string(300, 'n') + ".asm").c_str(), ".oc", buffer,
                               nullptr),
            0);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(Text(err).find("Error: Output path is longer than 259 characters"), std::string::npos);

  // The assembler's result lists are copied at once: the library's texts
  // may go away.
  const std::string one = copy.Folder() + "one.inc", two = copy.Folder() + "two.inc";
  ASSERT_TRUE(platform::WriteWholeFile(one, "x"));
  ASSERT_TRUE(platform::WriteWholeFile(two, "x"));
  std::string included = one + ";" + two;
  env->TakeAsmResults("/x/Main.asm", included.c_str(), nullptr);
  included.assign(included.size(), '#');
  char multi[512];
  const int32_t size = env->GetIncludedFiles("/X/MAIN.ASM", multi, sizeof multi);
  EXPECT_EQ(size, static_cast<int32_t>(one.size() + two.size() + 3));
  EXPECT_EQ(std::string(multi, size), one + '\0' + two + '\0' + '\0');
  // An empty list reports 0 and still writes two NULs.
  multi[0] = multi[1] = 'x';
  EXPECT_EQ(env->GetDataDependencies("/x/Main.asm", multi, sizeof multi), 0);
  EXPECT_EQ(multi[0], '\0');
  EXPECT_EQ(multi[1], '\0');
}

TEST_F(SessionTest, LinesArePrintedAndCtrlCBecomesOneStopRequest) {
  ASSERT_EQ(Open(), kVaExitOk);
  // Only the lines sent after the project was opened.
  const size_t errFrom = Text(err).size();
  const size_t outFrom = Text(out).size();
  C_VaOutputWindow& window = session->GetWindow();
  SendOutputLine(&window, OUTPUT_WARNING, "Warning: odd value", "/p/Main.asm", 12);
  SendOutputLine(&window, OUTPUT_ERROR, "Error: no object", "/p/Main.asm", 0);
  SendOutputLine(&window, OUTPUT_INFO, "done", nullptr, 0);
  EXPECT_EQ(Text(err).substr(errFrom),
            "/p/Main.asm(12): Warning: odd value\n/p/Main.asm: Error: no object\n");
  EXPECT_EQ(Text(out).substr(outFrom), "done\n");

  g_vaStopRequested = 1;
  SendOutputLine(&window, OUTPUT_INFO, "next", nullptr, 0);
  SendOutputLine(&window, OUTPUT_INFO, "after", nullptr, 0);
  g_vaStopRequested = 0;
  const std::string errors = Text(err);
  EXPECT_EQ(errors.find("Error: Stop requested (Ctrl-C).\n"),
            errors.rfind("Error: Stop requested (Ctrl-C).\n"));
  EXPECT_NE(errors.find("Error: Stop requested (Ctrl-C).\n"), std::string::npos);
}

// A line that leaves its kind's prefix to the window (the audio-equation
// checker sends its errors so) still shows the kind, and -q hides
// information lines only.
TEST(VaOutputWindowTest, AnErrorOrWarningShowsItsKindAlsoWhenQuiet) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  C_VaOutputWindow window(out, err, true);
  SendOutputLine(&window, OUTPUT_ERROR, "(-1) Get speech information fail. /p/a.wav: 2 channels", "/p/D.nres", -1);
  SendOutputLine(&window, OUTPUT_WARNING, "(3)200 volume over size", "/p/D.nres", 3);
  SendOutputLine(&window, OUTPUT_ERROR, "Error: no object", "/p/Main.asm", 0);
  SendOutputLine(&window, OUTPUT_INFO, "done", nullptr, 0);
  auto text = [](std::FILE* file) {
    std::string all(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    EXPECT_EQ(std::fread(all.data(), 1, all.size(), file), all.size());
    return all;
  };
  EXPECT_EQ(text(err), "/p/D.nres: Error: (-1) Get speech information fail. /p/a.wav: 2 channels\n"
                       "/p/D.nres(3): Warning: (3)200 volume over size\n"
                       "/p/Main.asm: Error: no object\n");
  EXPECT_EQ(text(out), "");
  EXPECT_EQ(window.GetErrorLines(), 2);
  std::fclose(out);
  std::fclose(err);
}

// A host that keeps the build library open builds again after an edit:
// the image must be the one a first build of the same files makes. A mark
// or an id left by the earlier build would move the sounds, or swap the
// names of the unnamed equations of the source built again; a resource
// that only an untranslated source plays would drop out.
TEST_F(SessionTest, ABuildAfterAnEditInTheSameSessionMakesTheImageOfAFirstBuild) {
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  ASSERT_EQ(session->RunCommand(), kVaExitOk) << Text(err);
  const std::string image = copy.Folder() + "Output/Demo.bin";
  const std::string map = copy.Folder() + "Output/Demo.map";
  const std::string firstImage = ReadFile(image), firstMap = ReadFile(map);
  ASSERT_FALSE(firstImage.empty());
  // A source edited without a change: only its time moves on. Main.asm
  // plays the tune and the equation; Tables.asm plays nothing, and while it
  // is translated again Main.asm's word that it plays the tune must stay.
  const char* const edited[] = {"Main.asm", "Main.asm", "Tables.asm", "Steps.inc"};
  for (int round = 1; round <= 4; ++round) {
    const std::filesystem::path file = copy.Folder() + edited[round - 1];
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(2 * round));
    ASSERT_EQ(session->RunCommand(), kVaExitOk) << Text(err);
    EXPECT_EQ(ReadFile(map), firstMap) << "round " << round << ", " << edited[round - 1];
    EXPECT_TRUE(ReadFile(image) == firstImage) << "round " << round << ", " << edited[round - 1];
  }
}

// The record on disk asks for a link from a build's start until the build
// succeeds: a build killed half-way is never taken for current by the
// next process, and a failed one leaves the mark for the next build.
TEST_F(SessionTest, TheRecordAsksForALinkFromABuildsStartUntilItSucceeds) {
  const std::string record = copy.Folder() + "Output/Demo.dep";
  const std::string source = copy.Folder() + "Main.asm";
  const std::string text = ReadFile(source);
  const auto asksForALink = [&] { return ReadFile(record).find("mark\trelink\n") != std::string::npos; };
  options.command = E_VaCommand::kRebuild;
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  ASSERT_EQ(session->RunCommand(), kVaExitOk) << Text(err);
  ASSERT_FALSE(asksForALink());
  // A source stamped ahead of the clock: the build asks about it while it
  // runs, and the answerer looks at the record then. The source does not
  // assemble: the build fails.
  ASSERT_TRUE(platform::WriteWholeFile(source, text + "\tNOSUCHOP\t1\n"));
  std::filesystem::last_write_time(
      source, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  std::vector<bool> duringTheBuild;
  platform::SetMessageBoxAnswerer([&](const platform::MessageBoxRequest& box) {
    duringTheBuild.push_back(asksForALink());
    return box.defaultId;
  });
  const int failed = session->RunCommand();
  platform::SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ(failed, kVaExitFailed) << Text(err);
  ASSERT_FALSE(duringTheBuild.empty());
  EXPECT_EQ(std::count(duringTheBuild.begin(), duringTheBuild.end(), false), 0);
  EXPECT_TRUE(asksForALink());
  // Only a good build drops the mark.
  ASSERT_TRUE(platform::WriteWholeFile(source, text));
  ASSERT_EQ(session->RunCommand(), kVaExitOk) << Text(err);
  EXPECT_FALSE(asksForALink());
}

// A build that answers success still fails when an error line came while it
// ran, and keeps the record's call for a link: here the one error line is
// the host's own, printed while it answered a question of the build. The
// next build, without it, builds again and succeeds.
TEST_F(SessionTest, OneErrorLineOfTheHostWhileItAnsweredTheBuildFailsTheBuild) {
  const std::string record = copy.Folder() + "Output/Demo.dep";
  const auto asksForALink = [&] { return ReadFile(record).find("mark\trelink\n") != std::string::npos; };
  options.command = E_VaCommand::kRebuild;
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  // A source stamped ahead of the clock: the build asks about it while it
  // runs.
  const std::string source = copy.Folder() + "Main.asm";
  std::filesystem::last_write_time(
      source, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  bool printOne = true;
  int asked = 0;
  platform::SetMessageBoxAnswerer([&](const platform::MessageBoxRequest& box) {
    ++asked;
    if (printOne) session->GetWindow().Print(OUTPUT_ERROR, "Error: The answer could not be given.");
    printOne = false;
    return box.defaultId;
  });
  const size_t errFrom = Text(err).size();
  const int failed = session->RunCommand();
  const std::string errors = Text(err).substr(errFrom);
  ASSERT_GT(asked, 0) << "the build asked nothing";
  EXPECT_EQ(failed, kVaExitFailed) << errors;
  EXPECT_EQ(errors.find("Error: "), errors.rfind("Error: ")) << "exactly one error line: " << errors;
  EXPECT_NE(errors.find("Error: The answer could not be given."), std::string::npos) << errors;
  EXPECT_TRUE(asksForALink());

  const int built = session->RunCommand();
  platform::SetMessageBoxAnswerer(nullptr);
  EXPECT_EQ(built, kVaExitOk) << Text(err);
  EXPECT_FALSE(asksForALink());
}

// The linked output's path one character longer than the host takes: the
// host refuses it with an error line, and the build, which then links
// nothing, answers success. The command fails all the same, and the record
// keeps its call for a link.
TEST_F(SessionTest, AnOutputPathTheHostRefusedFailsABuildThatAnsweredSuccess) {
  const std::string intermediate = copy.Folder() + "Output/";
  const size_t longest = 259;
  ASSERT_LT(intermediate.size() + 40, longest) << "the scratch folder's path is too long for this test";
  const std::string name(longest + 1 - intermediate.size() - std::strlen(".bin"), 'N');
  std::string text = copy.ProjectText();
  for (const char* key : {"OutputName = ", "LinkedFileName = "}) {
    const std::string from = std::string(key) + "Demo\n", to = std::string(key) + name + "\n";
    int replaced = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
      ++replaced;
    }
    ASSERT_GT(replaced, 0) << key;
  }
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  const std::string record = intermediate + "Demo.dep";
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  const size_t errFrom = Text(err).size();
  EXPECT_EQ(session->RunCommand(), kVaExitFailed);
  const std::string errors = Text(err).substr(errFrom);
  EXPECT_NE(errors.find("Error: Output path is longer than 259 characters: " + intermediate + name + ".bin\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(ReadFile(record).find("mark\trelink\n"), std::string::npos);
}

TEST_F(SessionTest, ReleaseFreesTheBuildLibrary) {
  const platform::LoadCounts before = platform::GetLoadCounts("B720x.so");
  ASSERT_EQ(Open(), kVaExitOk);
  session->Close();
  EXPECT_EQ(session->GetBuild(), nullptr);
  const platform::LoadCounts after = platform::GetLoadCounts("B720x.so");
  EXPECT_EQ(after.loads - before.loads, 1);
  EXPECT_EQ(after.frees - before.frees, 1);
  session->Close();  // twice is harmless
}

TEST_F(SessionTest, TheVariantDefaultsToTheChipName) {
  std::string text = ReadFile(copy.Project());
  const size_t at = text.find("ChipVariant = K640L330\n");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, 23);
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  EXPECT_STREQ(session->GetProject().GetChipVariant(), "K640L330");
}

TEST(VaMessageBoxPolicyTest, DefaultButtonUnlessTheAnswerIsOffered) {
  platform::MessageBoxRequest box;
  box.type = platform::MB_YESNOCANCEL | platform::MB_DEFBUTTON2;
  box.buttons = platform::StandardButtons(box.type);
  box.defaultId = platform::DefaultButtonId(box.type);
  EXPECT_EQ(ChooseVaMessageBoxAnswer(box, ""), platform::IDNO);
  EXPECT_EQ(ChooseVaMessageBoxAnswer(box, "YES"), platform::IDYES);
  EXPECT_EQ(ChooseVaMessageBoxAnswer(box, "cancel"), platform::IDCANCEL);
  EXPECT_EQ(ChooseVaMessageBoxAnswer(box, "retry"), platform::IDNO);  // not offered

  FILE* err = std::tmpfile();
  box.caption = "Builder";
  box.text = "Go on?";
  EXPECT_EQ(MakeVaMessageBoxAnswerer("yes", err)(box), platform::IDYES);
  std::rewind(err);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "[Builder] Go on?\n");
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "  buttons: Yes, No, Cancel; answered: Yes\n");
  std::fclose(err);
}

// The build's questions, as the build asks them: without --answer each gets
// the answer that keeps the user's files, whatever the box's default
// button; --answer still decides every box that offers its button; a box
// VaCmd does not know gets its default button. The help lists each.
TEST(VaMessageBoxPolicyTest, TheBuildsQuestionsGetTheAnswerThatKeepsTheUsersFiles) {
  const std::vector<platform::MessageBoxButton> yesAllNo = {
      {platform::IDYES, "Yes"}, {256, "Yes To All"}, {platform::IDNO, "No"}};
  const struct {
    const char* text;
    platform::UINT type;  // standard buttons, or yes/yes to all/no when 0xFFFF
    int expected;
  } cases[] = {
      {"File '/p/R720Demo.idt' exists. Replace it with template file?",
       platform::MB_YESNO | platform::MB_ICONQUESTION, platform::IDNO},
      {"File '/p/Main.asm' exists. Replace it with original file?",
       platform::MB_YESNO | platform::MB_ICONQUESTION, platform::IDNO},
      {"File time of source file /p/Main.asm is over system time!\n"
       "Adjust source file time for normal operation?",
       0xFFFF, platform::IDNO},
      {"Please refer the warning message.\nSuggestion:\n"
       "   To remove system files from the include folder of project.\n\nContinue Building...",
       platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2, platform::IDNO},
      {"The internal ROM code has been changed.\nDo you want to change it ?",
       platform::MB_YESNOCANCEL, platform::IDYES},
      {"Another question?", platform::MB_YESNO, platform::IDYES},  // unknown: the default
      {"Another question?", platform::MB_YESNO | platform::MB_DEFBUTTON2, platform::IDNO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    platform::MessageBoxRequest box;
    box.text = c.text;
    box.type = c.type == 0xFFFF ? 0 : c.type;
    box.buttons = c.type == 0xFFFF ? yesAllNo : platform::StandardButtons(c.type);
    box.defaultId = c.type == 0xFFFF ? platform::IDYES : platform::DefaultButtonId(c.type);
    EXPECT_EQ(ChooseVaMessageBoxAnswer(box, ""), c.expected);
    EXPECT_EQ(ChooseVaMessageBoxAnswer(box, "yes"), platform::IDYES);
    EXPECT_EQ(ChooseVaMessageBoxAnswer(box, "No"), platform::IDNO);
    EXPECT_EQ(ChooseVaMessageBoxAnswer(box, "ok"), c.expected);  // not offered
  }
  const std::string help = VaCmdUsageText();
  for (const S_VaQuestion& question : VaQuestions()) {
    // The question and its answer on one line.
    const size_t at = help.find(question.text);
    ASSERT_NE(at, std::string::npos) << question.text;
    const std::string line = help.substr(at, help.find('\n', at) - at);
    EXPECT_NE(line.find(std::string("  ") + question.answer + ":"), std::string::npos) << line;
  }
}

}  // namespace

namespace {

// The folder operations of the templates and the folder set-up: a
// sub-folder of a name the folder has already is refused, files are found
// and removed by any spelling of their path.
TEST_F(SessionTest, FolderOperationsOfTheFolderSetUp) {
  ASSERT_EQ(Open(), kVaExitOk) << Text(err);
  I_BuildFolder* external = session->GetEnvironment()->GetFolder(kFolderExternalSource);
  ASSERT_NE(external, nullptr);
  EXPECT_EQ(external->AddSubFolder("Song"), 1);
  EXPECT_EQ(external->AddSubFolder("SONG"), 0);
  EXPECT_EQ(external->GetSubFolderCount(), 1);
  EXPECT_EQ(external->RemoveSubFolder(1), 0);
  EXPECT_EQ(external->RemoveSubFolder(0), 1);
  EXPECT_EQ(external->GetSubFolderCount(), 0);

  I_BuildFolder* source = session->GetEnvironment()->GetFolder(kFolderInternalSource);
  EXPECT_STREQ(source->GetDefaultExtension(), ".asm");
  EXPECT_EQ(source->GetFileCount(), 2);
  EXPECT_EQ(source->ContainsFile((copy.Folder() + "MAIN.asm").c_str()), 1);
  EXPECT_EQ(source->RemoveFile("Other.asm", -1), 0);
  EXPECT_EQ(source->RemoveFile("Main.asm", -1), 1);
  EXPECT_EQ(source->GetFileCount(), 1);
  EXPECT_EQ(source->ContainsFile((copy.Folder() + "Main.asm").c_str()), 0);
}

}  // namespace

namespace {

// The inode of a file: a save replaces the file, and with it the inode.
ino_t InodeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A resource definition that does not load is never written back, by any
// command that saves; and every command that printed an error line exits
// 1, a showing one too, and a build whose one error line is that refusal.
TEST(VaCmdCommandsTest, ARefusedDefinitionKeepsItsBytesAndTheCommandFails) {
  const std::string demo = Original("Demo.nres");
  auto replaced = [&demo](const std::string& from, const std::string& to) {
    std::string text = demo;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string withBom = "\xEF\xBB\xBF" + demo;
  const std::string loneCrs = replaced("\n", "\r");
  const std::string withNul = replaced("\t2\t0\t0\t0\t0\t2\n", std::string("\t2\t0\t0\t0\t0\t2") + '\0' + "\n");
  const std::string otherVersion = replaced("NRES\t1\n", "NRES\t2\n");
  ASSERT_NE(withNul, demo);
  ASSERT_NE(otherVersion, demo);
  const struct {
    const char* what;
    E_VaCommand command;
    bool save;
    std::vector<std::string> settings;
    const char* maskHex;
    const std::string& definition;
    bool oneErrorLine;  // the refusal is the run's only error line
  } cases[] = {
      {"build --save", E_VaCommand::kBuild, true, {}, "", withBom, false},
      {"clean --save", E_VaCommand::kClean, true, {}, "", loneCrs, false},
      {"options --set", E_VaCommand::kOptions, false, {"Assembler:1074=NEWDEF"}, "", withNul, false},
      {"mask-option HEX", E_VaCommand::kMaskOption, false, {}, "3001000200000001", otherVersion, false},
      {"build", E_VaCommand::kBuild, false, {}, "", withBom, true},
      {"clean", E_VaCommand::kClean, false, {}, "", withBom, true},
      {"options", E_VaCommand::kOptions, false, {}, "", loneCrs, true},
      {"mask-option", E_VaCommand::kMaskOption, false, {}, "", otherVersion, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleCopy copy;
    const std::string nres = copy.Folder() + "Demo.nres";
    ASSERT_TRUE(platform::WriteWholeFile(nres, c.definition));
    S_VaCmdLine options;
    options.command = c.command;
    options.project = copy.Project();
    options.save = c.save;
    options.settings = c.settings;
    options.maskHex = c.maskHex;
    options.quiet = true;
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    EXPECT_EQ(RunVaCmd(options, va::test::BinDir(), out, err), kVaExitFailed);
    const std::string errors = StreamText(err);
    std::fclose(out);
    std::fclose(err);
    EXPECT_NE(errors.find(nres + "("), std::string::npos) << errors;
    if (c.oneErrorLine) {
      EXPECT_EQ(errors.find("Error: "), errors.rfind("Error: ")) << errors;
    }
    EXPECT_TRUE(ReadFile(nres) == c.definition) << errors;
    EXPECT_EQ(ReadFile(copy.Project()), copy.ProjectText());
  }
}

// mask-option without HEX shows the option and saves nothing: neither the
// project file nor the definition is written again.
TEST(VaCmdCommandsTest, MaskOptionWithoutHexSavesNothing) {
  ExampleCopy copy;
  const std::string nres = copy.Folder() + "Demo.nres";
  const ino_t project = InodeOf(copy.Project()), definition = InodeOf(nres);
  S_VaCmdLine options;
  options.command = E_VaCommand::kMaskOption;
  options.project = copy.Project();
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  EXPECT_EQ(RunVaCmd(options, va::test::BinDir(), out, err), kVaExitOk) << StreamText(err);
  std::fclose(out);
  std::fclose(err);
  EXPECT_EQ(InodeOf(copy.Project()), project);
  EXPECT_EQ(InodeOf(nres), definition);
  EXPECT_EQ(ReadFile(copy.Project()), copy.ProjectText());
}

}  // namespace

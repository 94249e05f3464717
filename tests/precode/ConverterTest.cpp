/*
 * Runs the converter in-process on scratch folders and compares its files, console text, commands
 * and exit code with values worked out from the OBJ layout. The fixture's Run adds the program
 * name, runs a new converter and copies its results into kind, out and err. Tests that loop over
 * cases often use a fresh folder and a local environment, so that files and console text of one
 * case cannot satisfy the next. The parent's program name and the number of arguments decide
 * between the dialogue and the batch mode, which differ in outputs, messages and closing wait.
 */
#include "precode/ConverterFixture.h"

#include <cstring>
#include <ctime>
#include <filesystem>

using namespace objfixture;

// The names are looked for in a fixed order, whatever their place in the parent's name:
// "VaCmd-VaIDE" gives kCallerVaIde although VaCmd stands first in it. Case does not count, a part
// of the name is enough, and an unknown or empty parent is treated as the explorer.
TEST(CallerKind, FirstNameFoundInTheParentsProgramNameWins) {
  struct Case {
    const char* parent;
    int kind;
  } cases[] = {
      {"explorer.exe", kCallerExplorer}, {"DEVENV", kCallerDevEnv},
      {"VaIDE", kCallerVaIde},           {"MyCueSheetTool", kCallerCuesheet},
      {"vacmd", kCallerVaCmd},           {"bash", kCallerExplorer},
      {"", kCallerExplorer},             {"VaCmd-VaIDE", kCallerVaIde},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectCallerKind(c.parent), c.kind) << c.parent;
}

// ---- Interactive mode -------------------------------------------------------

TEST_F(ConverterTest, InteractiveRunWithAllAnswersWritesEveryOutput) {
  ASSERT_EQ(Run(Answers()), 0) << err;
  EXPECT_EQ(kind, kCallerExplorer);
  const Bytes bin = ExpectedBin();
  EXPECT_TRUE(Bin() == std::string(bin.begin(), bin.end()));
  const std::string hex = HexText(bin);
  EXPECT_TRUE(ReadBytes(work / "out.hex") == hex);
  // The .NoLock differs from the .hex in image byte 171 only (bit 0 set).
  Bytes unlocked = bin;
  unlocked[171] |= 1;
  // The bit must be clear in the expected image. If it were already set, both texts would be equal
  // and the comparison above would prove nothing about the .NoLock.
  ASSERT_NE(unlocked[171], bin[171]);
  EXPECT_TRUE(ReadBytes(work / "out.NoLock") == HexText(unlocked));
  // The .si8 covers the first 8 image bytes, one word a bit from the highest down, with a line
  // break after every second byte. A byte 0x5A gives "0ff 1ff 0ff 1ff 1ff 0ff 1ff 0ff ".
  std::string si8;
  for (int i = 0; i < 8; ++i) {
    for (int bit = 7; bit >= 0; --bit) si8 += (bin[i] >> bit) & 1 ? "1ff " : "0ff ";
    if (i % 2) si8 += "\r\n";
  }
  EXPECT_EQ(ReadBytes(work / "out.si8"), si8);
  // The .row is the 16-byte row from 160 to 175, the one that holds byte 171. It keeps the blank
  // after the last byte and has no line break, unlike the same row in the .hex.
  std::string row;
  char word[8];
  for (int i = 160; i < 176; ++i) {
    std::snprintf(word, sizeof word, "%02x ", bin[i]);
    row += word;
  }
  EXPECT_EQ(ReadBytes(work / "out.row"), row);
  EXPECT_NE(ReadBytes(work / "out.p").find("0      Battery Num 1/2: 2\r\n"), std::string::npos);
  EXPECT_EQ(ReadBytes(work / "out.t"), "0      default CP program\r\n");
  // The .chk and _hex.chk files hold the same figure, taken over the text of the .hex with its
  // blanks and line breaks. Only _bin.chk is taken over the image's bytes.
  EXPECT_EQ(ReadBytes(work / "out.chk"), Hex32(Sum32(hex)));
  EXPECT_EQ(ReadBytes(work / "out_hex.chk"), Hex32(Sum32(hex)));
  EXPECT_EQ(ReadBytes(work / "out_bin.chk"), Hex32(Sum32(Bin())));

  EXPECT_EQ(out, "\nJob done. ");
  EXPECT_NE(AfterBanner().find("\nPass ! Pass ! \n\nSPEECH IC BODY: K630LP120\t OBJ SIZE=3330K\n"),
            std::string::npos) << err;
  EXPECT_NE(err.find("\nGenerating Hex file OK.\nGenerating SI8 file OK.\nGenerating ROW file OK.\n"
                     "Verify Hex file OK.\n"), std::string::npos) << err;
  // All six answers came from the command line: a short wait, no pause.
  EXPECT_EQ(env.commands, (std::vector<std::string>{"TITLE C3E271 Pre-code @ tester", "CLS", "TIMEOUT 1"}));
  EXPECT_EQ(env.errorLevel, "0");
  EXPECT_EQ(env.beeps, 0);
}

TEST_F(ConverterTest, AnswersComeFromTheConsoleWhenNotOnTheCommandLine) {
  // The OBJ name only; the rest from the console. No customer ID in the
  // OBJ, so its question is skipped.
  env.SetInput("k630lp120\nK630LP120\n" + Password() + "\n1\n");
  ASSERT_EQ(Run({work / "out.obj"}), 0) << err;
  EXPECT_EQ(ReadBytes(work / "out.t"), "1      short CP program\r\n");
  EXPECT_EQ(env.commands.back(), "PAUSE");
  const std::string dialogue = AfterBanner();
  // An answer from the command line is echoed after its prompt, but one read from the console is
  // not. The four later prompts therefore follow each other with no text or line break between
  // them.
  EXPECT_EQ(dialogue.substr(0, dialogue.find("\nPass")),
            "\tType *.OBJ File Name : " + work / "out.obj" + "\n"
            "\tType  OBJ  Speech IC : \tType Target\tOTP  IC : \tType  OBJ  Password : "
            "\tType CP Test Program (0 or 1) : ");
}

TEST_F(ConverterTest, NoArgumentsAtAllReadsEveryAnswerAndPauses) {
  // Five lines serve six answers, because this OBJ has no customer ID and that question is
  // skipped. A "-" line in its place would be read as the password and fail the job.
  env.SetInput(work / "out.obj" + "\nK691RU570\nP627DO092\n" + Password() + "\n0\n");
  ASSERT_EQ(Run({}), 0) << err;
  EXPECT_EQ(kind, kCallerNone);
  EXPECT_EQ(env.commands.back(), "PAUSE");
}

TEST_F(ConverterTest, ArgumentsArePositionalAroundTheSkippedCustomerIdQuestion) {
  // Five arguments: the fourth is the customer ID's even though the OBJ
  // has none; the password is the fifth; the CP choice comes from the
  // console, where the input has ended: no choice, no .t file.
  std::vector<std::string> args = Answers();
  args.pop_back();
  ASSERT_EQ(Run(args), 0) << err;
  EXPECT_FALSE(Has("out.t"));
  EXPECT_EQ(env.commands.back(), "PAUSE");
}

TEST_F(ConverterTest, CustomerIdIsAskedWhenTheObjHasOne) {
  spec.customerId = "C0FFEE";
  // SetUp has already written an OBJ without the ID, so the file must be written again. The
  // rebuild also has to come before Answers, which computes the password from the current obj.
  obj = MakeObj(spec);
  WriteBytes(work / "out.obj", obj);
  std::vector<std::string> args = Answers();
  args[3] = "c0ffee";
  ASSERT_EQ(Run(args), 0) << err;
  EXPECT_NE(err.find("\tType Customer ID : c0ffee\n"), std::string::npos);
}

TEST_F(ConverterTest, ACustomerIdThatDiffersFailsTheJob) {
  spec.customerId = "C0FFEE";
  obj = MakeObj(spec);
  WriteBytes(work / "out.obj", obj);
  // Near misses of C0FFEE: a different last character, one character too few and one too many.
  // Together they show that the whole text is compared and not just a common beginning.
  struct Case {
    const char* answer;
    const char* input;  // the console, when the answer is not an argument
  } cases[] = {{"C0FFEF", ""}, {"C0FFE", ""}, {nullptr, "C0FFEEE\n"}};
  for (const Case& c : cases) {
    ScratchDir fresh;
    FakePrecodeEnv local;
    PrepareCase(fresh, local);
    local.SetInput(c.input);
    std::vector<std::string> argv = {"K630LP", fresh / "out.obj", "K630LP120", "K630LP120", "-", Password(), "0"};
    // Cutting argv to four entries leaves the program, the OBJ and the two IC names, so the ID is
    // asked at the console. The password and the CP choice go too, which does not matter because
    // the job ends before they are needed.
    if (c.answer)
      argv[4] = c.answer;
    else
      argv.resize(4);
    const std::string typed = c.answer ? c.answer : "C0FFEEE";
    C_PrecodeConverter converter(local);
    EXPECT_EQ(converter.Run(argv), 1) << typed;
    EXPECT_NE(local.ErrText().find("\nCustomer ID " + typed + " doesn't match the obj file.\n"), std::string::npos)
        << typed << local.ErrText();
    // Refused before the password is asked for.
    EXPECT_EQ(local.ErrText().find("Password"), std::string::npos) << typed;
    EXPECT_EQ(local.beeps, 1) << typed;
    EXPECT_EQ(local.OutText(), "\nJob failed. ") << typed;
    EXPECT_FALSE(Exists(fresh / "out.bin")) << typed;
  }
}

TEST_F(ConverterTest, ACpChoiceOtherThanZeroOrOneWritesNoCpFile) {
  // Any other choice is not an error: the job finishes with 0 and writes its remaining files, just
  // without the .t.
  ASSERT_EQ(Run(Answers("2")), 0) << err;
  EXPECT_FALSE(Has("out.t"));
  EXPECT_TRUE(Has("out_bin.chk"));
}

TEST_F(ConverterTest, ARelativeObjNameResolvesAgainstTheProgramFolder) {
  std::filesystem::create_directories(program / "sub");
  WriteBytes(program / "sub/rel.obj", obj);
  std::vector<std::string> args = Answers();
  // The backslash has to work as a folder separator here. The outputs follow the resolved OBJ, so
  // they appear in the program folder's sub and not in the work folder.
  args[0] = "sub\\rel.obj";
  // The test code is found beside the program when not beside the OBJ.
  WriteBytes(program / "K630LP320.TST", TestCodeText(code));
  ASSERT_EQ(Run(args), 0) << err;
  EXPECT_TRUE(Exists(program / "sub/rel.bin"));
  EXPECT_TRUE(Exists(program / "sub/rel_hex.chk"));
}

TEST_F(ConverterTest, ATargetOtpIcProgramsTheObjOfTheChipItStandsInFor) {
  // K720LP122 has a chip ID of its own that no OBJ carries; its target ID
  // is the K630LP120's, so it takes the K630LP120's OBJ with its own record.
  // The top four bits of the OBJ's chip ID are not part of the chip.
  struct Case {
    const char* speechIc;
    const char* target;
    uint32_t optionBase;
    // With the top four bits masked off, 0x16307120 and 0xF6307120 both leave 0x6307120, which is
    // why the last two cases expect the same result as the first two.
    uint32_t objChipId = 0x6307120;
  } cases[] = {{"K630LP120", "K630LP120", 0xFF304120},
               {"K720LP122", "K720LP122", 0xFF204122},
               {"K630LP120", "K630LP120", 0xFF304120, 0x16307120},
               {"K720LP122", "K720LP122", 0xFF204122, 0xF6307120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speechIc << " on an OBJ of chip ID 0x" << std::hex << c.objChipId);
    ObjSpec caseSpec = spec;
    caseSpec.chipId = c.objChipId;
    // The fixture's obj is replaced rather than a local copy, because PrepareCase, Password and
    // ExpectedBin all read it.
    obj = MakeObj(caseSpec);
    ScratchDir fresh;
    FakePrecodeEnv local;
    PrepareCase(fresh, local);
    C_PrecodeConverter converter(local);
    ASSERT_EQ(converter.Run({"K630LP", fresh / "out.obj", c.speechIc, c.target, "-", Password(), "0"}), 0)
        << c.speechIc << local.ErrText();
    // The same OBJ gives different images for the two parts, since the option base comes from the
    // typed speech IC's record: 0xFF304120 for K630LP120 and 0xFF204122 for K720LP122.
    const Bytes bin = ExpectedBin(false, c.optionBase);
    EXPECT_TRUE(ReadBytes(fresh / "out.bin") == std::string(bin.begin(), bin.end())) << c.speechIc;
    EXPECT_NE(local.ErrText().find(std::string("SPEECH IC BODY: ") + c.speechIc + "\t"), std::string::npos)
        << local.ErrText();
  }
}

// One dialogue that must be refused: what is typed, a piece of the message, the number of beeps
// and the OBJ to type it against. The defaults at the end describe an OBJ that fits K630LP120, so
// a case gives them only when it needs another OBJ.
struct FailureCase {
  const char* what;
  std::vector<std::string> args;  // "{obj}" and "{pw}" are replaced
  const char* message;            // part of the console text
  int beeps;
  uint32_t chipId = 0x6307120;    // the OBJ's
  uint32_t imageLength = 0x68000;
};

TEST_F(ConverterTest, EveryDialogueFailureFailsTheJobAndLeavesNoOutputs) {
  const std::vector<FailureCase> cases = {
      {"missing OBJ", {"{dir}none.obj", "K630LP120", "K630LP120", "-", "{pw}", "0"},
       "\nnone.obj File Name Not Exists !!\n", 1},
      {"unknown speech IC", {"{obj}", "K630LP999", "K630LP120", "-", "{pw}", "0"},
       "\nSpeech IC K630LP999 is not accepted or doesn't match the obj file. (0x1) \n", 1},
      {"unknown target", {"{obj}", "K630LP120", "K123", "-", "{pw}", "0"}, "Unknown OTP IC: K123.\n", 0},
      {"target of another chip", {"{obj}", "K630LP120", "K720LP122", "-", "{pw}", "0"},
       "\nERROR: Cannot apply [K630LP120] to [K720LP122].", 0},
      // The target OTP IC is what does not fit the OBJ: the message names it
      // and the chip the OBJ was made for.
      {"speech IC of another chip of the family", {"{obj}", "K630LP320", "K630LP320", "-", "{pw}", "0"},
       "\nTarget OTP IC K630LP320 doesn't match the obj file (made for K6307120). \n", 1},
      {"OBJ made for another chip", {"{obj}", "K630LP120", "K630LP120", "-", "{pw}", "0"},
       "\nTarget OTP IC K630LP120 doesn't match the obj file (made for K6407330). \n", 1, 0x6407330},
      {"OBJ made for another chip of the family", {"{obj}", "K630LP120", "K630LP120", "-", "{pw}", "0"},
       "\nTarget OTP IC K630LP120 doesn't match the obj file (made for K6307320). \n", 1, 0x6307320},
      {"K720LP part on an OBJ of another chip", {"{obj}", "K720LP122", "K720LP122", "-", "{pw}", "0"},
       "\nTarget OTP IC K720LP122 doesn't match the obj file (made for K6307320). \n", 1, 0x6307320},
      {"OBJ of another image length than its chip's", {"{obj}", "K630LP120", "K630LP120", "-", "{pw}", "0"},
       "\nK630LP320.TST File Cannot Match Speech IC K630LP120 Test Code Size !\n", 1, 0x6307120, 0x84000},
      {"640 family: no chip record", {"{obj}", "K720L330", "K720LP330", "-", "{pw}", "0"},
       "File Cannot Match Speech IC K720L330 Test Code Size !", 1, 0x6407330},
      {"wrong password", {"{obj}", "K630LP120", "K630LP120", "-", "1234", "0"},
       "\nOBJ Password 1234 is not correct !\n", 1},
      {"password with a non-hex character", {"{obj}", "K630LP120", "K630LP120", "-", "zz", "0"},
       "\nOBJ Password zz is not correct !\n", 1},
  };
  for (const FailureCase& c : cases) {
    ScratchDir fresh;
    ObjSpec caseSpec = spec;
    caseSpec.chipId = c.chipId;
    caseSpec.imageLength = c.imageLength;
    // The fixture's obj is rebuilt for each case before PrepareCase writes it out, so the chip ID
    // and image length of one case do not leak into the next.
    obj = MakeObj(caseSpec);
    FakePrecodeEnv local;
    PrepareCase(fresh, local);
    std::vector<std::string> argv = {"K630LP"};
    for (std::string a : c.args) {
      if (a == "{obj}") a = fresh / "out.obj";
      // The password is computed from the OBJ just built for this case. A password left from
      // another OBJ could fail the job for a reason other than the one under test.
      if (a == "{pw}") a = Password();
      // "{dir}" is five characters long, so substr(5) keeps the file name. The parts are joined
      // directly, which relies on Path ending in a separator.
      if (a.rfind("{dir}", 0) == 0) a = fresh.Path() + a.substr(5);
      argv.push_back(a);
    }
    C_PrecodeConverter converter(local);
    EXPECT_EQ(converter.Run(argv), 1) << c.what;
    const std::string e = local.ErrText();
    EXPECT_NE(e.find(c.message), std::string::npos) << c.what << ":\n" << e;
    EXPECT_EQ(local.OutText(), "\nJob failed. ") << c.what;
    EXPECT_EQ(local.beeps, c.beeps) << c.what;
    // All six answers are given in every case, so the run closes with a timed wait instead of a
    // pause: 30 after a failure, against 1 after a finished job.
    EXPECT_EQ(local.commands.back(), "TIMEOUT 30") << c.what;
    EXPECT_EQ(local.errorLevel, "1") << c.what;
    for (const std::string& output : AllOutputs()) EXPECT_FALSE(Exists(fresh / output)) << c.what << output;
  }
}

TEST_F(ConverterTest, ATestCodeLineWithWordsPastIts259thCharacterFailsTheJob) {
  // 16 words, 250 blanks and two more words on line 11: read as a line of
  // their own, they would shift every later byte of the image.
  std::string text = TestCodeText(code);
  size_t at = 0;
  for (int line = 0; line < 11; ++line) at = text.find("\r\n", at) + 2;
  // Prefix and 16 words take 55 characters; with 250 blanks the added words begin at character
  // 306, well past the 259th.
  text.insert(at - 2, std::string(250, ' ') + "5A 5B");
  WriteBytes(work / "K630LP320.TST", text);
  for (const char* parent : {"bash", "VaCmd"}) {
    env.parent = parent;
    std::vector<std::string> args = Answers();
    // The batch mode takes just the OBJ and the speech IC. Both modes must refuse the test code
    // with the same message, which shows that neither reads it more loosely.
    if (std::string(parent) == "VaCmd") args.resize(2);
    EXPECT_EQ(Run(args), 1) << parent;
    EXPECT_NE(err.find(work / "K630LP320.TST" + "(11): the line goes on past its 259th character.\n"),
              std::string::npos) << parent << err;
    EXPECT_TRUE(Present().empty()) << parent;
  }
}

TEST_F(ConverterTest, ABadChecksumIsNamed) {
  // One bit is flipped after the OBJ was built, and its checksum is not brought up to date, so the
  // two no longer agree.
  obj[5000] ^= 0x10;
  WriteBytes(work / "out.obj", obj);
  EXPECT_EQ(Run(Answers()), 1);
  EXPECT_NE(err.find("\nout.obj Data Format Has Problem CheckSum Error !\n"), std::string::npos) << err;
  EXPECT_TRUE(Present().empty());
}

// The input ends at the target question, which the job cannot do without. The CP choice is
// different: if the input ends there, the job still succeeds and only the .t is missing.
TEST_F(ConverterTest, TheEndOfTheInputBeforeAQuestionIsAnsweredFailsTheJob) {
  env.SetInput("K630LP120\n");  // speech IC only
  EXPECT_EQ(Run({work / "out.obj"}), 1);
  EXPECT_NE(err.find("\nNo answer: the input has ended.\n"), std::string::npos) << err;
  EXPECT_EQ(out, "\nJob failed. ");
  EXPECT_TRUE(Present().empty());
}

TEST_F(ConverterTest, TheGenericEditionRefusesK630LPTargets) {
  // The edition comes from the name in programPath: Run still passes "K630LP" as the first
  // argument, yet the title and the accepted names are those of K640LP.
  env.programPath = program / "K640LP";
  EXPECT_EQ(Run(Answers()), 1);
  EXPECT_EQ(env.commands.front(), "TITLE K640LP Pre-code @ tester");
  EXPECT_NE(err.find("C3E2B8 (K640LP330 / K720LP330 / K720LP200 / K720LP080)"), std::string::npos);
  EXPECT_NE(err.find("\nSpeech IC K630LP120 is not accepted or doesn't match the obj file. (0x1) \n"),
            std::string::npos) << err;
}

TEST_F(ConverterTest, AFailedJobRemovesTheOutputsOfAnEarlierRun) {
  ASSERT_EQ(Run(Answers()), 0) << err;
  ASSERT_EQ(Present(), AllOutputs());
  // Run again with a folder in the .hex's place: the job fails once the
  // outputs are named, and every output of the first run goes.
  FakePrecodeEnv again;
  // A second environment keeps the console text of the first run out of the checks below. It needs
  // the same program path, since that is what selects the K630LP edition.
  again.programPath = env.programPath;
  std::filesystem::remove(work / "out.hex");
  // The folder contains a file named keep, so it can be neither opened for writing nor removed as
  // an empty folder. That makes the job fail at the .hex and also shows that the clean-up does not
  // delete folders with their contents.
  BlockWithFolder(work / "out.hex");
  C_PrecodeConverter converter(again);
  std::vector<std::string> argv = {"K630LP"};
  for (const std::string& a : Answers()) argv.push_back(a);
  EXPECT_EQ(converter.Run(argv), 1);
  EXPECT_NE(again.ErrText().find("Cannot Open File.\n  -> " + work / "out.hex" + "\n"), std::string::npos);
  EXPECT_TRUE(Present() == std::vector<std::string>{"out.hex"});  // the folder stays
  EXPECT_TRUE(Exists(work / "out.hex/keep"));
}

TEST_F(ConverterTest, ABinThatCannotBeCreatedEndsAtOnce) {
  // The message names the .bin and why, not the OBJ, which exists.
  BlockWithFolder(work / "out.bin");
  EXPECT_EQ(Run(Answers()), 1);
  EXPECT_NE(AfterBanner().find("Cannot Open File.\n  -> " + work / "out.bin" + "\n  (Is a directory)\n"),
            std::string::npos) << err;
  EXPECT_EQ(err.find("File Name Not Exists"), std::string::npos) << err;
  EXPECT_EQ(env.beeps, 1);
  EXPECT_EQ(out, "");  // no job-failed line, no pause
  // These two are the TITLE and CLS of the start-up. A closing TIMEOUT or PAUSE would be a third.
  EXPECT_EQ(env.commands.size(), 2u);
  EXPECT_TRUE(Exists(work / "out.bin/keep"));
}

// Every write is checked: an output that runs out of room (here the full
// device in its place) fails the job, and no output is left behind.
TEST_F(ConverterTest, AnOutputThatCannotBeWrittenFailsTheJob) {
  for (const char* name : {"out.bin", "out.hex", "out.NoLock", "out.si8", "out.row", "out.p", "out.t",
                           "out.chk", "out_hex.chk", "out_bin.chk"}) {
    ScratchDir fresh;
    FakePrecodeEnv local;
    PrepareCase(fresh, local);
    // Making a device node usually needs privileges that a test run may not have, so the test is
    // skipped then instead of failing.
    if (!MakeFullDevice(fresh / name)) GTEST_SKIP() << "no devices can be made here";
    // The CP choice must be 0 or 1 here. Without one no .t would be written, and the out.t case
    // would finish without meeting the full device.
    std::vector<std::string> argv = {"K630LP", fresh / "out.obj", "K630LP120", "K630LP120", "-",
                                     Password(), "1"};
    C_PrecodeConverter converter(local);
    EXPECT_EQ(converter.Run(argv), 1) << name;
    EXPECT_NE(local.OutText().find("\nJob failed. "), std::string::npos) << name;
    EXPECT_NE(local.ErrText().find("Can't Write to Disk !!"), std::string::npos) << name << local.ErrText();
    // The device's own name is among those checked: the clean-up has to remove it as it does a
    // regular output.
    for (const std::string& output : AllOutputs()) EXPECT_FALSE(Exists(fresh / output)) << name << ": " << output;
  }
}

// A done job takes away an earlier output of its own that it does not
// write again: the .t of an earlier CP choice. The other mode's outputs and
// files of other names stay.
TEST_F(ConverterTest, ADoneJobRemovesAnEarlierCpFileThatItDoesNotWrite) {
  ASSERT_EQ(Run(Answers("1")), 0) << err;
  ASSERT_TRUE(Has("out.t"));
  // This holds the same text as the .t of CP choice 1 but has another base name, so it shows that
  // the removal goes by name and not by content.
  WriteBytes(work / "other.t", std::string("1      short CP program\r\n"));
  // The new seed makes a different OBJ, as after a rebuild of the project. The password changes
  // with it, so Answers has to be called again after obj is replaced.
  spec.seed = 11;
  obj = MakeObj(spec);
  WriteBytes(work / "out.obj", obj);
  ASSERT_EQ(Run(Answers("none")), 0) << err;
  EXPECT_FALSE(Has("out.t"));
  EXPECT_TRUE(Has("out.hex") && Has("out_bin.chk"));
  EXPECT_TRUE(Exists(work / "other.t"));

  // A batch run writes no .t: the dialogue's outputs stay beside its .bin.
  ASSERT_EQ(Run(Answers("0")), 0) << err;
  env.parent = "VaCmd";
  ASSERT_EQ(Run({work / "out.obj", "K630LP120"}), 0) << err;
  EXPECT_EQ(ReadBytes(work / "out.t"), "0      default CP program\r\n");
  EXPECT_TRUE(Has("out.hex") && Has("out.NoLock") && Has("out.chk"));
}

TEST_F(ConverterTest, ADevEnvParentWaitsThenAsks) {
  env.parent = "devenv.exe";
  ASSERT_EQ(Run(Answers()), 0) << err;
  EXPECT_EQ(kind, kCallerDevEnv);
  EXPECT_NE(err.find("Caller is [devenv.exe].\n"), std::string::npos);
  // Entries 0 and 1 are the start-up's TITLE and CLS, so this wait comes directly after them. It
  // is written in lower case, unlike the closing TIMEOUT.
  EXPECT_EQ(env.commands[2], "timeout 30");
}

// ---- Batch mode -------------------------------------------------------------

TEST_F(ConverterTest, CommandLineBuildToolGetsTheBinAndItsChecksumOnly) {
  env.parent = "VaCmd";
  // The old .bin must be replaced as a whole; leftover bytes would show up both in the image
  // comparison and in the checksum.
  WriteBytes(work / "out.bin", std::string("stale"));
  ASSERT_EQ(Run({work / "out.obj", "K630LP120"}), 0) << err;
  EXPECT_EQ(kind, kCallerVaCmd);
  const Bytes bin = ExpectedBin();
  EXPECT_TRUE(Bin() == std::string(bin.begin(), bin.end()));
  EXPECT_EQ(ReadBytes(work / "out_bin.chk"), Hex32(Sum32(Bin())));
  EXPECT_EQ(Present(), (std::vector<std::string>{"out.bin", "out_bin.chk"}));
  EXPECT_EQ(out, "\nJob done. ");
  // The batch mode names the chip by its ID, K6307120, where the dialogue repeats the typed name,
  // K630LP120.
  EXPECT_NE(AfterBanner().find("\nPass ! Pass ! \n\nSPEECH IC BODY: K6307120\t OBJ SIZE=3330K\n"),
            std::string::npos) << err;
  EXPECT_EQ(env.commands.back(), "TIMEOUT 0");
  EXPECT_EQ(env.errorLevel, "0");
}

TEST_F(ConverterTest, IdeCallerUsesTheInnerTestCodeAndNoChecksumFile) {
  env.parent = "VaIDE.exe";
  std::filesystem::remove(work / "K630LP320.TST");  // not needed
  ASSERT_EQ(Run({work / "out.obj", "K630LP120"}), 0) << err;
  EXPECT_EQ(kind, kCallerVaIde);
  // For the IDE the expected image is built with 2192 bytes of 0xFF as test code and with bit 16
  // added to the word mask.
  const Bytes bin = ExpectedBin(true);
  EXPECT_TRUE(Bin() == std::string(bin.begin(), bin.end()));
  // The text from this offset runs to the end of the file, so the comparison also fixes the image
  // size at 0x100000 bytes.
  EXPECT_EQ(Bin().substr(0x100000 - 7), std::string(7, '\xFF'));
  EXPECT_EQ(Present(), std::vector<std::string>{"out.bin"});
}

TEST_F(ConverterTest, TheMarkerFileBesideTheProgramMeansTheIde) {
  WriteBytes(program / "K630LP.VaIDE", std::string());
  for (size_t argc : {1u, 2u, 3u}) {
    FakePrecodeEnv local;
    local.programPath = program / "K630LP";
    std::vector<std::string> argv = {"K630LP", work / "out.obj", "K630LP120", "K630LP120"};
    // The program's name takes the first entry, so argc arguments need argc + 1 entries.
    argv.resize(argc + 1);
    C_PrecodeConverter converter(local);
    int rc = converter.Run(argv);
    if (argc == 3) {
      // Three arguments: the marker is not looked at; the dialogue runs
      // and meets the end of its input.
      EXPECT_EQ(converter.CallerKind(), kCallerExplorer);
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(local.OutText().find("Run as being called by VaIDE."), std::string::npos);
      continue;
    }
    EXPECT_EQ(converter.CallerKind(), kCallerVaIde) << argc;
    // The notice is 31 characters long with its blank and line break, so this checks that it is
    // the first text on the standard output.
    EXPECT_EQ(local.OutText().substr(0, 31), "Run as being called by VaIDE. \n") << argc;
    // One argument is too few for the batch mode.
    EXPECT_EQ(rc, argc == 1 ? 2 : 0) << argc << local.ErrText();
  }
}

TEST_F(ConverterTest, BatchModeNeedsTwoArguments) {
  env.parent = "VaCmd";
  // The 3 in the message counts the program's own name, so the OBJ alone makes 2. The exit code 2
  // tells this wrong use apart from a failed job, which returns 1.
  EXPECT_EQ(Run({work / "out.obj"}), 2);
  EXPECT_EQ(AfterBanner(), "\nK630LP needs 3 parameters when being called by VaCmd.exe.");
  EXPECT_EQ(env.debugTexts.back(), "\nK630LP needs 3 parameters when being called by VaCmd.exe.");
}

TEST_F(ConverterTest, BatchFailures) {
  env.parent = "VaCmd";
  EXPECT_EQ(Run({work / "none.obj", "K630LP120"}), 1);
  EXPECT_EQ(AfterBanner(), "File not found: " + work / "none.obj");
  // A missing OBJ ends the batch run before the job-failed line, unlike the dialogue, which prints
  // that line for the same mistake.
  EXPECT_EQ(out, "");
}

TEST_F(ConverterTest, BatchWithoutTheTestCodeFileFailsAndRemovesTheBin) {
  env.parent = "VaCmd";
  std::filesystem::remove(work / "K630LP320.TST");
  WriteBytes(work / "out.bin", std::string("stale"));
  // The stale checksum must go along with the stale .bin. Left behind, the pair would look like
  // the result of this run.
  WriteBytes(work / "out_bin.chk", std::string("0x1"));
  EXPECT_EQ(Run({work / "out.obj", "K630LP120"}), 1);
  EXPECT_NE(err.find("\nK630LP320.TST File Name Not Exists !!\n"), std::string::npos) << err;
  EXPECT_NE(err.find("\nK630LP320.TST File Cannot Match Speech IC K6307120 Test Code Size !\n"),
            std::string::npos);
  EXPECT_EQ(out, "\nJob failed. ");
  EXPECT_TRUE(Present().empty());
  EXPECT_EQ(env.errorLevel, "1");
}

TEST_F(ConverterTest, AFailedBatchRunRemovesEveryOutputOfAnEarlierRun) {
  // The outputs of a dialogue, then a batch run on a damaged OBJ: the
  // job-failed path removes the same files in both modes.
  ASSERT_EQ(Run(Answers()), 0) << err;
  ASSERT_EQ(Present(), AllOutputs());
  // Only a copy is damaged, so the fixture's obj stays as it was built.
  Bytes damaged = obj;
  damaged[4000] ^= 0x20;
  WriteBytes(work / "out.obj", damaged);
  for (const char* parent : {"VaCmd", "VaIDE"}) {
    // The outputs are written anew for each parent, because the first pass removes them. Otherwise
    // the second pass would find nothing to remove and pass without testing anything.
    for (const std::string& name : AllOutputs()) WriteBytes(work / name, std::string("stale"));
    FakePrecodeEnv local;
    local.programPath = program / "K630LP";
    local.parent = parent;
    C_PrecodeConverter converter(local);
    EXPECT_EQ(converter.Run({"K630LP", work / "out.obj", "K630LP120"}), 1) << parent;
    EXPECT_NE(local.ErrText().find("\nout.obj Data Format Has Problem CheckSum Error !\n"), std::string::npos)
        << parent;
    EXPECT_EQ(local.OutText(), "\nJob failed. ") << parent;
    EXPECT_TRUE(Present().empty()) << parent;
    // The clean-up must spare the inputs, which lie in the same folder and, in the OBJ's case,
    // share the outputs' base name.
    EXPECT_TRUE(Exists(work / "out.obj") && Exists(work / "K630LP320.TST")) << parent;
  }
}

TEST_F(ConverterTest, BatchRefusesABinNameItCannotClear) {
  env.parent = "VaCmd";
  // A folder with a file in it cannot be removed like an old .bin. The run has to stop with a
  // message and leave the contents alone.
  BlockWithFolder(work / "out.bin");
  EXPECT_EQ(Run({work / "out.obj", "K630LP120"}), 1);
  EXPECT_NE(err.find("\nA out.bin file has existed. Please confirm again. \n"), std::string::npos) << err;
  EXPECT_EQ(out, "\nJob failed. ");
  EXPECT_TRUE(Exists(work / "out.bin/keep"));
}

TEST_F(ConverterTest, BatchFailsWhenTheBinCannotBeWritten) {
  env.parent = "VaCmd";
  // Batch mode removes an old .bin (and so a device in its place) before it
  // writes; the end-to-end tests fill the .bin under a file-size limit.
  if (!MakeFullDevice(work / "out_bin.chk")) GTEST_SKIP() << "no devices can be made here";
  EXPECT_EQ(Run({work / "out.obj", "K630LP120"}), 1);
  EXPECT_NE(err.find("out_bin.chk File Can't Write to Disk !!"), std::string::npos) << err;
  // The .bin itself met no obstacle here, but it is removed too, so a caller never finds an image
  // without its checksum file after a failure.
  EXPECT_TRUE(Present().empty());
}

TEST_F(ConverterTest, ACuesheetParentEndsAfterTheBanner) {
  env.parent = "Cuesheet";
  // This parent is recognised but gets neither the dialogue nor a batch conversion: the run
  // returns 1 with no message and no job-failed line.
  EXPECT_EQ(Run({work / "out.obj", "x"}), 1);
  EXPECT_EQ(AfterBanner(), "");
  EXPECT_EQ(out, "");
}

// ---- Start-up ---------------------------------------------------------------

TEST_F(ConverterTest, ANetworkFolderIsRefusedAsAFailure) {
  env.network = true;
  EXPECT_EQ(Run(Answers()), 1);
  // The whole error text is compared, so the refusal must come before the banner is printed.
  EXPECT_EQ(err, "This EXE can only run at local disk path.\n(NO supported current path: " +
                     program.Path() + ")\n");
  // One check is made, and on the program's folder; the OBJ's folder in the arguments is not asked
  // about.
  EXPECT_EQ(env.networkChecks, std::vector<std::string>{program.Path()});
}

TEST_F(ConverterTest, TheBannerAndTheArgumentTrace) {
  // The result is ignored, since the dialogue cannot get far with this name and no input. The
  // blank in "a b" shows that the trace keeps an argument whole between its braces.
  Run({"a b"});
  const std::string stars(78, '*');
  EXPECT_EQ(err.substr(0, err.find("\tType")),
            stars + "\n"
            "*                   SPEECH Technical OBJ => HEX For HVPR  tester             *\n"
            "*                       C3E271 (K630LP320 / K720LP322)                       *\n"
            "*                     Build Time : Jun 27 2023 10:20:30                      *\n" +
                stars + "\n");
  ASSERT_FALSE(env.debugTexts.empty());
  EXPECT_EQ(env.debugTexts.front(),
            "=== K630LP: Total 2 arguments === START.\n[0]{K630LP}\n[1]{a b}\n"
            "=== K630LP: Total 2 arguments === STOP.\n");
}

TEST_F(ConverterTest, ColoursReturnToNormalAfterEachMessage) {
  // The fake then writes each colour change into the text as a number in braces. {7} is the normal
  // colour, so each message has to be followed by it.
  env.markColors = true;
  ASSERT_EQ(Run(Answers()), 0);
  EXPECT_EQ(out, "{10}\nJob done. {7}");
  EXPECT_NE(err.find("{14}K630LP120\n{7}"), std::string::npos) << err;  // the typed target
  EXPECT_NE(err.find("{2}\nVerify Hex file OK.\n{7}"), std::string::npos);
}

TEST_F(ConverterTest, DiagnosticModeChecksTheVersionOfflineAndOffersTheIdeMode) {
  env.diagnostic = true;
  env.parent = "bash";
  env.answerYes = true;
  ASSERT_EQ(Run({work / "out.obj", "K630LP120"}), 0) << err;
  // A bash parent alone would give kCallerExplorer; it is the yes to the question that turns the
  // run into the IDE mode.
  EXPECT_EQ(kind, kCallerVaIde);
  EXPECT_EQ(env.questions, std::vector<std::string>{"K630LP: Run as VaIDE?"});
  // The version file is written beside the program; the download fails,
  // and that says nothing on the console.
  EXPECT_TRUE(Exists(program / "VER_K630LP.txt"));
  EXPECT_EQ(env.downloads.size(), 1u);
  EXPECT_EQ(err.find("up-to-date"), std::string::npos);
  EXPECT_NE(err.find("Convert with inner test code data.\n"), std::string::npos);
  EXPECT_NE(err.find("OBJ is K630LP120A.\n"), std::string::npos);
  // The text is searched for in all traces because others, such as the argument list, are recorded
  // there too.
  bool traced = false;
  for (const std::string& t : env.debugTexts) traced |= t == "no network access\n";
  EXPECT_TRUE(traced);
}

TEST_F(ConverterTest, TheVersionCheckComparesThePublishedNumberWithTheBuildTime) {
  // The fake's build time, "Jun 27 2023" "10:20:30", as a local calendar time.
  struct tm built {};
  // struct tm counts years from 1900 and months from 0, so 123 and 5 stand for June 2023.
  built.tm_year = 123;
  built.tm_mon = 5;
  built.tm_mday = 27;
  built.tm_hour = 10;
  built.tm_min = 20;
  built.tm_sec = 30;
  // A negative value lets mktime decide whether daylight saving time applies on that date. A fixed
  // 0 or 1 could shift the result by an hour in some time zones.
  built.tm_isdst = -1;
  const long long t = static_cast<long long>(mktime(&built));
  struct Case {
    long long published;
    // One second either way is enough to change the verdict; only an equal number counts as up to
    // date.
    const char* message;
  } cases[] = {
      {t + 1, " New version is available! \n"},
      {t, "Current version is up-to-date. \n"},
      {t - 1, " Online data is out-of-date. \n"},
  };
  for (const Case& c : cases) {
    ScratchDir folder;
    FakePrecodeEnv local;
    local.programPath = folder / "K630LP";
    local.diagnostic = true;
    local.downloadText = std::to_string(c.published) + "\n";
    C_PrecodeConverter converter(local);
    // With no arguments and no input the dialogue itself cannot succeed, so its result is not
    // looked at. The version check has already printed its line by then.
    converter.Run({"K630LP"});
    EXPECT_EQ(local.ErrText().substr(0, std::strlen(c.message)), c.message) << c.published;
    EXPECT_FALSE(Exists(local.cachedFile)) << "the downloaded copy is deleted";
    // The local version file holds the build time in hexadecimal.
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llX", t);
    EXPECT_EQ(ReadBytes(folder / "VER_K630LP.txt"), hex);
  }
  // An existing version file is left as it is.
  ScratchDir folder;
  WriteBytes(folder / "VER_K630LP.txt", std::string("1"));
  FakePrecodeEnv local;
  local.programPath = folder / "K630LP";
  local.diagnostic = true;
  C_PrecodeConverter converter(local);
  converter.Run({"K630LP"});
  EXPECT_EQ(ReadBytes(folder / "VER_K630LP.txt"), "1");
}

// The question is put for exactly two arguments, the number a batch run takes, and not when the
// parent already is devenv or VaIDE. VaCmd is a batch caller as well, yet it is still asked about.
TEST_F(ConverterTest, TheDiagnosticModeAsksAboutTheIdeOnlyForTwoArguments) {
  struct Case {
    size_t args;
    const char* parent;
    bool asked;
  } cases[] = {
      {1, "bash", false}, {2, "bash", true}, {3, "bash", false},
      {2, "devenv", false}, {2, "VaIDE", false}, {2, "VaCmd", true},
  };
  for (const Case& c : cases) {
    FakePrecodeEnv local;
    local.programPath = program / "K630LP";
    local.diagnostic = true;
    local.parent = c.parent;
    std::vector<std::string> argv = {"K630LP", work / "out.obj", "K630LP120", "K630LP120"};
    argv.resize(c.args + 1);
    C_PrecodeConverter converter(local);
    converter.Run(argv);
    EXPECT_EQ(local.questions.size(), c.asked ? 1u : 0u) << c.args << " " << c.parent;
  }
}

TEST_F(ConverterTest, AnObjNamedLikeOneOfItsOutputsIsRefusedAndKept) {
  // Creating that output (or clearing a stale .bin) would cut the OBJ to
  // nothing, and a failed job would remove it.
  for (const char* name : {"x.bin", "x.hex", "x.p", "x.t", "x.chk", "x_bin.chk"}) {
    for (const char* parent : {"bash", "VaCmd"}) {
      ScratchDir fresh;
      WriteBytes(fresh / name, obj);
      WriteBytes(fresh / "K630LP320.TST", TestCodeText(code));
      FakePrecodeEnv local;
      local.programPath = program / "K630LP";
      local.parent = parent;
      std::vector<std::string> argv = {"K630LP", fresh / name, "K630LP120", "K630LP120", "-", Password(), "0"};
      // Three entries are the program, the OBJ and the speech IC, the form the batch mode takes.
      if (std::string(parent) == "VaCmd") argv.resize(3);
      C_PrecodeConverter converter(local);
      EXPECT_EQ(converter.Run(argv), 1) << name << " " << parent;
      EXPECT_NE(local.ErrText().find(std::string("\n") + name +
                                     " cannot be converted: it bears the name of one of its own output files.\n"),
                std::string::npos) << name << " " << parent << local.ErrText();
      EXPECT_EQ(local.OutText(), "\nJob failed. ") << name << " " << parent;
      // The message alone would not be enough: the OBJ is read back to prove that it was neither
      // emptied by opening an output nor deleted by the clean-up of the failed job.
      EXPECT_TRUE(ReadBytes(fresh / name) == std::string(obj.begin(), obj.end())) << name << " " << parent;
    }
  }
  // A name that merely resembles an output's is converted.
  WriteBytes(work / "x.bin.obj", obj);
  std::vector<std::string> args = Answers();
  args[0] = work / "x.bin.obj";
  EXPECT_EQ(Run(args), 0) << err;
  EXPECT_TRUE(Has("x.bin.bin"));
}

// Messages to the host window and the budgets that limit them, the
// statements every family shares, and the run's own failures.
#include "TranslatorFixture.h"

namespace {

using MessagesTest = TranslatorTest;

// Translates short scripts and checks three results against each other: the output text, the lines
// the host window collected, and the result with the budgets left over. TranslateText returns the
// output of a script given as text, while Write, Translate and Read take the same steps one by one
// for tests that need the path. Window lines pile up from run to run, so a test that translates
// repeatedly clears them first. Later tests make a path, the parser or a write fail, and check
// that the run returns 0 with one message that names the file concerned.
TEST_F(MessagesTest, ErrorsAreAlwaysSentAndAnEmptyBudgetStopsTranslating) {
  block.errorBudget = 2;
  EXPECT_EQ(TranslateText("STMT a\nERROR one\nERROR two\nERROR three\nSTMT z\n"), "\tSTMT\ta\n");
  EXPECT_EQ(Messages(), (Lines{"3 main.cw(2) Error: (2)one", "3 main.cw(3) Error: (3)two"}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(app.GetErrorBudget(), 0);
}

TEST_F(MessagesTest, NoErrorBudgetLeavesOnlyTheTrailers) {
  block.errorBudget = 0;
  const std::string script = Write("main.cw", "STMT a\nERROR one\nINCLUDE x.inc\n");
  // With no budget from the start the run still counts as a success, although not even the first
  // statement is translated.
  EXPECT_EQ(Translate(script), 1);
  EXPECT_EQ(Read(script + ".APP"), kTrailers);
  EXPECT_TRUE(window.lines.empty());
  // Both lists are made but empty here; a run that fails on its script or output leaves the
  // pointers null.
  ASSERT_NE(block.includeList, nullptr);
  EXPECT_STREQ(block.includeList, "");
  EXPECT_STREQ(block.dependencyList, "");
}

TEST_F(MessagesTest, WarningsAreSentOnlyWhileTheirBudgetLasts) {
  block.warningBudget = 1;
  TranslateText("WARN one\nWARN two\nERROR three\n");
  EXPECT_EQ(Messages(), (Lines{"2 main.cw(1) Warning: (1)one", "3 main.cw(3) Error: (3)three"}));
  EXPECT_EQ(app.GetWarningBudget(), 0);
  EXPECT_EQ(app.GetErrorBudget(), 99);
}

TEST_F(MessagesTest, LongMessagesAreCutToTheRecord) {
  TranslateText("ERROR " + std::string(400, 'm') + "\n");
  ASSERT_EQ(window.lines.size(), 1u);
  // The record holds 255 characters. "Error: " takes 7, which leaves 248: "(1)" and 245 of the 400
  // letters.
  EXPECT_EQ(window.lines[0].text, "Error: " + ("(1)" + std::string(400, 'm')).substr(0, 255 - 7));
}

TEST_F(MessagesTest, SharedStatementsTable) {
  struct Case {
    const char* script;
    const char* output;
    Lines messages;
  } const cases[] = {
      {"MIDICHANNEL 3\n", ";\tMIDICHANNEL\t3\n", {}},
      {"SPEECHCHANNEL ch1\n", ";\tSPEECHCHANNEL\tch1\n", {}},
      {"TEMPO 120\n", ";\tTEMPO\t120\n", {}},
      {"SAMPLERATE 8000\n", ";\tSAMPLERATE\t8000\n", {}},
      {"CHIP r720\n", "\tCHIP\t65C02\n", {}},
      {"CHIP R6502Based\n", "\tCHIP\t65C02\n", {}},
      {"CHIP R720D\n", "", {"3 main.cw(1) Error: (1)Not support chip body"}},
      {"CHIP Z80\n", "", {"3 main.cw(1) Error: (1)Not support chip body"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    window.lines.clear();
    EXPECT_EQ(TranslateText(c.script), c.output);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(result, c.messages.empty() ? 1 : 0);
  }
}

TEST_F(MessagesTest, AMissingScriptIsReportedAndNothingIsWritten) {
  const std::string missing = dir.Path() + "missing.cw";
  EXPECT_EQ(Translate(missing), 0);
  EXPECT_EQ(Messages(), Lines{"3 missing.cw(0) Error: file not found!"});
  EXPECT_FALSE(platform::FileExists(missing + ".APP"));
  EXPECT_EQ(block.includeList, nullptr);
  EXPECT_EQ(block.dependencyList, nullptr);

  // A folder is no script either, and an empty path names none.
  window.lines.clear();
  platform::CreateDirectories(dir.Path() + "folder.cw");
  EXPECT_EQ(Translate(dir.Path() + "folder.cw"), 0);
  EXPECT_EQ(Translate(""), 0);
  EXPECT_EQ(Messages(), (Lines{"3 folder.cw(0) Error: is a folder, not a file!",
                               "3 (0) Error: file not found!"}));
  EXPECT_FALSE(platform::FileExists(dir.Path() + "folder.cw.APP"));
}

// However deep the folder, the reason reaches the host whole: a file of its
// own goes in the line's file field, a file named for a line comes before
// the reason and loses its front when the record cannot hold both.
TEST_F(MessagesTest, ALongPathNeverCutsTheReasonOff) {
  // The script's path is 244 characters long wherever the scratch folder
  // lies: its outputs' paths stay within 259.
  std::string deep;
  // The cap of 200 keeps the unsigned subtraction from wrapping: 244 - 7 - 200 still leaves 37
  // characters for folders.
  size_t rest = 244 - std::string("main.cw").size() - std::min<size_t>(dir.Path().size(), 200);
  for (char letter = 'a'; rest > 0; ++letter) {
    size_t part = std::min<size_t>(rest - 1, 110);
    // With 112 characters left, a part of 110 and its slash would leave 1, room for a slash alone.
    // A part of 109 leaves 2, enough for a letter and its slash.
    if (rest - part - 1 == 1) --part;  // never an empty folder name
    deep += std::string(part, letter) + "/";
    rest -= part + 1;
  }
  const std::string script = Write(deep + "main.cw", "INCLUDE blocked.inc\n");
  Write(deep + "blocked.inc", "STMT never\n");
  // A folder that already has the name of the include's output makes opening that output fail.
  platform::CreateDirectories(dir.Path() + deep + "blocked.inc.APP");
  SetSearchFolders(dir.Path() + deep);
  ASSERT_GT(script.size(), 240u);
  EXPECT_EQ(Translate(script), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  // The name comes first and gives up its front to the reason.
  const std::string text = window.lines[0].text;
  const std::string tail = "/blocked.inc.APP open file error!";
  EXPECT_LE(text.size(), 255u);
  // These 13 characters are "Error: " (7), the line "(1)" (3) and the dots that stand for the lost
  // front (3).
  EXPECT_EQ(text.substr(0, 13), "Error: (1)...");
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(window.lines[0].file, script);

  window.lines.clear();
  // The first run may have left a file of this name, which would keep the folder from being
  // created.
  std::remove((script + ".APP").c_str());
  ASSERT_TRUE(platform::CreateDirectories(script + ".APP"));
  EXPECT_EQ(Translate(script), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text, "Error: file open error!");
  EXPECT_EQ(window.lines[0].file, script + ".APP");
}

TEST_F(MessagesTest, AnOutputThatCannotBeMadeIsReported) {
  const std::string script = Write("main.cw", "STMT a\n");
  platform::CreateDirectories(script + ".APP");
  EXPECT_EQ(Translate(script), 0);
  EXPECT_EQ(Messages(), Lines{"3 main.cw.APP(0) Error: file open error!"});
  EXPECT_EQ(block.includeList, nullptr);
}

TEST_F(MessagesTest, AParserThatCannotBeMadeIsReported) {
  app.failParser = true;
  const std::string script = Write("main.cw", "STMT a\n");
  EXPECT_EQ(Translate(script), 0);
  EXPECT_EQ(Messages(), Lines{"3 main.cw(0) Error: new C_AppParser() error!"});
  EXPECT_FALSE(platform::FileExists(script + ".APP"));
}

TEST_F(MessagesTest, AFailedWriteKeepsTheEarlierOutput) {
  const std::string script = Write("main.cw", "STMT a\n");
  Write("main.cw.APP", "earlier output\n");
  platform::FileFaults faults;
  faults.failWriteAfterBytes = 3;
  // Only paths that contain this text are hit, so reading the script is unaffected.
  faults.pathContains = "main.cw.APP";
  platform::SetFileFaults(&faults);
  const int written = Translate(script);
  // The faults are switched off before Read opens the same path and before the local object goes
  // away.
  platform::SetFileFaults(nullptr);
  EXPECT_EQ(written, 0);
  // The old text must survive whole: an output cut off after 3 bytes must not take its place.
  EXPECT_EQ(Read(script + ".APP"), "earlier output\n");
  EXPECT_EQ(Messages(), Lines{"3 main.cw.APP(0) Error: file write error!"});
}

}  // namespace

// INCLUDE files: found in the search folders, translated into their own
// ".APP" beside them, each once per run; failures leave the including file
// going on at its own next line.
#include "TranslatorFixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class IncludeTest : public TranslatorTest {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    SetSearchFolders(dir.Path() + "inc1," + dir.Path() + "inc2");
  }
  std::string IncludeLine(const std::string& path) { return "\tINCLUDE\t\"" + path + ".APP\"\n"; }
};

TEST_F(IncludeTest, NestedIncludesEachGetTheirOwnOutput) {
  const std::string a = Write("inc1/a.inc", "STMT in a\nINCLUDE \"b.inc\"\nERROR a3\n");
  const std::string b = Write("inc2/b.inc", "ERROR b1\nSTMT in b\n");
  const std::string main = Write("main.cw", "INCLUDE a.inc\nERROR main2\n");

  EXPECT_EQ(Translate(main), 0);  // the ERROR statements fail
  EXPECT_EQ(Read(main + ".APP"), IncludeLine(a) + kTrailers);
  EXPECT_EQ(Read(a + ".APP"), "\tSTMT\tin a\n" + IncludeLine(b));
  EXPECT_EQ(Read(b + ".APP"), "\tSTMT\tin b\n");
  // Each message names the file and line it came from.
  EXPECT_EQ(Messages(), (Lines{"3 b.inc(1) Error: (1)b1", "3 a.inc(3) Error: (3)a3",
                               "3 main.cw(2) Error: (2)main2"}));
  EXPECT_EQ(window.lines[0].file, b);
  ASSERT_NE(block.includeList, nullptr);
  EXPECT_EQ(std::string(block.includeList), a + "," + b);
  EXPECT_EQ(app.GetIncludeDepth(), 0u);
}

TEST_F(IncludeTest, FailedIncludesAreReportedAndTheIncludingFileGoesOn) {
  const std::string x = Write("inc1/x.inc", "STMT x\n");
  Write("inc1/blocked.inc", "STMT never\n");
  // Tests run as root: a folder in the output's place is what stops it.
  platform::CreateDirectories(dir.Path() + "inc1/blocked.inc.APP");
  struct Case {
    const char* script;
    std::string output;
    Lines messages;
  } const cases[] = {
      {"INCLUDE nope.inc\nERROR two\n", "\tINCLUDE\tnope.inc\n",
       {"3 main.cw(1) Error: (1)nope.inc include file not found!", "3 main.cw(2) Error: (2)two"}},
      {"INCLUDE x.inc\nINCLUDE X.INC\nERROR three\n", IncludeLine(x) + "\tINCLUDE\tX.INC\n",
       {"3 main.cw(2) Error: (2)X.INC file include again!", "3 main.cw(3) Error: (3)three"}},
      {"INCLUDE blocked.inc\nERROR two\n", "\tINCLUDE\tblocked.inc\n",
       {"3 main.cw(1) Error: (1)" + dir.Path() + "inc1/blocked.inc.APP open file error!",
        "3 main.cw(2) Error: (2)two"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    window.lines.clear();
    EXPECT_EQ(TranslateText(c.script), c.output);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(app.GetIncludeDepth(), 0u);
  }
}

TEST_F(IncludeTest, AnIncludedFileThatCannotBeOpenedLeavesTheIncludingFileGoingOn) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizers' own checks need free descriptors (a pipe per check), so
  // the limit below would fail them rather than the open; the plain build
  // runs this test.
  GTEST_SKIP() << "needs a descriptor limit that the sanitizer runtime cannot work under";
#endif
  const std::string x = Write("inc1/x.inc", "STMT never\n");
  const std::string main = Write("main.cw", "INCLUDE x.inc\nERROR two\nSTMT after\n");
  // Tests run as root, so the file's mode bits cannot stop the open; a
  // limit on open files can. The script and its output take the two
  // lowest free descriptors; the included file would need the third.
  int free[3];
  for (int& fd : free) fd = ::open("/dev/null", O_RDONLY);
  for (int fd : free) ::close(fd);
  ASSERT_TRUE(free[0] >= 0 && free[0] < free[1] && free[1] < free[2]);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(free[2]);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  const int translated = Translate(main);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_EQ(translated, 0);
  EXPECT_EQ(Read(main + ".APP"), "\tINCLUDE\tx.inc\n\tSTMT\tafter\n" + std::string(kTrailers));
  EXPECT_EQ(Messages(), (Lines{"3 main.cw(1) Error: (1)" + x + " open file error!",
                               "3 main.cw(2) Error: (2)two"}));
  EXPECT_FALSE(platform::FileExists(x + ".APP"));
  EXPECT_EQ(app.GetIncludeDepth(), 0u);
  // Not opened, so not included: the list names no file.
  EXPECT_STREQ(block.includeList, "");
}

TEST_F(IncludeTest, AnIncludeCycleIsCutWhereItCloses) {
  const std::string a = Write("inc1/a.inc", "STMT a1\nINCLUDE b.inc\nSTMT a3\n");
  const std::string b = Write("inc2/b.inc", "INCLUDE a.inc\nSTMT b2\n");
  const std::string main = Write("main.cw", "INCLUDE a.inc\nSTMT m2\n");
  EXPECT_EQ(Translate(main), 0);
  EXPECT_EQ(Read(main + ".APP"), IncludeLine(a) + "\tSTMT\tm2\n" + kTrailers);
  EXPECT_EQ(Read(a + ".APP"), "\tSTMT\ta1\n" + IncludeLine(b) + "\tSTMT\ta3\n");
  EXPECT_EQ(Read(b + ".APP"), "\tINCLUDE\ta.inc\n\tSTMT\tb2\n");
  EXPECT_EQ(Messages(), Lines{"3 b.inc(1) Error: (1)a.inc file include again!"});
  EXPECT_EQ(std::string(block.includeList), a + "," + b);
  EXPECT_EQ(app.GetIncludeDepth(), 0u);
}

TEST_F(IncludeTest, TheScriptCannotIncludeItself) {
  const std::string main = Write("main.cw", "INCLUDE " + dir.Path() + "main.cw\nSTMT kept\n");
  EXPECT_EQ(Translate(main), 0);
  EXPECT_EQ(Read(main + ".APP"), "\tINCLUDE\t" + main + "\n\tSTMT\tkept\n" + kTrailers);
  EXPECT_EQ(Messages(), Lines{"3 main.cw(1) Error: (1)" + main + " file include again!"});
}

TEST_F(IncludeTest, PathsThatEndAlikeAreDifferentFiles) {
  // The deeper path holds the whole shallow path within it.
  const std::string deep = Write("a" + dir.Path() + "b/x.inc", "STMT deep\n");
  const std::string shallow = Write("b/x.inc", "STMT shallow\n");
  EXPECT_EQ(TranslateText("INCLUDE " + deep + "\nINCLUDE " + shallow + "\n"),
            IncludeLine(deep) + IncludeLine(shallow));
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(block.includeList), deep + "," + shallow);
}

TEST_F(IncludeTest, SearchFoldersAreTriedInOrderAndPathsKeepTheirRealCase) {
  const std::string first = Write("inc1/Both.inc", "STMT first\n");
  Write("inc2/Both.inc", "STMT second\n");
  EXPECT_EQ(TranslateText("INCLUDE BOTH.INC\n"), IncludeLine(first));
  EXPECT_EQ(Read(first + ".APP"), "\tSTMT\tfirst\n");
  EXPECT_EQ(std::string(block.includeList), first);
}

TEST_F(IncludeTest, WithoutSearchFoldersOnlyANameWithItsFolderIsFound) {
  block.searchFolders = nullptr;
  const std::string x = Write("inc1/x.inc", "STMT x\n");
  EXPECT_EQ(TranslateText("INCLUDE x.inc\nINCLUDE " + x + "\n"),
            "\tINCLUDE\tx.inc\n" + IncludeLine(x));
  EXPECT_EQ(Messages(), Lines{"3 main.cw(1) Error: (1)x.inc include file not found!"});
}

TEST_F(IncludeTest, ContinuationLinesOfAnIncludeStayInTheIncludingOutput) {
  const std::string x = Write("inc1/x.inc", "STMT x\n");
  EXPECT_EQ(TranslateText("INCLUDE \\\n x.inc\nSTMT after\n"),
            IncludeLine(x) + ";reserve continue line space\n\tSTMT\tafter\n");
  EXPECT_EQ(Read(x + ".APP"), "\tSTMT\tx\n");
}

}  // namespace

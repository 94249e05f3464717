// The CueWeave builder stand-in PFWizardK640x, opened from the output folder.
#include "ServiceLibrary.h"
#include "common/MessageCapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Each test loads the builder library afresh and talks to one builder object. Open chooses the
// chip and the window that receives messages, and MakeProjectFile, OpenPage and GenerateModules
// refuse to work until it has succeeded. Refusals are therefore checked twice, by the answer 0 and
// by the lines caught in window. TearDown releases the builder and expects no live object.
class CueWeaveBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.Loaded()) << dlerror();
    builder = library.Create<I_CueWeaveBuilder>();
    ASSERT_NE(builder, nullptr);
  }
  void TearDown() override {
    if (builder) builder->Release();
    EXPECT_EQ(library.Live(), 0);
  }

  ServiceLibrary library{"PFWizardK640x"};
  I_CueWeaveBuilder* builder = nullptr;
  RecordingWindow window;
  TempFolder folder;
};

TEST_F(CueWeaveBuilderTest, PutsTheChipTextInPlaceOfEveryMarker) {
  struct Case {
    const char* chipText;
    std::string templateText, expected;
  } cases[] = {
      {"R720D", "CHIP $(CHIP)\n; for $(CHIP)$(CHIP)\n", "CHIP R720D\n; for R720DR720D\n"},
      {"K640L330-A", "$(CHIP)", "K640L330-A"},
      {"R720D", "no marker $(CHI\n", "no marker $(CHI\n"},
      {"R720D", "", ""},
  };
  for (const Case& c : cases) {
    // The builder is opened again for each case without a Close between, so a new Open has to
    // replace the chip text. That text is inserted whole, with its suffix, as K640L330-A shows.
    ASSERT_EQ(builder->Open(&window, c.chipText), 1) << c.chipText;
    std::string source = folder.Write("Template.cwf", c.templateText);
    std::string project = folder / "Demo.cwf";
    // Every case writes to the same Demo.cwf. The last one has an empty template, so the text left
    // by the case before it must be gone and not just overwritten from the start.
    EXPECT_EQ(builder->MakeProjectFile(nullptr, source.c_str(), project.c_str(), 0), 1);
    EXPECT_EQ(ReadText(project), c.expected) << c.templateText;
  }
  EXPECT_TRUE(window.lines.empty());
}

// The text, table and parameter files are made again at every build: a
// link in their place is replaced and the file it names stays as it was.
// The CueWeave source is the user's: a link to it is followed.
TEST_F(CueWeaveBuilderTest, ALinkInPlaceOfAMadeFileIsReplacedUnlessItIsTheSource) {
  ASSERT_EQ(builder->Open(&window, "R720D"), 1);
  const std::string source = folder.Write("Template.tpl", "; for $(CHIP)\n");
  struct Case {
    const char* name;
    // True where the link must survive and the text go through it to the outside file. The
    // upper-case extension of Demo.CWF must count as a CueWeave source too.
    bool followed;
  } cases[] = {
      {"CWParam.h", false}, {"CWTable.h", false}, {"CWText.txt", false}, {"Demo.CWF", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string outside = folder.Write(std::string("outside-") + c.name, "notes\n");
    const std::string project = folder / c.name;
    ASSERT_EQ(symlink(outside.c_str(), project.c_str()), 0);
    EXPECT_EQ(builder->MakeProjectFile(nullptr, source.c_str(), project.c_str(), 0), 1);
    struct stat st;
    // lstat looks at the link itself, where stat would report the file it names and could not tell
    // the two outcomes apart.
    ASSERT_EQ(lstat(project.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.followed);
    EXPECT_EQ(ReadText(project), "; for R720D\n");
    // Reading the project gives the new text in both outcomes, so the outside file decides: it
    // changes through a followed link and keeps "notes" when the link was replaced.
    EXPECT_EQ(ReadText(outside), c.followed ? "; for R720D\n" : "notes\n");
  }
}

TEST_F(CueWeaveBuilderTest, RefusedRequestsLeaveTheProjectFile) {
  std::string source = folder.Write("Template.cwf", "$(CHIP)");
  std::string project = folder.Write("Demo.cwf", "previous");
  // This request comes before Open on purpose, so it must stay above the Open call below.
  EXPECT_EQ(builder->MakeProjectFile(nullptr, source.c_str(), project.c_str(), 0), 0)
      << "made before a chip was opened";
  ASSERT_EQ(builder->Open(&window, "R720D"), 1);
  ASSERT_TRUE(platform::CreateDirectory(folder / "Folder.cwf"));
  struct Case {
    const char* what;
    std::string source, destination;
  } cases[] = {
      {"missing template", folder / "Missing.cwf", project},
      {"template is a folder", folder / "Folder.cwf", project},
      {"no template", "", project},
      {"no project file", source, ""},
      {"missing folder", source, folder / "None/Demo.cwf"},
  };
  for (const Case& c : cases) {
    window.lines.clear();
    EXPECT_EQ(builder->MakeProjectFile(nullptr, c.source.c_str(), c.destination.c_str(), 0), 0)
        << c.what;
    // A refusal reports one line, no more and no less; the list is cleared before each case so
    // that the count belongs to that case.
    EXPECT_EQ(window.lines.size(), 1u) << c.what;
  }
  EXPECT_EQ(ReadText(project), "previous");
  // The missing destination folder must not be created on the way to the refusal.
  EXPECT_FALSE(platform::PathFileExists(folder / "None"));
}

TEST_F(CueWeaveBuilderTest, OpensOnlyChipsOfTheChipTable) {
  EXPECT_EQ(builder->Open(&window, "R999-X"), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  // R999-X is reported as R999: the part from the dash on is not used for the table lookup.
  EXPECT_EQ(window.lines[0].text, "Error: PFWizardK640x: chip R999 is not in the chip table");
  std::string source = folder.Write("Template.cwf", "$(CHIP)");
  // A refused Open leaves the builder without a chip, so this valid template gives no file.
  EXPECT_EQ(builder->MakeProjectFile(nullptr, source.c_str(), (folder / "Demo.cwf").c_str(), 0), 0);
  EXPECT_FALSE(platform::FileExists(folder / "Demo.cwf"));
}

}  // namespace

namespace {

// The operations the build object reaches for tool lines, forwarded values
// and its settings page.
TEST_F(CueWeaveBuilderTest, ToolLinesForwardAndPage) {
  // The answer is 1 when the line starts with a path ending in .cwf in either case. The buffer
  // then holds that path without leading blanks or what follows it. Demo.cwfx fails because the
  // extension goes on after cwf.
  const struct {
    const char* line;
    int32_t answer;
    const char* buffer;
  } cases[] = {
      {"Demo.cwf(12): Error: bad", 1, "Demo.cwf"},
      {"  sub/Demo.CWF: note", 1, "sub/Demo.CWF"},
      {"main.asm(3) Error: x", 0, ""},
      {"Demo.cwfx(1)", 0, ""},
  };
  for (const auto& c : cases) {
    char buffer[1024] = "";
    EXPECT_EQ(builder->HandleToolMessage(buffer, c.line, sizeof buffer), c.answer) << c.line;
    EXPECT_STREQ(buffer, c.buffer);
  }
  EXPECT_EQ(builder->HandleToolMessage(nullptr, "Demo.cwf", 1024), 0);
  char text[1024] = "";
  EXPECT_EQ(builder->Forward(7, text, sizeof text), 1);
  EXPECT_STREQ(text, "PFWizardK640x 7");
  EXPECT_EQ(builder->Forward(7, nullptr, 1024), 0);
  EXPECT_EQ(builder->OpenPage(0), 0);  // no chip opened
  ASSERT_EQ(builder->Open(&window, "R720D"), 1);
  window.lines.clear();
  EXPECT_EQ(builder->OpenPage(0), 1);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text, "PFWizardK640x: Synthesis page of R720D");
  builder->Close();
  // Close drops the chip, so the page that opened just before is refused again.
  EXPECT_EQ(builder->OpenPage(0), 0);
}

// The callback is a plain function without arguments, so it has no way to reach the test object
// and counts here. The test resets the counter for each case.
int g_builderRefreshes = 0;
int32_t CountBuilderRefresh() {
  ++g_builderRefreshes;
  return 1;
}

// The refresh callback follows each module list given, never a refused
// one; a null callback clears it.
TEST_F(CueWeaveBuilderTest, TheRefreshCallbackFollowsEachModuleListGiven) {
  const std::string text = folder / "Demo.txt";
  struct Case {
    bool open;
    PFN_ServiceRefresh callback;
    uint32_t size;
    int32_t result;
    int calls;
  } cases[] = {
      {true, &CountBuilderRefresh, 64, 1, 1},
      {false, &CountBuilderRefresh, 64, 0, 0},  // no chip opened
      {true, &CountBuilderRefresh, 4, 0, 0},    // the names do not fit
      {true, nullptr, 64, 1, 0},         // cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.open ? " open" : " closed"));
    // Puts every case in the same closed state, whatever the case before it did.
    builder->Close();
    if (c.open) {
      ASSERT_EQ(builder->Open(&window, "K640L330"), 1);
    }
    // A working callback is set first, so that the last case shows null removing it; otherwise no
    // calls would prove nothing. Both settings are accepted without an open chip.
    EXPECT_EQ(builder->SetRefreshCallback(&CountBuilderRefresh, text.c_str(), folder.Path().c_str()), 1);
    EXPECT_EQ(builder->SetRefreshCallback(c.callback, text.c_str(), "Source Files"), 1);
    g_builderRefreshes = 0;
    std::string buffer(c.size, 'x');
    // The size passed is the real size of the buffer. With 4 bytes the answer is 0 and no callback
    // follows, while a cleared callback still lets the list be given with answer 1.
    EXPECT_EQ(builder->GenerateModules(0, 0, buffer.data(), c.size, "Speech.lib"), c.result);
    EXPECT_EQ(g_builderRefreshes, c.calls);
  }
}

}  // namespace

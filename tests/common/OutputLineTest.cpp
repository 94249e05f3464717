// Output lines, message boxes and console lines, checked on a recording
// window and a scripted box answerer.
#include "common/CUMsgHandler.h"
#include "common/CommonStrings.h"
#include "common/OutputLine.h"
#include "platform/Module.h"

#include "common/MessageCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

// Calls a "V" routine through a variadic wrapper.
platform::LRESULT OutputVia(C_CUMsgHandler& handler, int kind, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// OutputV takes a va_list, which a test can only make inside a variadic function. The format
// attribute above lets the compiler check the arguments against the format.
platform::LRESULT OutputVia(C_CUMsgHandler& handler, int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  platform::LRESULT result = handler.OutputV(kind, format, args);
  va_end(args);
  return result;
}

int PrintConsole(int mode, int kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Note the changed order: PrintConsoleLineV wants the format before the kind.
int PrintConsole(int mode, int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = PrintConsoleLineV(mode, "caption", format, kind, args);
  va_end(args);
  return result;
}

// The format is found by its number at run time, so the compiler cannot check these arguments.
// They must match the placeholders of the numbered text.
platform::LRESULT OutputByIdVia(platform::HWND wnd, int kind, platform::UINT id, ...) {
  va_list args;
  va_start(args, id);
  platform::LRESULT result = OutputByIdV(wnd, kind, id, args);
  va_end(args);
  return result;
}

}  // namespace

// The offsets leave 256 bytes for each text: file runs from 4 to 260, the line number takes 4
// bytes up to 264, and text runs from there to 520. Changing a field's size or order breaks
// whoever reads the record by this layout.
TEST(OutputLineTest, RecordLayoutIsTheDocumentedOne) {
  EXPECT_EQ(offsetof(tagOutputLine, file), 4u);
  EXPECT_EQ(offsetof(tagOutputLine, line), 260u);
  EXPECT_EQ(offsetof(tagOutputLine, text), 264u);
  EXPECT_EQ(sizeof(tagOutputLine), 520u);
  EXPECT_EQ(WM_OUTPUT_LINE, 0x464u);
}

// Only kinds 2 and 3 add a prefix; 0 and 6 pass the text unchanged, and the kind itself arrives as
// sent. The 77 given to the window comes back from SendOutputLine, so the caller sees the window's
// own answer.
TEST(OutputLineTest, KindsGetTheirPrefixAndFieldsArriveAsSent) {
  struct Case {
    int kind;
    const char* expected;
  };
  const Case cases[] = {{1, "x"}, {2, "Warning: x"}, {3, "Error: x"}, {6, "x"}, {0, "x"}};
  for (const Case& c : cases) {
    RecordingWindow wnd(77);
    EXPECT_EQ(SendOutputLine(&wnd, c.kind, "x", "src/main.asm", 12), 77) << c.kind;
    ASSERT_EQ(wnd.lines.size(), 1u);
    EXPECT_EQ(wnd.lines[0].kind, c.kind);
    EXPECT_EQ(wnd.lines[0].text, c.expected);
    EXPECT_EQ(wnd.lines[0].file, "src/main.asm");
    EXPECT_EQ(wnd.lines[0].line, 12);
    EXPECT_EQ(wnd.wParams[0], 0u);
  }
}

// A 256-byte field holds 255 characters and the closing zero. "Error: " takes 7 of them, which
// leaves 248 of the 300 letters; the file has no prefix and keeps 255.
TEST(OutputLineTest, LongTextAndFileAreCutTo255WithThePrefixCounted) {
  RecordingWindow wnd;
  std::string text(300, 'a');
  std::string file(300, 'f');
  SendOutputLine(&wnd, OUTPUT_ERROR, text.c_str(), file.c_str(), 3);
  ASSERT_EQ(wnd.lines.size(), 1u);
  EXPECT_EQ(wnd.lines[0].text, "Error: " + std::string(255 - 7, 'a'));
  EXPECT_EQ(wnd.lines[0].file, std::string(255, 'f'));
}

// Null text and null file both arrive as empty texts, and the line number is passed on even though
// there is no file to go with it.
TEST(OutputLineTest, NullFileArrivesEmptyWithTheCallersLine) {
  RecordingWindow wnd;
  SendOutputLine(&wnd, OUTPUT_INFO, nullptr, nullptr, 42);
  ASSERT_EQ(wnd.lines.size(), 1u);
  EXPECT_EQ(wnd.lines[0].file, "");
  EXPECT_EQ(wnd.lines[0].text, "");
  EXPECT_EQ(wnd.lines[0].line, 42);
}

TEST(OutputLineTest, NullOrDestroyedWindowFailsSilently) {
  EXPECT_EQ(SendOutputLine(nullptr, OUTPUT_ERROR, "x", nullptr, 0), 0);
  // The pointer is kept past the window's lifetime on purpose. A result of 5 would mean the dead
  // window had still answered.
  platform::HWND gone;
  {
    RecordingWindow wnd(5);
    gone = &wnd;
  }
  EXPECT_EQ(SendOutputLine(gone, OUTPUT_ERROR, "x", nullptr, 0), 0);
}

// The same numbered text goes through the va_list routine and the variadic one. Lines sent by
// number carry no source position: the file is empty and the line is 0.
TEST(OutputLineTest, OutputByIdFormatsTheNumberedText) {
  RecordingWindow wnd;
  OutputByIdVia(&wnd, OUTPUT_WARNING, IDS_CU_FILE_MISSING, "a.inc");
  OutputByIdVia(&wnd, OUTPUT_ERROR, 0);
  OutputById(&wnd, OUTPUT_INFO, IDS_CU_DIR_MISSING, "out");
  ASSERT_EQ(wnd.lines.size(), 3u);
  EXPECT_EQ(wnd.lines[0].text, "Warning: File [a.inc] does not exist.");
  EXPECT_EQ(wnd.lines[0].file, "");
  EXPECT_EQ(wnd.lines[0].line, 0);
  // Number 0 still sends a line: only the prefix of its kind.
  EXPECT_EQ(wnd.lines[1].text, "Error: ");
  EXPECT_EQ(wnd.lines[2].text, "Directory [out] does not exist.");
}

// The limit of 1024 applies to the formatted text, so it is the 2000 letters put in for %s that
// get cut, not the format. It is separate from the 255 of an output line.
TEST(OutputLineTest, FormattedTextsStopAt1024Characters) {
  std::string big(2000, 'z');
  ScriptedBoxes boxes;
  ShowMessageBoxF(nullptr, "cap", "%s", platform::MB_OK, big.c_str());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, std::string(1024, 'z'));
}

TEST(OutputLineTest, HandlerSendsToItsWindow) {
  RecordingWindow wnd;
  C_CUMsgHandler handler;
  EXPECT_EQ(handler.GetWindow(), nullptr);
  handler.SetWindow(&wnd);
  OutputVia(handler, OUTPUT_WARNING, "%d left", 3);
  ASSERT_EQ(wnd.lines.size(), 1u);
  EXPECT_EQ(wnd.lines[0].text, "Warning: 3 left");
}

// The argument after the format changes its meaning with the mode: a line kind for REPORT_OUTPUT,
// a box type for REPORT_MSGBOX. The result changes too: 0 when nothing is reported, 1 for a line
// sent, and the pressed button for a box.
TEST(OutputLineTest, ReportMessageRoutesByMode) {
  RecordingWindow wnd;
  C_CUMsgHandler handler;
  handler.SetWindow(&wnd);
  // The silent and unknown modes show no box and so leave this single answer for the yes/no box at
  // the end.
  ScriptedBoxes boxes({platform::IDNO});

  // Silent and unknown modes show and send nothing.
  EXPECT_EQ(ReportMessage(&handler, REPORT_SILENT, "cap", "quiet %d", 0, 1), 0);
  EXPECT_EQ(ReportMessage(&handler, 4, "cap", "quiet %d", 0, 1), 0);
  EXPECT_TRUE(wnd.lines.empty());
  EXPECT_TRUE(boxes.boxes.empty());

  EXPECT_EQ(ReportMessage(&handler, REPORT_OUTPUT, "cap", "line %d", OUTPUT_ERROR, 2), 1);
  ASSERT_EQ(wnd.lines.size(), 1u);
  EXPECT_EQ(wnd.lines[0].text, "Error: line 2");

  EXPECT_EQ(ReportMessage(&handler, REPORT_MSGBOX, "cap", "box %s", platform::MB_YESNO, "b"),
            platform::IDNO);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "cap");
  EXPECT_EQ(boxes.boxes[0].text, "box b");
  // The handler's window serves twice: it receives the output lines and owns the message boxes.
  EXPECT_EQ(boxes.boxes[0].owner, &wnd);
  EXPECT_EQ(boxes.boxes[0].type, platform::MB_YESNO);
}

// Only the box uses the caption. The output line's "Error: " comes from its kind, and if the
// caption were added as well the prefix would appear twice.
TEST(OutputLineTest, ReportMessageByIdLoadsBothTexts) {
  ScriptedBoxes boxes;
  RecordingWindow wnd;
  C_CUMsgHandler handler;
  handler.SetWindow(&wnd);
  ReportMessageById(&handler, REPORT_MSGBOX, IDS_CU_ERROR, IDS_CU_MAKE_DIR_FAIL, platform::MB_OK,
                    "/x/y");
  ReportMessageById(&handler, REPORT_OUTPUT, IDS_CU_ERROR, IDS_CU_MAKE_DIR_FAIL, OUTPUT_ERROR,
                    "/x/y");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Error: ");
  EXPECT_EQ(boxes.boxes[0].text, "Fail to make directory [/x/y].");
  ASSERT_EQ(wnd.lines.size(), 1u);
  EXPECT_EQ(wnd.lines[0].text, "Error: Fail to make directory [/x/y].");
}

// 65000 has no text in the table, so the caption becomes the path of the running program. The
// message has its own number and is not affected.
TEST(OutputLineTest, MissingCaptionNumberFallsBackToTheExecutablePath) {
  ScriptedBoxes boxes;
  EXPECT_EQ(ShowMessageBoxByIdFree(nullptr, 65000, IDS_CU_FILE_MISSING, platform::MB_OK, "f"),
            platform::IDOK);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, platform::GetExecutablePath());
  EXPECT_EQ(boxes.boxes[0].text, "File [f] does not exist.");
}

// Without a handler there is no window to take the owner from, so the box is shown with a null
// owner.
TEST(OutputLineTest, ShowMessageBoxByIdFReturnsTheAnswerAndAcceptsNoHandler) {
  ScriptedBoxes boxes({platform::IDCANCEL});
  EXPECT_EQ(ShowMessageBoxByIdF(nullptr, IDS_CU_WARNING, IDS_CU_DIR_MISSING,
                                platform::MB_OKCANCEL, "d"),
            platform::IDCANCEL);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].owner, nullptr);
  EXPECT_EQ(boxes.boxes[0].caption, "Warning: ");
}

// The calls print one after another and the result is compared as one string. "disk full" running
// straight into "Warning: 7" shows that no line break is added, and "not shown" must be absent
// because its mode is not the console one.
TEST(OutputLineTest, ConsolePrintsOnlyInMode3WithThePrefixAndNoLineBreak) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(PrintConsole(REPORT_OUTPUT, OUTPUT_ERROR, "not %s", "shown"), 0);
  EXPECT_EQ(PrintConsole(REPORT_CONSOLE, OUTPUT_ERROR, "disk %s", "full"), 1);
  EXPECT_EQ(PrintConsole(REPORT_CONSOLE, OUTPUT_WARNING, "%d", 7), 1);
  // 3000 letters are well above the 1024 at which box texts stop, so a shared limit would show up
  // here.
  std::string big(3000, 'q');
  EXPECT_EQ(PrintConsole(REPORT_CONSOLE, OUTPUT_INFO, "%s", big.c_str()), 1);
  C_CUMsgHandler handler;
  // The caption IDS_CU_ERROR does not reach the console. OUTPUT_INFO adds no prefix either, so the
  // text follows the letters directly.
  ReportMessageById(&handler, REPORT_CONSOLE, IDS_CU_ERROR, IDS_CU_FILE_MISSING, OUTPUT_INFO, "k");
  std::string printed = testing::internal::GetCapturedStdout();
  // The console text is never cut.
  EXPECT_EQ(printed, "Error: disk fullWarning: 7" + big + "File [k] does not exist.");
}

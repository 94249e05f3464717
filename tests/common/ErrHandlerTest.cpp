/*
 * Tests two ways of reporting messages. C_CUErrHandler collects codes and formatted texts and
 * sends them to a window when Flush is called, in the mode set by SetOutput; the reporters built
 * on C_ErrBase format a numbered message and show it at once, as an output line or a message box.
 * The tests read the result back through a window that records output lines, or through a hook
 * that answers message boxes in place of the user. Both recorders must exist before the first
 * message goes out.
 */
#include "common/CUErrHandler.h"

#include "VtableSlot.h"
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Owns copies of an output record's fields. The defaulted comparison lets a test check a whole
// list of lines in one EXPECT_EQ.
struct Line {
  int32_t kind;
  std::string file;
  int32_t line;
  std::string text;
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and prints a failed comparison
// as readable records.
std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "{" << l.kind << ", \"" << l.file << "\", " << l.line << ", \"" << l.text << "\"}";
}

// Records this executable as the common library's module, so that the
// "Error: " and "Warning: " prefixes load from its string table.
void InitCommonModule() {
  // The function's own address serves as the lookup key, because its code is linked into this
  // executable.
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&InitCommonModule)));
}

// A host output window that copies every output line it receives.
class ErrRecordingWindow : public platform::Window {
 public:
  // Done here so that the prefixes can load before a test sends its first line to the window.
  ErrRecordingWindow() { InitCommonModule(); }
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM, platform::LPARAM lParam) override {
    if (msg == WM_OUTPUT_LINE) {
      const auto* record = reinterpret_cast<const tagOutputLine*>(lParam);
      // The record arrives only as a pointer in lParam, so its fields are copied during the call.
      // In the tests below, kind 3 is an error, 2 a warning and 1 information.
      lines.push_back({record->kind, record->file, record->line, record->text});
    }
    return 1;
  }
  std::vector<Line> lines;
};

// Records every message box and answers OK.
class BoxRecorder {
 public:
  BoxRecorder() {
    // The hook captures this, so it must not outlive the recorder; the destructor removes it.
    platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      return box.defaultId;
    });
  }
  ~BoxRecorder() { platform::SetMessageBoxAnswerer(nullptr); }
  std::vector<platform::MessageBoxRequest> boxes;
};

// Code 2 stands in two rows to show which one a lookup picks. Code 7 sits in the third row, so a
// count of 2 hides it.
const S_MsgTableRow kTable[] = {
    {0, "No error."},
    {2, "Chip item %s not support"},
    {7, "Parser parse equation fail!"},
    {2, "second row with code 2"},
};

// ---- C_CUErrHandler -----------------------------------------------------------

// Both families keep the slot order that components built apart rely on;
// under this ABI the destructor takes two slots, so C_ErrBase's reporters
// start at slot 2.
TEST(ErrHandlerSlots, KeepTheirNumbers) {
  // Adding a virtual function ahead of Flush, for example, would move it from slot 5 to 6 and fail
  // its case. Slots 1, 3 and 8 of I_CUErrHandler have no entry here.
  struct Case {
    size_t slot, expected;
  } cases[] = {
      {VtableSlot(&I_CUErrHandler::GetCount), 0},
      {VtableSlot(&I_CUErrHandler::GetTextAt), 2},
      {VtableSlot(&I_CUErrHandler::SetSourceLocation), 4},
      {VtableSlot(&I_CUErrHandler::Flush), 5},
      {VtableSlot(&I_CUErrHandler::Clear), 6},
      {VtableSlot(&I_CUErrHandler::ReportFromTable), 7},
      {VtableSlot(&I_CUErrHandler::ReportV), 9},
      {VtableSlot(&I_CUErrHandler::ReportF), 10},
      {VtableSlot(&C_ErrBase::ReportError), 2},
      {VtableSlot(&C_ErrBase::ReportWarning), 3},
      {VtableSlot(&C_ErrBase::Show), 4},
      {VtableSlot(&C_ErrBase::Output), 5},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].slot, cases[i].expected) << "case " << i;
  }
}

TEST(CUErrHandler, CollectsCodesAndFormattedTextsInOrder) {
  C_CUErrHandler handler;
  EXPECT_EQ(handler.ReportF(5, "value %d of %s", 3, "x"), 1);
  EXPECT_EQ(handler.ReportFromTableF(kTable, 4, 2, "R720D"), 1);
  ASSERT_EQ(handler.GetCount(), 2);
  uint32_t code = 0;
  EXPECT_TRUE(handler.GetCodeAt(0, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(handler.GetCodeAt(1, &code));
  EXPECT_EQ(code, 2u);
  EXPECT_STREQ(handler.GetTextAt(0), "value 3 of x");
  EXPECT_STREQ(handler.GetTextAt(1), "Chip item R720D not support");  // the first row wins
  EXPECT_FALSE(handler.GetCodeAt(2, &code));
  EXPECT_EQ(handler.GetTextAt(2), nullptr);
  EXPECT_EQ(handler.GetTextAt(-1), nullptr);
}

TEST(CUErrHandler, CodeMissingFromTableReportsNothing) {
  C_CUErrHandler handler;
  EXPECT_EQ(handler.ReportFromTableF(kTable, 4, 9), 0);
  EXPECT_EQ(handler.ReportFromTableF(kTable, 2, 7), 0);  // row 3 lies beyond the count
  EXPECT_EQ(handler.GetCount(), 0);
}

// The text goes in through "%s", so the formatted result is what gets cut: 3000 characters become
// 2047, still ended by a null.
TEST(CUErrHandler, TextIsCutAt2047Characters) {
  C_CUErrHandler handler;
  std::string longText(3000, 'a');
  handler.ReportF(1, "%s", longText.c_str());
  EXPECT_EQ(std::string(handler.GetTextAt(0)), std::string(2047, 'a'));
}

// Output and location are set after both reports and still apply to them, so they are read at
// flush time and shared by all collected messages.
TEST(CUErrHandler, FlushModeTwoSendsOneLinePerMessageWithTheLocation) {
  ErrRecordingWindow window;
  C_CUErrHandler handler;
  handler.ReportF(1, "a");
  handler.ReportF(2, "b");
  handler.SetOutput(ERR_OUTPUT_LINES, OUTPUT_ERROR, &window);
  handler.SetSourceLocation("main.asm", 12);
  handler.Flush();
  EXPECT_EQ(window.lines, (std::vector<Line>{{3, "main.asm", 12, "Error: a"},
                                            {3, "main.asm", 12, "Error: b"}}));
  EXPECT_EQ(handler.GetCount(), 2);  // the collection stays after a flush
}

TEST(CUErrHandler, FlushModeTwoWithoutLocationSendsNoFileAndLineZero) {
  ErrRecordingWindow window;
  C_CUErrHandler handler;
  handler.ReportF(1, "a");
  handler.SetOutput(ERR_OUTPUT_LINES, OUTPUT_WARNING, &window);
  handler.Flush();
  EXPECT_EQ(window.lines, (std::vector<Line>{{2, "", 0, "Warning: a"}}));
}

// The line number 4 survives although the name is null. Information lines carry no prefix.
TEST(CUErrHandler, NullLocationNameIsEmptyText) {
  ErrRecordingWindow window;
  C_CUErrHandler handler;
  handler.ReportF(1, "a");
  handler.SetOutput(ERR_OUTPUT_LINES, OUTPUT_INFO, &window);
  handler.SetSourceLocation(nullptr, 4);
  handler.Flush();
  EXPECT_EQ(window.lines, (std::vector<Line>{{1, "", 4, "a"}}));
}

// Each text is followed by a newline, the last one too.
TEST(CUErrHandler, FlushModeOneJoinsTextsIntoOneInformationLine) {
  ErrRecordingWindow window;
  C_CUErrHandler handler;
  handler.ReportF(1, "a");
  handler.ReportF(2, "b");
  handler.SetOutput(ERR_OUTPUT_JOINED, OUTPUT_ERROR, &window);  // kind is not used in mode 1
  handler.SetSourceLocation("x.asm", 3);                         // nor the location
  handler.Flush();
  EXPECT_EQ(window.lines, (std::vector<Line>{{1, "", 0, "a\nb\n"}}));
}

// Three texts of 100 characters, each with its newline, make 303, of which 255 arrive, still as
// one line.
TEST(CUErrHandler, FlushModeOneCutsTheJoinedTextTo255Characters) {
  ErrRecordingWindow window;
  C_CUErrHandler handler;
  for (int i = 0; i < 3; ++i) handler.ReportF(1, "%s", std::string(100, 'x').c_str());
  handler.SetOutput(ERR_OUTPUT_JOINED, 0, &window);
  handler.Flush();
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text.size(), 255u);
}

TEST(CUErrHandler, FlushInModeZeroOrBeforeSetOutputSendsNothing) {
  ErrRecordingWindow window;
  C_CUErrHandler handler;
  handler.ReportF(1, "a");
  handler.Flush();
  handler.SetOutput(ERR_OUTPUT_NONE, OUTPUT_ERROR, &window);
  handler.Flush();
  EXPECT_TRUE(window.lines.empty());
}

// The flush after Clear proves that the old text is gone too: a leftover "a" would show up beside
// "b".
TEST(CUErrHandler, ClearEmptiesCodesAndTexts) {
  ErrRecordingWindow window;
  C_CUErrHandler handler;
  handler.ReportF(1, "a");
  handler.Clear();
  EXPECT_EQ(handler.GetCount(), 0);
  handler.ReportF(4, "b");
  handler.SetOutput(ERR_OUTPUT_LINES, OUTPUT_INFO, &window);
  handler.Flush();
  EXPECT_EQ(window.lines, (std::vector<Line>{{1, "", 0, "b"}}));
}

// ---- C_ErrBase and its reporters -------------------------------------------------

const char* const kMessages[] = {
    "Line %d: instrument %s is missing",  // 0
    "%s has %d%% of the ROM at line %d",  // 1: the first %d takes the line number
    nullptr,                              // 2: no text
    "plain ^ caret and 100%%",            // 3
};

// Message 3 has no %d, so its line number 5 appears only in the record's line field, while "%%"
// still becomes "%".
TEST(ErrWnd, LineNumberGoesIntoTheDAndArgumentsIntoTheRest) {
  ErrRecordingWindow window;
  C_ErrWnd sink("IDT", kMessages, 4, &window, "song.idt");
  sink.ReportError(0, 12, "x");
  sink.ReportWarning(3, 5);
  EXPECT_EQ(window.lines,
            (std::vector<Line>{{3, "song.idt", 12, "Error: Line 12: instrument x is missing"},
                               {2, "song.idt", 5, "Warning: plain ^ caret and 100%"}}));
  EXPECT_EQ(sink.GetErrorCount(), 1);
  EXPECT_EQ(sink.GetWarningCount(), 1);
}

TEST(ErrWnd, OnlyTheFirstDTakesTheLine) {
  ErrRecordingWindow window;
  C_ErrWnd sink("IDT", kMessages, 4, &window, nullptr);
  sink.ReportError(1, 7, "Bank", 40);
  EXPECT_EQ(window.lines, (std::vector<Line>{{3, "", 7, "Error: Bank has 7% of the ROM at line 40"}}));
}

// Number 2 has a null entry, 4 is the first past the table's count, and 99 lies far beyond it.
TEST(ErrWnd, NumbersTheTableDoesNotHoldAreDroppedAndNotCounted) {
  ErrRecordingWindow window;
  C_ErrWnd sink("IDT", kMessages, 4, &window, "a");
  sink.ReportError(2, 1);
  sink.ReportError(4, 1);
  sink.ReportWarning(99, 1);
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(sink.GetErrorCount(), 0);
  EXPECT_EQ(sink.GetWarningCount(), 0);
}

// The loop reports 65536 errors; the last adds no line and leaves the count at 65535 instead of
// wrapping to 0. The warning that follows brings the lines to 65536.
TEST(ErrWnd, The65536thErrorIsNotShown) {
  ErrRecordingWindow window;
  C_ErrWnd sink("IDT", kMessages, 4, &window, "a");
  for (int i = 0; i < 65536; ++i) sink.ReportError(3, i);
  EXPECT_EQ(window.lines.size(), 65535u);
  EXPECT_EQ(sink.GetErrorCount(), 65535);
  sink.ReportWarning(3, 1);  // warnings count on their own
  EXPECT_EQ(window.lines.size(), 65536u);
}

// The box text has no "Warning: " prefix, unlike an output line. The mask keeps only the button
// set, so icon bits do not affect the check.
TEST(ErrPopup, ShowsEachMessageInABoxUnderTheTitle) {
  BoxRecorder recorder;
  C_ErrPopup popup("Instrument Check", kMessages, 4);
  popup.ReportWarning(0, 3, "piano");
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].caption, "Instrument Check");
  EXPECT_EQ(recorder.boxes[0].text, "Line 3: instrument piano is missing");
  EXPECT_EQ(recorder.boxes[0].owner, nullptr);
  EXPECT_EQ(recorder.boxes[0].type & platform::MB_TYPEMASK, platform::MB_OK);
}

// Show takes finished text and a kind: 3 adds to the errors, 2 to the warnings, and 1 to neither,
// though it still opens a box.
TEST(ErrBase, ShowCountsByKindAndReturnsIt) {
  BoxRecorder recorder;
  C_ErrPopup popup(nullptr, kMessages, 4);
  EXPECT_EQ(popup.Show("bad", 3), 3);
  EXPECT_EQ(popup.Show("odd", 2), 2);
  EXPECT_EQ(popup.Show("note", 1), 1);
  EXPECT_EQ(popup.GetErrorCount(), 1);
  EXPECT_EQ(popup.GetWarningCount(), 1);
  ASSERT_EQ(recorder.boxes.size(), 3u);
  EXPECT_EQ(recorder.boxes[0].caption, "");  // a null title is the empty text
  EXPECT_EQ(recorder.boxes[1].text, "odd");
}

}  // namespace

/*
 * Tests the message box and file dialog calls without any window. A scripted answerer takes the
 * user's place and records each request, so a test can compare both what the box offered and what
 * the caller got back. The button sets and defaults are checked first as plain results of the type
 * flags, then through whole calls with fitting, unoffered and missing answers. The installed
 * answerer outlives a single call, so the fixture puts its own in before each test and takes it
 * out afterwards.
 */
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform;

// Installs a scripted answerer for one test: answers come from the script in
// order (the default button once it runs out), and every box is recorded.
class ScriptedBoxes : public ::testing::Test {
protected:
  void SetUp() override {
    // The lambda captures the fixture, so it has to be removed before the fixture is destroyed;
    // TearDown does that. It reads the script when a box opens, which lets a test fill the script
    // after SetUp.
    SetMessageBoxAnswerer([this](const MessageBoxRequest& box) {
      boxes.push_back(box);
      if (next < script.size()) return script[next++];
      return box.defaultId;
    });
  }
  void TearDown() override {
    SetMessageBoxAnswerer(nullptr);
    SetFileDialogAnswerer(nullptr);
  }

  std::vector<int> script;
  size_t next = 0;
  std::vector<MessageBoxRequest> boxes;
};

// Leaves the labels out, so that one comparison checks both which buttons there are and their
// order.
std::vector<int> Ids(const std::vector<MessageBoxButton>& buttons) {
  std::vector<int> ids;
  for (const auto& b : buttons) ids.push_back(b.id);
  return ids;
}

TEST(MessageBoxButtons, StandardButtonsAndDefaultPerType) {
  // The type picks the button set and MB_DEFBUTTONn a position in it. MB_YESNO with MB_DEFBUTTON3
  // asks for the third of two buttons, so the default goes back to IDYES.
  struct Case {
    UINT type;
    std::vector<int> ids;
    int defaultId;
  } cases[] = {
      {MB_OK, {IDOK}, IDOK},
      {MB_OK | MB_DEFBUTTON2, {IDOK}, IDOK},  // fewer buttons than n: the first
      {MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
      {MB_YESNO | MB_ICONWARNING, {IDYES, IDNO}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES},
      {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
    EXPECT_EQ(Ids(StandardButtons(c.type)), c.ids);
    EXPECT_EQ(DefaultButtonId(c.type), c.defaultId);
  }
  EXPECT_EQ(StandardButtons(MB_YESNO)[1].label, "No");
}

TEST_F(ScriptedBoxes, TheAnswererSeesTheWholeBoxAndItsAnswerIsReturned) {
  script = {IDNO};
  EXPECT_EQ(MessageBox(nullptr, "Overwrite?", "Builder", MB_YESNO | MB_DEFBUTTON2), IDNO);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Builder");
  EXPECT_EQ(boxes[0].text, "Overwrite?");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_DEFBUTTON2);
  EXPECT_EQ(Ids(boxes[0].buttons), (std::vector<int>{IDYES, IDNO}));
  EXPECT_EQ(boxes[0].defaultId, IDNO);
}

TEST_F(ScriptedBoxes, AnAnswerTheBoxDoesNotOfferBecomesTheDefault) {
  // Neither answer fits its box. IDRETRY is not on a yes/no box, whose second button IDNO is the
  // default, and IDYES is not on an OK box, which leaves IDOK.
  script = {IDRETRY, IDYES};
  EXPECT_EQ(MessageBox(nullptr, "Stop?", "Builder", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Done.", "Builder", MB_OK), IDOK);
}

TEST_F(ScriptedBoxes, NullTextsBecomeEmptyTextAndTheErrorCaption) {
  MessageBox(nullptr, nullptr, nullptr, MB_OK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "");
  EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(ScriptedBoxes, CustomButtonsKeepTheirOrderAndValidDefault) {
  const std::vector<MessageBoxButton> buttons = {{10, "Yes"}, {11, "Yes To All"}, {12, "No"}};
  // 11 is offered and returned as it is. 99 is not offered, so the second call gives its default
  // 12, and the third, whose default 5 is no button either, gives the first button 10.
  script = {11, 99, 99};
  EXPECT_EQ(MessageBoxCustom(nullptr, "Replace?", "Builder", MB_ICONQUESTION, buttons, 12), 11);
  EXPECT_EQ(MessageBoxCustom(nullptr, "Replace?", "Builder", MB_ICONQUESTION, buttons, 12), 12);
  // A default that is not one of the buttons falls back to the first.
  EXPECT_EQ(MessageBoxCustom(nullptr, "Replace?", "Builder", MB_ICONQUESTION, buttons, 5), 10);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].buttons[1].label, "Yes To All");
  // The default is corrected before the answerer runs, so the recorded box already holds 10 and
  // not the 5 passed in.
  EXPECT_EQ(boxes[2].defaultId, 10);
}

TEST(MessageBoxDefault, PrintsTheBoxToStandardErrorAndAnswersTheDefault) {
  SetMessageBoxAnswerer(nullptr);
  testing::internal::CaptureStderr();
  int answer = MessageBox(nullptr, "Build process canceled by user.", "Builder",
                          MB_YESNOCANCEL | MB_DEFBUTTON2);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDNO);
  EXPECT_NE(printed.find("Builder"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Build process canceled by user."), std::string::npos) << printed;
  // The default button is printed in angle brackets; MB_DEFBUTTON2 on Yes, No, Cancel selects No.
  EXPECT_NE(printed.find("<No>"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Cancel"), std::string::npos) << printed;
}

TEST_F(ScriptedBoxes, FileDialogAnswerOrCancel) {
  std::string path = "unchanged";
  FileDialogRequest request;
  request.title = "Open";
  EXPECT_FALSE(RunFileDialog(request, &path));  // the default answerer cancels
  // Cancelling also overwrites the caller's path, so the earlier "unchanged" must not survive.
  EXPECT_EQ(path, "");
  std::string seenTitle;
  SetFileDialogAnswerer([&seenTitle](const FileDialogRequest& r) {
    seenTitle = r.title;
    return std::string("/x/a.txt");
  });
  EXPECT_TRUE(RunFileDialog(request, &path));
  EXPECT_EQ(path, "/x/a.txt");
  EXPECT_EQ(seenTitle, "Open");
}

}  // namespace

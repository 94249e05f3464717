// The extended message box, the select-only file dialog and
// AddStringIfAbsent, answered through scripted platform answerers.
#include "common/CommonStrings.h"
#include "common/MsgBoxEx.h"
#include "common/SelectOnlyFileDialog.h"

#include "common/MessageCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels(const platform::MessageBoxRequest& box) {
  std::vector<std::string> labels;
  for (const platform::MessageBoxButton& b : box.buttons) labels.push_back(b.label);
  return labels;
}

std::vector<int> Ids(const platform::MessageBoxRequest& box) {
  std::vector<int> ids;
  for (const platform::MessageBoxButton& b : box.buttons) ids.push_back(b.id);
  return ids;
}

}  // namespace

// The bits, read off these cases: 1 is Ok, 2 Yes, 4 No, 8 Cancel, 0x100 Yes To All and 0x200 No To
// All. Buttons do not follow the order of the bit values: 0x106 is 0x100 + 4 + 2, and Yes To All
// lands between Yes and No. A bit that names no button, such as 0x400, counts as none given.
TEST(MsgBoxExTest, FlagsAddButtonsInTheirFixedOrder) {
  struct Case {
    platform::UINT flags;
    std::vector<std::string> labels;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {0x106, {"Yes", "Yes To All", "No"}, {6, 0x100, 7}},
      {0x30F, {"Ok", "Yes", "Yes To All", "No", "No To All", "Cancel"}, {1, 6, 0x100, 7, 0x200, 2}},
      {0x00C, {"No", "Cancel"}, {7, 2}},
      // No button bit: an OK button, so that the box can be closed.
      {0x000, {"Ok"}, {1}},
      {0x400, {"Ok"}, {1}},
  };
  for (const Case& c : cases) {
    // A new script for each case keeps box 0 the one this case has just shown. With no answers in
    // it, the box falls back on its default button.
    ScriptedBoxes boxes;
    int answer = ShowMsgBoxExF(nullptr, IDS_CU_WARNING, c.flags, platform::MB_ICONQUESTION,
                               IDS_CU_FILE_MISSING, "a.wav");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const platform::MessageBoxRequest& box = boxes.boxes[0];
    EXPECT_EQ(Labels(box), c.labels);
    EXPECT_EQ(Ids(box), c.ids);
    // The first button is the default, and the unanswered box takes it.
    EXPECT_EQ(box.defaultId, c.ids.front());
    EXPECT_EQ(answer, c.ids.front());
    EXPECT_EQ(box.text, "File [a.wav] does not exist.");
    EXPECT_EQ(box.caption, "Warning: ");
    // Only the icon bits are compared, so the box may carry other type bits without failing here.
    EXPECT_EQ(box.type & platform::MB_ICONMASK, platform::MB_ICONQUESTION);
  }
}

TEST(MsgBoxExTest, ReturnsTheButtonPressed) {
  RecordingWindow owner;
  // Answers are used up in order, one for each box shown, so the three calls below must stay in
  // step with this list. 12345 is no button of the 0x106 box and tests the fallback to Yes, its
  // first button.
  ScriptedBoxes boxes({IDYESTOALL, 12345, platform::IDNO});
  EXPECT_EQ(ShowMsgBoxExF(&owner, IDS_CU_ERROR, 0x106, 0, IDS_CU_FILE_MISSING, "x"), IDYESTOALL);
  // An answer the box does not offer becomes its default.
  EXPECT_EQ(ShowMsgBoxExF(&owner, IDS_CU_ERROR, 0x106, 0, IDS_CU_FILE_MISSING, "x"),
            platform::IDYES);
  EXPECT_EQ(ShowMsgBoxExF(&owner, IDS_CU_ERROR, 0x106, 0, IDS_CU_FILE_MISSING, "x"),
            platform::IDNO);
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].owner, &owner);
}

// The caption fallback depends on the number asked for. With no string table IDS_CU_WARNING still
// gets "Error: ", while the unrelated number 12345 gives an empty caption.
TEST(MsgBoxExTest, MissingErrorCaptionsBecomeTheErrorPrefix) {
  ScriptedBoxes boxes;
  {
    // No module recorded: the string table gives nothing.
    ScopedModule none(nullptr);
    ShowMsgBoxExF(nullptr, IDS_CU_WARNING, 0x001, 0, IDS_CU_FILE_MISSING, "x");
    ShowMsgBoxExF(nullptr, 12345, 0x001, 0, IDS_CU_FILE_MISSING, "x");
  }
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, "Error: ");
  EXPECT_EQ(boxes.boxes[1].caption, "");
}

// The second argument of AddButton marks the default button and the third the Cancel button.
// Without a mark the first button added is the default, as the second box shows, and the cancel id
// stays -1. OnKey takes the id of the focused button and returns the id to close with, or -1 to
// stay open.
TEST(MsgBoxExTest, KeysPressTheFocusedDefaultOrCancelButton) {
  C_MsgBoxEx withoutCancel(nullptr, "cap", 0);
  withoutCancel.AddButton(6, 0, 0, "Yes");
  withoutCancel.AddButton(0x100, 1, 0, "Yes To All");
  withoutCancel.AddButton(7, 0, 0, "No");
  EXPECT_EQ(withoutCancel.GetDefaultId(), 0x100);
  EXPECT_EQ(withoutCancel.GetCancelId(), -1);
  EXPECT_EQ(withoutCancel.OnKey(C_MsgBoxEx::KEY_ENTER, 7), 7);
  // 99 is not a button of this box, so Enter falls back to the marked default and not to the
  // focus.
  EXPECT_EQ(withoutCancel.OnKey(C_MsgBoxEx::KEY_ENTER, 99), 0x100);
  // Escape in a box without a Cancel button leaves it open.
  EXPECT_EQ(withoutCancel.OnKey(C_MsgBoxEx::KEY_ESCAPE, 6), -1);
  EXPECT_EQ(withoutCancel.OnKey(C_MsgBoxEx::KEY_CTRL_BREAK, 6), -1);

  C_MsgBoxEx withCancel(nullptr, "cap", 0);
  withCancel.AddButton(1, 0, 0, "Ok");
  withCancel.AddButton(2, 0, 1, "Cancel");
  EXPECT_EQ(withCancel.GetDefaultId(), 1);
  EXPECT_EQ(withCancel.OnKey(C_MsgBoxEx::KEY_ESCAPE, 1), 2);
  EXPECT_EQ(withCancel.OnKey(C_MsgBoxEx::KEY_CTRL_BREAK, 1), 2);
}

// With nothing to press the box could not be answered, so DoModal returns -1 before any request
// reaches the answerer.
TEST(MsgBoxExTest, ABoxWithoutButtonsIsNotShown) {
  ScriptedBoxes boxes;
  C_MsgBoxEx box(nullptr, "cap", 0);
  box.SetText("text");
  EXPECT_EQ(box.DoModal(), -1);
  EXPECT_TRUE(boxes.boxes.empty());
}

// The result is 1 only when the text was added. A duplicate keeps the spelling that came first,
// and a null list or null text gives 0 instead of failing.
TEST(AddStringIfAbsentTest, ComparesWithoutRegardToCase) {
  C_CUStringList list;
  EXPECT_EQ(AddStringIfAbsent(&list, "Voice.WAV"), 1);
  EXPECT_EQ(AddStringIfAbsent(&list, "voice.wav"), 0);
  EXPECT_EQ(AddStringIfAbsent(&list, "other.wav"), 1);
  EXPECT_EQ(AddStringIfAbsent(&list, nullptr), 0);
  EXPECT_EQ(AddStringIfAbsent(nullptr, "x"), 0);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_STREQ(list.GetAt(0), "Voice.WAV");
  EXPECT_STREQ(list.GetAt(1), "other.wav");
}

TEST(SelectOnlyFileDialogTest, AnswersAScriptedPathOrCancel) {
  std::vector<platform::FileDialogRequest> requests;
  // Each dialog takes the front answer. The empty one stands for a cancelled dialog, and a third
  // DoModal would find the list empty.
  std::vector<std::string> answers = {"/lib/synth.lib", ""};
  platform::SetFileDialogAnswerer([&](const platform::FileDialogRequest& r) {
    requests.push_back(r);
    std::string answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  RecordingWindow parent;
  C_SelectOnlyFileDialog dialog(1, "lib", "synth.lib", 6, "Library (*.lib)|*.lib||", &parent);
  // The file name becomes read-only while DoModal runs, not at construction, so the flag is
  // checked on both sides of the call.
  EXPECT_FALSE(dialog.IsFileNameReadOnly());
  EXPECT_EQ(dialog.DoModal(), platform::IDOK);
  EXPECT_TRUE(dialog.IsFileNameReadOnly());
  EXPECT_EQ(dialog.GetPathName(), "/lib/synth.lib");
  EXPECT_EQ(dialog.GetFlags(), 6u);

  // A first argument of 0 asks for a save dialog, seen below as open being false. Null texts and a
  // null parent are accepted.
  C_SelectOnlyFileDialog save(0, nullptr, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(save.DoModal(), platform::IDCANCEL);
  EXPECT_EQ(save.GetPathName(), "");
  // The answerer refers to the local vectors, so it has to be taken out before they go away.
  platform::SetFileDialogAnswerer(nullptr);

  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].owner, &parent);
  EXPECT_EQ(requests[0].fileName, "synth.lib");
  EXPECT_EQ(requests[0].filter, "Library (*.lib)|*.lib||");
  EXPECT_TRUE(requests[0].open);
  EXPECT_FALSE(requests[1].open);
}

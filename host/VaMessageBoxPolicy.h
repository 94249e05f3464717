// VaCmd's message-box policy: every box is printed to the error stream
// (caption, text, buttons and the answer) and answered with the button
// that --answer names when the box offers it. Without --answer a question
// that VaCmd knows gets the answer that keeps the user's files (VaCmd
// cannot ask, and the box's default button would, for some, replace a file
// the user made); any other box gets its default button. Nothing waits for
// a terminal.
#pragma once
#include "platform/MessageBox.h"

#include <cstdio>
#include <string>
#include <vector>

// One question of the build that VaCmd answers by itself.
struct S_VaQuestion {
  const char* text;    // a part of the question's text that tells it apart
  const char* answer;  // the label of the button VaCmd gives
};
// Every question VaCmd answers by itself; VaCmd's help lists each.
const std::vector<S_VaQuestion>& VaQuestions();

// The answer of one box under the policy; `answer` is a button label
// compared without regard to case ("" for VaCmd's own answer).
int ChooseVaMessageBoxAnswer(const platform::MessageBoxRequest& box, const std::string& answer);
// An answerer that prints each box to `err` and answers by the policy.
platform::MessageBoxAnswerer MakeVaMessageBoxAnswerer(std::string answer, FILE* err);

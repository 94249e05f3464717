// VaCmd's message-box policy: every box is printed to the error stream
// (caption, text, buttons and the answer) and answered with the button
// that --answer names when the box offers it, else with its default
// button. Nothing waits for a terminal.
#pragma once
#include "platform/MessageBox.h"

#include <cstdio>
#include <string>

// The answer of one box under the policy; `answer` is a button label
// compared without regard to case ("" for the default button).
int ChooseVaMessageBoxAnswer(const platform::MessageBoxRequest& box, const std::string& answer);
// An answerer that prints each box to `err` and answers by the policy.
platform::MessageBoxAnswerer MakeVaMessageBoxAnswerer(std::string answer, FILE* err);

#include "host/VaMessageBoxPolicy.h"

#include <strings.h>

#include <cstring>

namespace {

// The id of the box's button with this label; 0 when it has none.
int ButtonWithLabel(const platform::MessageBoxRequest& box, const char* label) {
  for (const platform::MessageBoxButton& button : box.buttons) {
    if (strcasecmp(button.label.c_str(), label) == 0) return button.id;
  }
  return 0;
}

}  // namespace

const std::vector<S_VaQuestion>& VaQuestions() {
  // Each answer keeps the user's files; the help text (VaCmdLine.cpp) says
  // why for each.
  static const std::vector<S_VaQuestion> questions = {
      // Opening a project offers to put the chip's templates over the
      // project's own files (its instrument table, its locate file): No
      // keeps the file, which is still added to its folder.
      {"Replace it with template file?", "No"},
      // Unlocking a project offers to put the packed originals over the
      // project's files as they are now.
      {"Replace it with original file?", "No"},
      // A source dated in the future: Yes would set its time; No leaves the
      // file alone, and it is assembled again at each build meanwhile.
      {"Adjust source file time for normal operation?", "No"},
      // The project shadows system files: No (the box's own default) stops
      // the build instead of building with them.
      {"Continue Building...", "No"},
      // The program changed since its frozen ".Fix" copy: Yes builds from
      // the sources as they are; the copy it replaces is the build's own.
      {"The internal ROM code has been changed.", "Yes"},
  };
  return questions;
}

int ChooseVaMessageBoxAnswer(const platform::MessageBoxRequest& box, const std::string& answer) {
  if (!answer.empty()) {
    if (const int id = ButtonWithLabel(box, answer.c_str())) return id;
  }
  for (const S_VaQuestion& question : VaQuestions()) {
    if (box.text.find(question.text) == std::string::npos) continue;
    if (const int id = ButtonWithLabel(box, question.answer)) return id;
  }
  return box.defaultId;
}

platform::MessageBoxAnswerer MakeVaMessageBoxAnswerer(std::string answer, FILE* err) {
  return [answer, err](const platform::MessageBoxRequest& box) {
    const int chosen = ChooseVaMessageBoxAnswer(box, answer);
    std::string buttons;
    std::string chosenLabel;
    for (const platform::MessageBoxButton& button : box.buttons) {
      if (!buttons.empty()) buttons += ", ";
      buttons += button.label;
      if (button.id == chosen) chosenLabel = button.label;
    }
    std::fprintf(err, "[%s] %s\n  buttons: %s; answered: %s\n", box.caption.c_str(),
                 box.text.c_str(), buttons.c_str(), chosenLabel.c_str());
    std::fflush(err);
    return chosen;
  };
}

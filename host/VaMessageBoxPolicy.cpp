#include "host/VaMessageBoxPolicy.h"

#include <strings.h>

int ChooseVaMessageBoxAnswer(const platform::MessageBoxRequest& box, const std::string& answer) {
  if (!answer.empty()) {
    for (const platform::MessageBoxButton& button : box.buttons) {
      if (strcasecmp(button.label.c_str(), answer.c_str()) == 0) return button.id;
    }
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

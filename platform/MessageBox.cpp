// Headless message boxes and file dialogs. Every box goes to one
// process-wide answerer; the default one prints the box to standard error
// and takes the default button, so that an unattended run never waits for a
// terminal.
#include "platform/MessageBox.h"

#include "platform/File.h"
#include "platform/System.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& AnswererMutex() {
  static std::mutex m;
  return m;
}

MessageBoxAnswerer& InstalledAnswerer() {
  static MessageBoxAnswerer answerer;
  return answerer;
}

FileDialogAnswerer& InstalledFileDialogAnswerer() {
  static FileDialogAnswerer answerer;
  return answerer;
}

int PrintAndAnswerDefault(const MessageBoxRequest& box) {
  std::fprintf(stderr, "[%s] %s\n ", box.caption.c_str(), box.text.c_str());
  for (const MessageBoxButton& b : box.buttons)
    std::fprintf(stderr, b.id == box.defaultId ? " <%s>" : " %s", b.label.c_str());
  std::fprintf(stderr, "\n");
  return box.defaultId;
}

bool Offers(const std::vector<MessageBoxButton>& buttons, int id) {
  return std::any_of(buttons.begin(), buttons.end(),
                     [id](const MessageBoxButton& b) { return b.id == id; });
}

// Hands the box to the answerer (outside the lock, since an answerer may
// itself show boxes) and keeps the answer within the offered buttons.
int Ask(const MessageBoxRequest& box) {
  MessageBoxAnswerer answerer;
  {
    std::lock_guard<std::mutex> lock(AnswererMutex());
    answerer = InstalledAnswerer();
  }
  int answer = answerer ? answerer(box) : PrintAndAnswerDefault(box);
  // While the box was up the user may have changed files: a check that
  // asked goes on from what is on the disk now.
  ForgetFileInfo();
  return Offers(box.buttons, answer) ? answer : box.defaultId;
}

}  // namespace

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
  std::lock_guard<std::mutex> lock(AnswererMutex());
  InstalledAnswerer() = std::move(answerer);
}

std::vector<MessageBoxButton> StandardButtons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

int DefaultButtonId(UINT type) {
  std::vector<MessageBoxButton> buttons = StandardButtons(type);
  size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index].id : buttons.front().id;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  MessageBoxRequest box;
  box.owner = owner;
  box.text = text ? text : "";
  box.caption = caption ? caption : "Error";
  box.type = type;
  box.buttons = StandardButtons(type);
  box.defaultId = DefaultButtonId(type);
  return Ask(box);
}

int MessageBoxCustom(HWND owner, const char* text, const char* caption, UINT type,
                     const std::vector<MessageBoxButton>& buttons, int defaultId) {
  if (buttons.empty()) return MessageBox(owner, text, caption, type);
  MessageBoxRequest box;
  box.owner = owner;
  box.text = text ? text : "";
  box.caption = caption ? caption : "Error";
  box.type = type;
  box.buttons = buttons;
  box.defaultId = Offers(buttons, defaultId) ? defaultId : buttons.front().id;
  return Ask(box);
}

void MessageBeep(UINT) {
  if (!IsTerminal(stderr)) return;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer) {
  std::lock_guard<std::mutex> lock(AnswererMutex());
  InstalledFileDialogAnswerer() = std::move(answerer);
}

bool RunFileDialog(const FileDialogRequest& request, std::string* path) {
  FileDialogAnswerer answerer;
  {
    std::lock_guard<std::mutex> lock(AnswererMutex());
    answerer = InstalledFileDialogAnswerer();
  }
  std::string chosen = answerer ? answerer(request) : std::string();
  if (path) *path = chosen;
  return !chosen.empty();
}

}  // namespace platform

// Message boxes, headless. One process-wide answerer decides every box: the
// command-line host installs one that prints the box and answers from its
// policy, tests install a scripted one that records each box. Nothing ever
// blocks on a terminal.
#pragma once
#include "platform/Export.h"
#include "platform/Window.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Box types (low 4 bits: the buttons).
constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
               MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
               MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0, MB_DEFMASK = 0xF00;

// Answers (button ids).
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5,
              IDYES = 6, IDNO = 7;

struct MessageBoxButton {
  int id;
  std::string label;  // "OK", "Yes", "Yes To All", ...
};

// One box as the answerer sees it.
struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string caption;
  std::string text;
  UINT type = 0;                           // MB_ flags as given
  std::vector<MessageBoxButton> buttons;   // in display order
  int defaultId = IDOK;                    // the id of the default button
};

// Returns the id of one of the request's buttons. An answer that the box
// does not offer is replaced by the default button.
using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;

// Installs the process-wide answerer; an empty function restores the
// default one, which prints the box to standard error and answers the
// default button.
PLATFORM_API void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The standard buttons of a box type, and the default id that the
// MB_DEFBUTTONn flag picks among them.
PLATFORM_API std::vector<MessageBoxButton> StandardButtons(UINT type);
// The id of the button that the type's MB_DEFBUTTONn flag picks; the first
// button when the box has fewer buttons than n.
PLATFORM_API int DefaultButtonId(UINT type);

// A standard box: buttons from the type's low bits.
PLATFORM_API int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// A box with buttons of the caller's own (C_MsgBoxEx); defaultId must be one
// of them, else the first button is the default.
PLATFORM_API int MessageBoxCustom(HWND owner, const char* text, const char* caption, UINT type,
                                  const std::vector<MessageBoxButton>& buttons, int defaultId);
// A beep: rings the terminal bell only when standard error is a terminal.
PLATFORM_API void MessageBeep(UINT type);

// A file dialog, headless: answered by the process-wide file-dialog answerer
// (a path, or empty for cancel). The default answerer cancels.
struct FileDialogRequest {
  HWND owner = nullptr;
  std::string title;
  std::string initialFolder;
  std::string fileName;
  std::string filter;  // "Text (*.txt)|*.txt||"
  bool open = true;
};
using FileDialogAnswerer = std::function<std::string(const FileDialogRequest&)>;
PLATFORM_API void SetFileDialogAnswerer(FileDialogAnswerer answerer);
// Returns true and the chosen path, or false when cancelled.
PLATFORM_API bool RunFileDialog(const FileDialogRequest& request, std::string* path);

}  // namespace platform

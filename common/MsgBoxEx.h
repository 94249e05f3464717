// A message box with buttons of its own ("Yes To All", "No To All"), as a
// headless model: the buttons, the default and cancel buttons, the text and
// the caption are kept here, and the platform's box answerer picks the
// button; nothing is drawn, so no layout is kept. AddStringIfAbsent is a small list routine that lives beside it.
#pragma once
#include "common/CUStringList.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <string>
#include <vector>

// Button flags of ShowMsgBoxExF and the ids of the buttons they add.
constexpr platform::UINT MBX_OK = 0x001;
constexpr platform::UINT MBX_YES = 0x002;
constexpr platform::UINT MBX_YESTOALL = 0x100;
constexpr platform::UINT MBX_NO = 0x004;
constexpr platform::UINT MBX_NOTOALL = 0x200;
constexpr platform::UINT MBX_CANCEL = 0x008;
constexpr int IDYESTOALL = 0x100;
constexpr int IDNOTOALL = 0x200;

class C_MsgBoxEx {
 public:
  // Keys that end a box.
  enum Key { KEY_ENTER, KEY_ESCAPE, KEY_CTRL_BREAK };

  C_MsgBoxEx(platform::HWND owner, const char* caption, platform::UINT icon);
  virtual ~C_MsgBoxEx();

  // Appends a button; marks it as the default or the cancel button. The
  // first button added is the default until one is marked.
  void AddButton(uint32_t id, int isDefault, int isCancel, const char* caption);
  void SetText(const char* text) { m_text = text ? text : ""; }

  // Shows the box and returns the id of the button pressed; -1 for a box
  // without buttons.
  int DoModal();
  // The id that a key ends the box with, or -1 when the box stays open:
  // Enter presses the focused button (focusedId, when it is one of the
  // box's buttons) or else the default; Escape and Ctrl+Break press the
  // cancel button, when there is one.
  int OnKey(Key key, int focusedId) const;

  struct Button {
    uint32_t id;
    std::string caption;
  };
  const std::vector<Button>& GetButtons() const { return m_buttons; }
  int GetDefaultId() const { return m_defaultId; }
  int GetCancelId() const { return m_cancelId; }
  const std::string& GetText() const { return m_text; }
  const std::string& GetCaption() const { return m_caption; }

 private:
  bool HasButton(int id) const;

  platform::HWND m_owner;
  platform::UINT m_icon;
  int m_defaultId = -1;
  int m_cancelId = -1;
  std::vector<Button> m_buttons;
  std::string m_text;
  std::string m_caption;
};

// Shows one box: text `formatId` of the string table formatted with the
// arguments (at most 1024 characters), caption `captionId` ("Error: " when
// 40960 or 40961 is missing), the buttons of the flags in the order OK, Yes,
// Yes To All, No, No To All, Cancel (Cancel also answers Escape), the first
// the default. Flags without any button give an OK button. Returns the id of
// the button pressed.
int ShowMsgBoxExF(platform::HWND owner, platform::UINT captionId, platform::UINT buttonFlags,
                  platform::UINT icon, platform::UINT formatId, ...);

// Appends the text unless the list holds it already (without regard to
// case). Returns 1 when appended.
int AddStringIfAbsent(I_CUStringList* list, const char* text);

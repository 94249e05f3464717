// Dialogs and their controls, headless. A dialog owns its controls by id;
// each control keeps what a user sees of it (text, check state, position,
// range, enabled, visible, read-only). Nothing is drawn: the host or a test
// acts as the user through the User* operations, which refuse a control
// that a user could not reach (missing, disabled, hidden, read-only) and
// otherwise change it and raise the dialog's event for it, as the window
// system would.
#pragma once
#include "platform/Export.h"
#include "platform/Window.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class ControlKind { Label, Edit, CheckBox, Button, UpDown, TrackBar };

struct Control {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  std::string text;
  int check = 0;          // check boxes
  int position = 0;       // up-down controls and track bars
  int rangeLow = 0, rangeHigh = 0;
  int limit = 0;          // edits: the longest text a user may type (0: any)
  bool digitsOnly = false;
  bool enabled = true;
  bool visible = true;
  bool readOnly = false;
  int selectionStart = 0, selectionEnd = 0;  // edits: the caret's selection
};

// The command message and its codes, as a page forwards OK and Cancel.
constexpr UINT WM_COMMAND = 0x0111;

class PLATFORM_API Dialog : public Window {
 public:
  // templateId: the dialog resource this model stands for.
  Dialog(int templateId, HWND parent);
  ~Dialog() override;

  // A dialog answers no message of its own unless a page adds some.
  LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }

  int GetTemplateId() const { return m_templateId; }
  HWND GetParent() const { return m_parent; }
  // Makes the page's controls (OnCreateControls) and runs OnInitDialog
  // once; 1, or 0 when it was created already.
  int Create();
  bool IsCreated() const { return m_created; }

  // The control of that id; null when the dialog has none.
  Control* Item(int id);
  const Control* Item(int id) const;
  // The controls in the order they were added.
  std::vector<const Control*> Controls() const;

  // Program-side access (no events, as a dialog changing its own controls).
  void SetText(int id, const std::string& text);
  std::string GetText(int id) const;
  void SetCheck(int id, int check);
  int GetCheck(int id) const;
  void Enable(int id, bool enable);
  void ShowItem(int id, bool show);
  void SetReadOnly(int id, bool readOnly);

  // ---- The user ----------------------------------------------------------
  // Types the text into an edit (digits-only edits refuse other characters,
  // a limit refuses a longer text); the caret ends at the text's end unless
  // caretAt is given. Raises OnChange.
  bool UserSetText(int id, const std::string& text, int caretAt = -1);
  // Clicks a check box (its state flips) or a button. Raises OnClick.
  bool UserClick(int id);
  // Moves the focus out of the control. Raises OnFocusLost.
  bool UserLeave(int id);
  // Moves an up-down control by delta or a track bar to a position (kept in
  // range). Raises OnUpDown or OnTrackBar.
  bool UserScroll(int id, int value);
  // Shows or hides the dialog (switching tabs). Raises OnShown or OnHidden.
  void UserShow(bool shown);
  bool IsShown() const { return m_shown; }
  // Why the last User* operation was refused ("no control 12", ...).
  const std::string& LastRefusal() const { return m_refusal; }

 protected:
  Control& AddControl(int id, ControlKind kind, const std::string& text = std::string());
  virtual void OnCreateControls() {}
  virtual void OnInitDialog() {}
  virtual void OnChange(int /*id*/) {}
  virtual void OnClick(int /*id*/) {}
  virtual void OnFocusLost(int /*id*/) {}
  // delta: the move asked for; answering false refuses it.
  virtual bool OnUpDown(int /*id*/, int /*position*/, int /*delta*/) { return true; }
  virtual void OnTrackBar(int /*id*/) {}
  virtual void OnShown() {}
  virtual void OnHidden() {}

 private:
  Control* Reachable(int id);

  int m_templateId;
  HWND m_parent;
  bool m_created = false;
  bool m_shown = false;
  std::map<int, Control> m_controls;
  std::vector<int> m_order;
  std::string m_refusal;
};

// Modal dialogs, headless: the process-wide runner plays the user of a
// modal dialog (created already) and answers IDOK or IDCANCEL. The default
// runner cancels; the command-line host and tests install their own.
using DialogRunner = std::function<int(Dialog&)>;
PLATFORM_API void SetDialogRunner(DialogRunner runner);
PLATFORM_API int RunModalDialog(Dialog& dialog);

}  // namespace platform

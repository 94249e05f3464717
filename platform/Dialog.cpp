/*
 * Keeps a dialog's controls in a map by id and plays both sides of it: program calls change a
 * control silently, while User* calls first pass Reachable, then change the control and raise the
 * matching virtual event. A refused call returns false and leaves its reason in m_refusal. Create
 * has to run before controls can be found, since the page adds them in OnCreateControls.
 * RunModalDialog ties this together by creating and showing the dialog, asking the process-wide
 * runner for the answer, then hiding it.
 */
#include "platform/Dialog.h"

#include <algorithm>
#include <cctype>

namespace platform {

Dialog::Dialog(int templateId, HWND parent) : m_templateId(templateId), m_parent(parent) {}

Dialog::~Dialog() = default;

int Dialog::Create() {
  if (m_created) return 0;
  // Set before the hooks run, so a hook that calls Create again gets 0 instead of recursing. The
  // hooks run here and not in the constructor, where virtual calls would not reach a derived page.
  m_created = true;
  OnCreateControls();
  OnInitDialog();
  return 1;
}

Control& Dialog::AddControl(int id, ControlKind kind, const std::string& text) {
  // Adding an id again keeps its place in the order and resets only kind and text; check, range
  // and the other fields stay as they were.
  if (m_controls.find(id) == m_controls.end()) m_order.push_back(id);
  Control& control = m_controls[id];
  control.id = id;
  control.kind = kind;
  control.text = text;
  return control;
}

Control* Dialog::Item(int id) {
  auto at = m_controls.find(id);
  return at == m_controls.end() ? nullptr : &at->second;
}

const Control* Dialog::Item(int id) const {
  auto at = m_controls.find(id);
  return at == m_controls.end() ? nullptr : &at->second;
}

std::vector<const Control*> Dialog::Controls() const {
  std::vector<const Control*> list;
  for (int id : m_order) list.push_back(Item(id));
  return list;
}

void Dialog::SetText(int id, const std::string& text) {
  if (Control* control = Item(id)) {
    control->text = text;
    control->selectionStart = control->selectionEnd = static_cast<int>(text.size());
  }
}

std::string Dialog::GetText(int id) const {
  const Control* control = Item(id);
  return control ? control->text : std::string();
}

void Dialog::SetCheck(int id, int check) {
  if (Control* control = Item(id)) control->check = check;
}

int Dialog::GetCheck(int id) const {
  const Control* control = Item(id);
  return control ? control->check : 0;
}

void Dialog::Enable(int id, bool enable) {
  if (Control* control = Item(id)) control->enabled = enable;
}

void Dialog::ShowItem(int id, bool show) {
  if (Control* control = Item(id)) control->visible = show;
}

void Dialog::SetReadOnly(int id, bool readOnly) {
  if (Control* control = Item(id)) control->readOnly = readOnly;
}

// The first failing test names the reason: missing, then disabled, then hidden. Success does not
// clear m_refusal, so it is meaningful only after a false return.
Control* Dialog::Reachable(int id) {
  Control* control = Item(id);
  if (!control) {
    m_refusal = "no control " + std::to_string(id);
  } else if (!control->enabled) {
    m_refusal = "control " + std::to_string(id) + " is disabled";
  } else if (!control->visible) {
    m_refusal = "control " + std::to_string(id) + " is hidden";
  } else {
    return control;
  }
  return nullptr;
}

bool Dialog::UserSetText(int id, const std::string& text, int caretAt) {
  Control* control = Reachable(id);
  if (!control) return false;
  if (control->kind != ControlKind::Edit) {
    m_refusal = "control " + std::to_string(id) + " is not an edit";
    return false;
  }
  if (control->readOnly) {
    m_refusal = "control " + std::to_string(id) + " is read-only";
    return false;
  }
  // Empty text passes, so a digits-only edit can be cleared.
  if (control->digitsOnly &&
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    m_refusal = "control " + std::to_string(id) + " takes digits only";
    return false;
  }
  if (control->limit > 0 && text.size() > static_cast<size_t>(control->limit)) {
    m_refusal = "control " + std::to_string(id) + " takes at most " +
                std::to_string(control->limit) + " characters";
    return false;
  }
  control->text = text;
  // A caret past the end is pulled back: caretAt 9 with a 4-character text gives 4.
  const int caret = caretAt < 0 ? static_cast<int>(text.size())
                                : std::min(caretAt, static_cast<int>(text.size()));
  control->selectionStart = control->selectionEnd = caret;
  OnChange(id);
  return true;
}

bool Dialog::UserClick(int id) {
  Control* control = Reachable(id);
  if (!control) return false;
  if (control->kind == ControlKind::CheckBox) {
    control->check = control->check ? 0 : 1;
  } else if (control->kind != ControlKind::Button) {
    m_refusal = "control " + std::to_string(id) + " cannot be clicked";
    return false;
  }
  OnClick(id);
  return true;
}

bool Dialog::UserLeave(int id) {
  if (!Reachable(id)) return false;
  OnFocusLost(id);
  return true;
}

bool Dialog::UserScroll(int id, int value) {
  Control* control = Reachable(id);
  if (!control) return false;
  if (control->kind == ControlKind::UpDown) {
    // The handler sees the position before the move and the unclamped delta. With range 0 to 10,
    // position 8 and delta 5 end at 10. A move the handler declines still returns true, with the
    // position unchanged.
    if (OnUpDown(id, control->position, value)) {
      control->position =
          std::clamp(control->position + value, control->rangeLow, control->rangeHigh);
    }
    return true;
  }
  if (control->kind == ControlKind::TrackBar) {
    control->position = std::clamp(value, control->rangeLow, control->rangeHigh);
    OnTrackBar(id);
    return true;
  }
  m_refusal = "control " + std::to_string(id) + " cannot be scrolled";
  return false;
}

void Dialog::UserShow(bool shown) {
  // Only a real change raises an event, so repeated calls with the same state do nothing.
  if (shown == m_shown) return;
  m_shown = shown;
  if (shown) {
    OnShown();
  } else {
    OnHidden();
  }
}

namespace {
DialogRunner& Runner() {
  // Built on first use, so a runner can be installed even during static initialization; it stays
  // empty until then.
  static DialogRunner runner;
  return runner;
}
}  // namespace

void SetDialogRunner(DialogRunner runner) { Runner() = std::move(runner); }

int RunModalDialog(Dialog& dialog) {
  // Does nothing for a dialog already created, so callers may create and prepare it first.
  dialog.Create();
  dialog.UserShow(true);
  const int answer = Runner() ? Runner()(dialog) : 2;  // IDCANCEL
  dialog.UserShow(false);
  return answer;
}

}  // namespace platform

// VaCmd's options and mask-option commands: the host's part of the option
// dialog (a holder window, the pages' tabs, the user's edits, apply, save)
// and of the mask-option dialog.
#include "host/VaSession.h"

#include "common/OutputLine.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// The dialog that holds the pages: it takes their OK and Cancel.
class C_VaOptionHolder final : public platform::Window {
 public:
  // Every message gets 0, so nothing the pages send to their holder changes the course of the
  // command.
  platform::LRESULT WindowProc(platform::UINT, platform::WPARAM, platform::LPARAM) override {
    return 0;
  }
};

// CreateOptionPages is told the size of the text buffer but not of the page array, so this number
// has to cover as many pages as the build library fills in.
constexpr int kMaxPages = 7;

// One --set argument, split into its parts. The tab is matched later without regard to case, and
// the id is in 1..65535 once parsed.
struct S_VaSetting {
  std::string tab;
  int id = 0;
  std::string value;
};

// The first ':' ends the tab and the first '=' after it ends the id, so the value may hold both:
// "Linker:1011=a=b:c" gives "Linker", 1011 and "a=b:c". An empty value is accepted. `out` is
// written only when the whole text is valid.
bool ParseSetting(const std::string& text, S_VaSetting& out) {
  const size_t colon = text.find(':');
  const size_t equals = text.find('=', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || colon == 0 || equals == std::string::npos) return false;
  const std::string id = text.substr(colon + 1, equals - colon - 1);
  char* end = nullptr;
  const long value = std::strtol(id.c_str(), &end, 10);
  // "12x" leaves 'x' unread and is refused. A number too large for long comes back as LONG_MAX and
  // fails the upper bound.
  if (id.empty() || *end != '\0' || value <= 0 || value > 65535) return false;
  out.tab = text.substr(0, colon);
  out.id = static_cast<int>(value);
  out.value = text.substr(equals + 1);
  return true;
}

const char* KindName(platform::ControlKind kind) {
  switch (kind) {
    case platform::ControlKind::Label: return "label";
    case platform::ControlKind::Edit: return "edit";
    case platform::ControlKind::CheckBox: return "check";
    case platform::ControlKind::Button: return "button";
    case platform::ControlKind::UpDown: return "up-down";
    case platform::ControlKind::TrackBar: return "track-bar";
  }
  // Only a value outside the enumerators above gets here. Without a default label, a compiler that
  // checks enum switches can report a kind added later.
  return "?";
}

// The line starts with the same TAB:ID that --set takes. A track bar 5 of tab T at 3, with no
// text, reads "T:5 track-bar position=3 range=0..10" after the indent.
std::string Describe(const std::string& tab, const platform::Control& control) {
  std::ostringstream line;
  line << "  " << tab << ":" << control.id << " " << KindName(control.kind);
  std::string text = control.text;
  // A line break in a control's text would split its entry, so each control stays on one line of
  // the listing.
  for (char& c : text) {
    if (c == '\n') c = '|';
  }
  if (!text.empty()) line << " \"" << text << "\"";
  if (control.kind == platform::ControlKind::CheckBox) line << " check=" << control.check;
  if (control.kind == platform::ControlKind::UpDown ||
      control.kind == platform::ControlKind::TrackBar) {
    line << " position=" << control.position << " range=" << control.rangeLow << ".."
         << control.rangeHigh;
  }
  if (!control.enabled) line << " disabled";
  if (!control.visible) line << " hidden";
  if (control.readOnly) line << " read-only";
  return line.str();
}

// Acts on one control as a user would; false with the reason.
bool SetControl(platform::Dialog& page, int id, const std::string& value, std::string& reason) {
  const platform::Control* control = page.Item(id);
  if (!control) {
    reason = "no control " + std::to_string(id);
    return false;
  }
  // Stays false when the page refuses the user's action; the reason then comes from LastRefusal.
  // The checks made here return at once with a reason of their own.
  bool done = false;
  switch (control->kind) {
    case platform::ControlKind::Edit:
      if (!page.UserSetText(id, value)) break;
      // A page that puts its old text back refuses what was typed.
      if (page.GetText(id) != value) {
        reason = "the page does not take \"" + value + "\"";
        return false;
      }
      // The text is compared before the edit is left, so a change that the page makes on leaving
      // is not taken for a refusal.
      done = page.UserLeave(id);
      break;
    case platform::ControlKind::CheckBox:
      if (value != "0" && value != "1") {
        reason = "a check box takes 0 or 1";
        return false;
      }
      // A click is made only when the state has to change: with check 1 and value "1" the box is
      // just left.
      done = (control->check == (value == "1" ? 1 : 0)) ? page.UserLeave(id) : page.UserClick(id);
      break;
    case platform::ControlKind::TrackBar:
    case platform::ControlKind::UpDown: {
      char* end = nullptr;
      const long position = std::strtol(value.c_str(), &end, 10);
      // Empty text would convert to 0, so it is tested by itself. Half the 32-bit range keeps the
      // subtraction below from overflowing while the control's own position is within the same
      // limits.
      if (value.empty() || *end != '\0' || position < INT32_MIN / 2 || position > INT32_MAX / 2) {
        reason = "a position is a whole number";
        return false;
      }
      const int asked = static_cast<int>(position);
      // An up-down is moved by a distance, a track bar to a place: from position 3 to 10 the first
      // gets 7, the second 10.
      done = page.UserScroll(id, control->kind == platform::ControlKind::UpDown
                                     ? asked - control->position
                                     : asked);
      break;
    }
    default:
      reason = std::string("a ") + KindName(control->kind) + " takes no value";
      return false;
  }
  if (!done) reason = page.LastRefusal();
  return done;
}

}  // namespace

// Without --set the pages are only listed. Otherwise all settings are parsed before the library is
// called, then typed into the pages, and only after the last one is accepted are they stored,
// applied and saved.
int C_VaSession::RunOptions() {
  std::vector<S_VaSetting> settings;
  for (const std::string& text : m_options.settings) {
    S_VaSetting setting;
    if (!ParseSetting(text, setting)) {
      Error("--set " + text + ": expected TAB:ID=VALUE.");
      return kVaExitFailed;
    }
    settings.push_back(setting);
  }
  C_VaOptionHolder holder;
  platform::HWND pages[kMaxPages] = {};
  char tabText[256] = "";
  // The two results run in parallel: the name at place i of the comma-separated text belongs to
  // pages[i].
  const int32_t created = m_build->CreateOptionPages(&holder, pages, tabText, sizeof tabText);
  AfterCall();
  if (!created) {
    Error("The build library made no option pages.");
    return kVaExitFailed;
  }
  std::vector<std::string> tabs;
  std::stringstream names(tabText);
  // An empty name between two commas keeps its place, so later names still match their pages.
  for (std::string name; std::getline(names, name, ',');) tabs.push_back(name);
  std::vector<platform::Dialog*> dialogs;
  for (size_t i = 0; i < tabs.size() && i < kMaxPages; ++i) {
    // A page that is missing or is no dialog stays in the list as null, which keeps the indices
    // equal to those of `tabs`; the loops below test for it.
    dialogs.push_back(dynamic_cast<platform::Dialog*>(pages[i]));
  }

  if (settings.empty()) {
    for (size_t i = 0; i < dialogs.size(); ++i) {
      if (!dialogs[i]) continue;
      std::fprintf(m_window.Out(), "[%s] dialog %d\n", tabs[i].c_str(), dialogs[i]->GetTemplateId());
      for (const platform::Control* control : dialogs[i]->Controls()) {
        // Controls with an id of 0 or less are left out, as ParseSetting would refuse their ids.
        if (control->id > 0) std::fprintf(m_window.Out(), "%s\n", Describe(tabs[i], *control).c_str());
      }
    }
    return kVaExitOk;
  }

  // Settings act in the order given, so a later one meets the controls as the earlier ones left
  // them.
  for (const S_VaSetting& setting : settings) {
    size_t index = 0;
    while (index < tabs.size() && strcasecmp(tabs[index].c_str(), setting.tab.c_str()) != 0) ++index;
    if (index == tabs.size() || !dialogs[index]) {
      Error("--set " + setting.tab + ":" + std::to_string(setting.id) + ": no tab " + setting.tab +
            "; the tabs are " + tabText + ".");
      return kVaExitFailed;
    }
    platform::Dialog& page = *dialogs[index];
    page.UserShow(true);  // the user switches to the tab
    std::string reason;
    if (!SetControl(page, setting.id, setting.value, reason)) {
      Error("--set " + setting.tab + ":" + std::to_string(setting.id) + "=" + setting.value +
            ": " + reason + "; the project is left as it was.");
      return kVaExitFailed;
    }
  }
  // OK: the shown page is left, every page stores its controls, then the
  // build applies them.
  for (size_t i = 0; i < dialogs.size(); ++i) {
    // Pages that no setting named are stored too: one OK covers them all.
    if (!dialogs[i]) continue;
    dialogs[i]->UserShow(false);
    platform::SendMessage(dialogs[i], platform::WM_USER + 102, 0, 0);
  }
  // The project keeps the linked output's name that the linker page holds.
  for (size_t i = 0; i < dialogs.size(); ++i) {
    if (dialogs[i] && tabs[i] == "Linker" && dialogs[i]->Item(1011)) {
      const std::string name = dialogs[i]->GetText(1011);
      // Set before ApplyOptions gets the project, so that GetOutputName already gives the new
      // name; the project file gets the same text for Save.
      m_project.SetOutputName(name);
      m_projectFile.SetString("Project", "OutputName", name.c_str(), 1, 0, 0);
    }
  }
  // The marks are cleared for the apply to tell what it asks for; what was
  // pending before stays pending, and the joined marks reach the next
  // build through the dependency record that Save writes.
  C_VaBuildState& state = m_host->GetState();
  const S_VaBuildMarks before = state.GetMarks();
  // The changed flag is passed back as it was, so clearing the marks does not itself count as a
  // change.
  state.SetMarks(S_VaBuildMarks{}, state.MarksChanged());
  m_build->ApplyOptions(&m_project);
  AfterCall();
  const S_VaBuildMarks asked = state.GetMarks();
  // With a relink pending and a reassembly asked for now, the joined marks hold both, while the
  // message below tells only of the reassembly.
  S_VaBuildMarks joined = before;
  joined.reassemble = joined.reassemble || asked.reassemble;
  joined.relink = joined.relink || asked.relink;
  // MarksChanged is read again after the apply, so a change recorded meanwhile is kept. A mark
  // that was already pending adds no change.
  state.SetMarks(joined, state.MarksChanged() || joined.reassemble != before.reassemble ||
                             joined.relink != before.relink);
  const int saved = Save();
  if (saved != kVaExitOk) return saved;
  m_window.Print(OUTPUT_INFO, asked.reassemble ? "Options applied: the sources are reassembled."
                              : asked.relink   ? "Options applied: the program is relinked."
                                               : "Options applied: nothing to rebuild.");
  return kVaExitOk;
}

// The library runs its own dialog, and the runner set here plays the user in it. An empty `hex`
// means show only.
int C_VaSession::RunMaskOption() {
  const std::string chip = m_project.GetChipName();
  const std::string variant = m_project.GetChipVariant();
  // Load fills an empty variant with the chip's name, so such a project gets the plain name: "X1"
  // with "x1" gives "X1", with "A" it gives "X1-A".
  const std::string chipText =
      variant.empty() || strcasecmp(variant.c_str(), chip.c_str()) == 0 ? chip : chip + "-" + variant;
  if (!m_environment->GetMaskOptionProvider()) {
    Error("The chip " + chip + " has no mask option.");
    return kVaExitFailed;
  }
  const std::string& hex = m_options.maskHex;
  if (m_project.GetLockedState(1, 0) && !hex.empty()) {
    Error("The project is locked: its mask option can only be shown, not set to " + hex + ".");
    return kVaExitFailed;
  }
  // The library's dialog gets HEX in its edit and OK; without HEX the
  // option its edit holds is printed, the dialog is cancelled and the
  // options stay as they are.
  FILE* out = m_window.Out();
  // The runner holds references to locals of this method, so it must not outlive the call.
  platform::SetDialogRunner([&hex, &chipText, out](platform::Dialog& dialog) -> int {
    for (const platform::Control* control : dialog.Controls()) {
      // Only the first edit counts: both branches below return from it. A dialog without an edit
      // is cancelled.
      if (control->kind != platform::ControlKind::Edit) continue;
      if (hex.empty()) {
        std::fprintf(out, "Mask option of %s: %s\n", chipText.c_str(),
                     dialog.GetText(control->id).c_str());
        return platform::IDCANCEL;
      }
      // A text the edit refuses turns into Cancel, which the check of `result` then reports.
      return dialog.UserSetText(control->id, hex) ? platform::IDOK : platform::IDCANCEL;
    }
    return platform::IDCANCEL;
  });
  const int32_t result = m_build->ShowMaskOption(chipText.c_str());
  // Taken away right after the call, so that no later dialog is answered by this runner.
  platform::SetDialogRunner({});
  AfterCall();
  if (hex.empty()) return kVaExitOk;  // only shown: nothing to save
  if (result != 1) {
    Error("The mask option " + hex + " was not taken; the project is left as it was.");
    return kVaExitFailed;
  }
  return Save();
}

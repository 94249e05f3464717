/*
 * Edits the linker options: output name, map file, synthesis library and further modules.
 * OnInitDialog loads the controls from the options and ApplyPage stores them all, but OnHidden
 * already stores the library choice when the page is left, because the clock page depends on it.
 * The library controls follow the check box, except that a ".lic" library in the options keeps
 * them disabled. The Lock methods restrict the page further and work on controls that already
 * exist, so they belong after the page's creation.
 */
#include "engine/pages/LinkerOptionR720Dlg.h"

#include "engine/IDEBuildOptionsK640.h"
#include "engine/LibFileInfo.h"
#include "common/CUUtil.h"
#include "common/SelectOnlyFileDialog.h"

#include <strings.h>

#include <algorithm>
#include <vector>

using platform::ControlKind;

namespace {

bool EndsWithLicence(const C_CUString& path) {
  // The length test comes first, since a shorter path would put the pointer before the start of
  // the text.
  return path.size() >= 4 && strcasecmp(path.GetText() + path.size() - 4, ".lic") == 0;
}

}  // namespace

C_LinkerOptionR720Dlg::C_LinkerOptionR720Dlg(platform::HWND holder, C_IDEBuildOptionsK640* options)
    : C_IDEBaseTabDlg(kDialogId, holder), m_options(options) {}

void C_LinkerOptionR720Dlg::OnCreateControls() {
  AddControl(0, ControlKind::Label, "Linker Options");
  AddControl(-1, ControlKind::Label, "&Output Linked File Name:");
  AddControl(kOutputName, ControlKind::Edit).limit = kOutputNameLimit;
  AddControl(kMapFile, ControlKind::CheckBox, "&Map File");
  AddControl(kCrossReference, ControlKind::CheckBox, "&Global Symbols Cross-reference Table");
  AddControl(-2, ControlKind::Label, "Library Options");
  AddControl(kUseSynthLib, ControlKind::CheckBox, "&Synthesis Library:");
  AddControl(kVersionLabel, ControlKind::Label, "Version:");
  AddControl(kVersion, ControlKind::Edit).readOnly = true;
  AddControl(kSynthLib, ControlKind::Edit);
  AddControl(kBrowse, ControlKind::Button, "...");
  AddControl(-3, ControlKind::Label, "Other &Library Modules:");
  AddControl(kModules, ControlKind::Edit);
}

void C_LinkerOptionR720Dlg::OnInitDialog() {
  if (m_options) {
    // The starting point for OnChange, which puts this name back when a "." is typed.
    m_acceptedName = m_options->m_upLinkedFileName;
    SetText(kOutputName, m_acceptedName.GetText());
    SetCheck(kMapFile, m_options->m_upMapFile ? 1 : 0);
    SetCheck(kCrossReference, m_options->m_mapWithRefTable ? 1 : 0);
    SetCheck(kUseSynthLib, m_options->m_useSynthLib ? 1 : 0);
    SetText(kSynthLib, m_options->m_synthLibFile.GetText());
    // Measured first without a buffer, then filled; the extra element is for the terminating zero.
    std::vector<char> modules(StringListToCommaText(&m_options->m_upLibraryNames, nullptr, 0) + 1);
    StringListToCommaText(&m_options->m_upLibraryNames, modules.data(), modules.size());
    SetText(kModules, modules.data());
  }
  Enable(kCrossReference, GetCheck(kMapFile) != 0);
  ShowVersion();
  const bool use = GetCheck(kUseSynthLib) != 0;
  for (int id : {kVersion, kSynthLib, kBrowse}) Enable(id, use);
}

// Three outcomes: empty text for no path, "X.XX.X" when the file yields no version, else the parts
// joined by dots, so "1", "02" and "3" give "1.02.3".
C_CUString C_LinkerOptionR720Dlg::VersionText(const char* libraryPath) {
  if (!libraryPath || !*libraryPath) return C_CUString();
  C_LibFileInfo info(libraryPath);
  C_CUString major, minor, build;
  if (!info.GetVersionText(major, minor, build)) return C_CUString("X.XX.X");
  C_CUString text;
  text.Format("%s.%s.%s", major.GetText(), minor.GetText(), build.GetText());
  return text;
}

void C_LinkerOptionR720Dlg::ShowVersion() {
  SetText(kVersion, VersionText(GetText(kSynthLib).c_str()).GetText());
}

void C_LinkerOptionR720Dlg::OnChange(int id) {
  if (id != kOutputName) return;
  platform::Control* edit = Item(kOutputName);
  if (edit->text.find('.') == std::string::npos) {
    m_acceptedName = edit->text.c_str();
    return;
  }
  // A name takes no extension: the typed "." goes, the caret steps back.
  const int start = std::max(0, edit->selectionStart - 1);
  const int end = std::max(0, edit->selectionEnd - 1);
  SetText(kOutputName, m_acceptedName.GetText());
  const int length = static_cast<int>(edit->text.size());
  // More than one character may have gone: with "ab" accepted and ".xyz" pasted behind it, the
  // caret steps from 6 to 5 and is then held at 2, the end of the restored name.
  edit->selectionStart = std::min(start, length);
  edit->selectionEnd = std::min(end, length);
}

// Looks at the stored option, not at the edit, so a newly entered path counts only after OnHidden
// or ApplyPage has stored it.
bool C_LinkerOptionR720Dlg::OptionsLibraryIsLicence() const {
  return m_options && EndsWithLicence(m_options->m_synthLibFile);
}

void C_LinkerOptionR720Dlg::EnableLibraryControls() {
  if (OptionsLibraryIsLicence()) {
    for (int id : {kVersion, kSynthLib, kBrowse}) Enable(id, false);
    return;
  }
  const bool use = GetCheck(kUseSynthLib) != 0;
  for (int id : {kVersion, kSynthLib, kBrowse}) Enable(id, use);
}

void C_LinkerOptionR720Dlg::OnClick(int id) {
  if (id == kMapFile) {
    Enable(kCrossReference, GetCheck(kMapFile) != 0);
  } else if (id == kUseSynthLib) {
    EnableLibraryControls();
  } else if (id == kBrowse) {
    C_SelectOnlyFileDialog dialog(1, nullptr, "", 6, kBrowseFilter, this);
    if (dialog.DoModal() == platform::IDOK) {
      // A cancelled dialog leaves path and version alone. The version is refreshed here because
      // OnFocusLost deals with the edit being left, not with a path set by code.
      SetText(kSynthLib, dialog.GetPathName());
      ShowVersion();
    }
  }
}

void C_LinkerOptionR720Dlg::OnFocusLost(int id) {
  if (id == kSynthLib) ShowVersion();
}

void C_LinkerOptionR720Dlg::OnHidden() {
  if (!m_options) return;
  // C_GeneralOptionDlg::OnShown reads these two options to decide whether the clock can be set, so
  // they cannot wait for ApplyPage.
  m_options->m_useSynthLib = GetCheck(kUseSynthLib);
  m_options->m_synthLibFile = GetText(kSynthLib).c_str();
}

int32_t C_LinkerOptionR720Dlg::ApplyPage() {
  if (!m_options) return 0;
  // Emptied first, so that modules removed from the edit do not stay in the list.
  m_options->m_upLibraryNames.RemoveAll();
  SplitToStringList(GetText(kModules).c_str(), &m_options->m_upLibraryNames);
  m_options->m_synthLibFile = GetText(kSynthLib).c_str();
  m_options->m_upLinkedFileName = GetText(kOutputName).c_str();
  m_options->m_upMapFile = GetCheck(kMapFile);
  m_options->m_mapWithRefTable = GetCheck(kCrossReference);
  m_options->m_useSynthLib = GetCheck(kUseSynthLib);
  return 1;
}

// Locks the choice whatever the library is; the path stays readable in its edit.
void C_LinkerOptionR720Dlg::LockLibraryChoice() {
  Enable(kUseSynthLib, false);
  SetReadOnly(kSynthLib, true);
  ShowItem(kBrowse, false);
}

void C_LinkerOptionR720Dlg::LockModules() { SetReadOnly(kModules, true); }

void C_LinkerOptionR720Dlg::LockLibraryChoiceByType() {
  // Runs first to set the enabled states from the option and the check box; the calls after it
  // only narrow them. The check box itself is locked just for a ".lic" library.
  EnableLibraryControls();
  SetReadOnly(kSynthLib, true);
  if (OptionsLibraryIsLicence()) Enable(kUseSynthLib, false);
}

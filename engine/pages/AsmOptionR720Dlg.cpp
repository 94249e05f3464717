/*
 * Moves the assembler options between the options object and the page: OnInitDialog fills the
 * controls, OnClick keeps the cross-reference box in step with the list-file box, and ApplyPage
 * writes the controls back.
 */
#include "engine/pages/AsmOptionR720Dlg.h"

#include "engine/IDEBuildOptionsK640.h"
#include "common/CUUtil.h"

#include <vector>

using platform::ControlKind;

void C_AsmOptionR720Dlg::OnCreateControls() {
  AddControl(0, ControlKind::Label, "Assembler Options");
  AddControl(-1, ControlKind::Label, "Define &Variable:");
  AddControl(kDefines, ControlKind::Edit);
  AddControl(kListFile, ControlKind::CheckBox, "&List File");
  AddControl(kCrossReference, ControlKind::CheckBox, "with &Cross-reference Table");
}

void C_AsmOptionR720Dlg::OnInitDialog() {
  if (!m_options) return;
  // The first call has no buffer and only measures; the extra element holds the terminating zero.
  std::vector<char> text(StringListToCommaText(&m_options->m_defineVariables, nullptr, 0) + 1);
  StringListToCommaText(&m_options->m_defineVariables, text.data(), text.size());
  SetText(kDefines, text.data());
  SetCheck(kListFile, m_options->m_upListFile ? 1 : 0);
  SetCheck(kCrossReference, m_options->m_listWithRefTable ? 1 : 0);
  // The list file itself is always written.
  Enable(kListFile, false);
  Enable(kCrossReference, GetCheck(kListFile) != 0);
}

void C_AsmOptionR720Dlg::OnClick(int id) {
  if (id == kListFile) Enable(kCrossReference, GetCheck(kListFile) != 0);
}

int32_t C_AsmOptionR720Dlg::ApplyPage() {
  if (!m_options) return 0;
  // Emptied before the split, so that the list ends up with the edit's entries alone.
  m_options->m_defineVariables.RemoveAll();
  SplitToStringList(GetText(kDefines).c_str(), &m_options->m_defineVariables);
  m_options->m_upListFile = GetCheck(kListFile);
  m_options->m_listWithRefTable = GetCheck(kCrossReference);
  return 1;
}

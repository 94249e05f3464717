/*
 * Shows the two CueWeave kernel switches and stores them on ApplyPage, with the disclosure box
 * open to change only while the reload box is checked.
 */
#include "engine/pages/BuildOptionR720Dlg.h"

#include "engine/IDEBuildOptionsK640.h"

using platform::ControlKind;

void C_BuildOptionR720Dlg::OnCreateControls() {
  AddControl(0, ControlKind::Label, "CWF Kernel Disclosure");
  AddControl(kDisclosure, ControlKind::CheckBox, "Build with CWF Kernel Disclosure");
  AddControl(kReload, ControlKind::CheckBox, "Reload CWF Kernel from Template");
}

void C_BuildOptionR720Dlg::OnInitDialog() {
  if (m_options) {
    SetCheck(kDisclosure, m_options->m_buildWithCWFKernelDisclosure ? 1 : 0);
    SetCheck(kReload, m_options->m_reloadCWFKernelFromTemplate ? 1 : 0);
  }
  // Must follow the SetCheck calls, because it reads the reload box and not the option.
  Enable(kDisclosure, GetCheck(kReload) != 0);
}

void C_BuildOptionR720Dlg::OnClick(int id) {
  if (id == kReload) Enable(kDisclosure, GetCheck(kReload) != 0);
}

int32_t C_BuildOptionR720Dlg::ApplyPage() {
  if (!m_options) return 0;
  // Both checks are stored as they stand, even while the disclosure box is disabled.
  m_options->m_buildWithCWFKernelDisclosure = GetCheck(kDisclosure);
  m_options->m_reloadCWFKernelFromTemplate = GetCheck(kReload);
  return 1;
}

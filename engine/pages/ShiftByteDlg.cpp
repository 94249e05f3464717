/*
 * Carries two byte counts and a check box between the borrowed options record, the page's own
 * members and its controls. Opening the page copies from the record outwards; applying it, which
 * hiding the page also does, goes the other way and corrects values out of range. The check box
 * setters must run before the page opens, because opening reads them.
 */
#include "engine/pages/ShiftByteDlg.h"

#include "engine/IDEBuildOptionsK640.h"
#include "platform/MessageBox.h"

#include <cctype>

using platform::ControlKind;

void C_ShiftByteDlg::OnCreateControls() {
  AddControl(-1, ControlKind::Label, "Internal End ROM Shifted Byte Size :");
  AddControl(kIntShift, ControlKind::Edit).digitsOnly = true;
  AddControl(-2, ControlKind::Label, "(1 ~ 32768)");
  AddControl(-3, ControlKind::Label, "External Begin ROM Shifted Byte Size :");
  AddControl(kExtShift, ControlKind::Edit).digitsOnly = true;
  AddControl(-4, ControlKind::Label, "(1 ~ 2097152)");
  AddControl(kBeforeResource, ControlKind::CheckBox, "External Program Before Resource");
}

void C_ShiftByteDlg::OnInitDialog() {
  ShowItem(kBeforeResource, m_checkBoxShown != 0);
  Enable(kBeforeResource, m_checkBoxEnabled != 0);
  if (m_record) {
    m_intShift = static_cast<uint32_t>(m_record->m_intShiftByteSize);
    m_extShift = static_cast<uint32_t>(m_record->m_extShiftByteSize);
    // A hidden check box leaves the member at 0, and ApplyPage then skips it too, so the record
    // keeps its own value.
    if (m_checkBoxShown) m_beforeResource = m_record->m_extProgramBeforeRes;
  }
  SetText(kIntShift, std::to_string(m_intShift));
  SetText(kExtShift, std::to_string(m_extShift));
  SetCheck(kBeforeResource, m_beforeResource ? 1 : 0);
}

uint32_t C_ShiftByteDlg::TakeShift(int id, uint32_t maximum) {
  const std::string text = GetText(id);
  uint64_t value = 0;
  bool number = !text.empty();
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) number = false;
    // Digits are no longer added once the value passes the maximum, so a long number cannot
    // overflow: with 32768, "400000" stops at 40000.
    if (number && value <= maximum) value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (number && value >= 1 && value <= maximum) return static_cast<uint32_t>(value);
  const std::string message =
      "Please enter an integer between 1 and " + std::to_string(maximum) + ".";
  platform::MessageBox(this, message.c_str(), "Options", platform::MB_OK | platform::MB_ICONWARNING);
  // "40000" becomes 32768 here, while "0", an empty text or "12a" becomes 1.
  const uint32_t clamped = number && value > maximum ? maximum : 1;
  SetText(id, std::to_string(clamped));
  return clamped;
}

int32_t C_ShiftByteDlg::ApplyPage() {
  m_intShift = TakeShift(kIntShift, kIntShiftMax);
  m_extShift = TakeShift(kExtShift, kExtShiftMax);
  m_beforeResource = GetCheck(kBeforeResource);
  // Without a record the edits are still corrected, but nothing is stored and the result is 0.
  if (!m_record) return 0;
  m_record->m_intShiftByteSize = static_cast<int32_t>(m_intShift);
  m_record->m_extShiftByteSize = static_cast<int32_t>(m_extShift);
  if (m_checkBoxShown) m_record->m_extProgramBeforeRes = m_beforeResource;
  return 1;
}

void C_ShiftByteDlg::OnHidden() { ApplyPage(); }

void C_ShiftByteDlg::LockAll() {
  for (int id : {kIntShift, kExtShift, kBeforeResource}) Enable(id, false);
}

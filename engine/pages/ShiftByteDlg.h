// The "General" page (dialog 176): by how many bytes the internal ROM's end
// and the external ROM's beginning are shifted, and whether the external
// program comes before the resources.
#pragma once
#include "engine/pages/IDEBaseTabDlg.h"

#include <cstdint>
#include <string>

class C_IDEBuildOptionsK640;
class I_BuildProject;

class C_ShiftByteDlg final : public C_IDEBaseTabDlg {
 public:
  static constexpr int kDialogId = 176;
  static constexpr int kIntShift = 6015, kExtShift = 6016, kBeforeResource = 6051;
  static constexpr uint32_t kIntShiftMax = 32768, kExtShiftMax = 2097152;

  // record: the edited options (borrowed); the project is kept, not used.
  C_ShiftByteDlg(platform::HWND holder, I_BuildProject* project, C_IDEBuildOptionsK640* record)
      : C_IDEBaseTabDlg(kDialogId, holder), m_project(project), m_record(record) {}
  // Set by the creator before Create.
  void SetCheckBoxShown(int32_t shown) { m_checkBoxShown = shown; }
  void SetCheckBoxEnabled(int32_t enabled) { m_checkBoxEnabled = enabled; }

  // Brings both shifts into range (a range message for each value outside)
  // and writes them, and the check box when it is shown, into the record.
  int32_t ApplyPage() override;
  void LockAll();
  I_BuildProject* GetProject() const { return m_project; }

 private:
  void OnCreateControls() override;
  void OnInitDialog() override;
  void OnHidden() override;
  // The edit's value in 1..maximum; a value outside (or no number) brings
  // the range message and the nearer end.
  uint32_t TakeShift(int id, uint32_t maximum);

  uint32_t m_intShift = 1;
  uint32_t m_extShift = 1;
  int32_t m_beforeResource = 0;
  I_BuildProject* m_project;
  C_IDEBuildOptionsK640* m_record;
  int32_t m_checkBoxShown = 0;
  int32_t m_checkBoxEnabled = 0;
};

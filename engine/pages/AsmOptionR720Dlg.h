// The "Assembler" page (dialog 171): the define variables, the list file
// switches.
#pragma once
#include "engine/pages/IDEBaseTabDlg.h"

class C_IDEBuildOptionsK640;

class C_AsmOptionR720Dlg final : public C_IDEBaseTabDlg {
 public:
  static constexpr int kDialogId = 171;
  static constexpr int kDefines = 1074, kListFile = 1075, kCrossReference = 1076;

  // options: the edited options (borrowed).
  C_AsmOptionR720Dlg(platform::HWND holder, C_IDEBuildOptionsK640* options)
      : C_IDEBaseTabDlg(kDialogId, holder), m_options(options) {}
  int32_t ApplyPage() override;

 private:
  void OnCreateControls() override;
  void OnInitDialog() override;
  void OnClick(int id) override;

  C_IDEBuildOptionsK640* m_options;
};

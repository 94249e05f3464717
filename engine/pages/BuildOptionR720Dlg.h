// The "Builder" page (dialog 184): the CueWeave kernel switches.
#pragma once
#include "engine/pages/IDEBaseTabDlg.h"

class C_IDEBuildOptionsK640;

class C_BuildOptionR720Dlg final : public C_IDEBaseTabDlg {
 public:
  static constexpr int kDialogId = 184;
  static constexpr int kDisclosure = 10001, kReload = 10002;

  C_BuildOptionR720Dlg(platform::HWND holder, C_IDEBuildOptionsK640* options)
      : C_IDEBaseTabDlg(kDialogId, holder), m_options(options) {}
  int32_t ApplyPage() override;

 private:
  void OnCreateControls() override;
  void OnInitDialog() override;
  void OnClick(int id) override;

  // Borrowed: the page does not delete it, so it must outlive the page. It may be null; ApplyPage
  // then stores nothing and returns 0.
  C_IDEBuildOptionsK640* m_options;
};

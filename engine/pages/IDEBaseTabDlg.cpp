/*
 * Links an option page to its holder: OK, Cancel and some notices go up to the parent, while page
 * requests come down through WindowProc to the virtual methods that each page overrides.
 */
#include "engine/pages/IDEBaseTabDlg.h"

#include "platform/MessageBox.h"

void C_IDEBaseTabDlg::OnOK() {
  if (GetParent()) platform::SendMessage(GetParent(), platform::WM_COMMAND, platform::IDOK, 0);
}

void C_IDEBaseTabDlg::OnCancel() {
  if (GetParent()) platform::SendMessage(GetParent(), platform::WM_COMMAND, platform::IDCANCEL, 0);
}

int32_t C_IDEBaseTabDlg::OnPageRequest(platform::WPARAM wParam, platform::LPARAM lParam) {
  if (wParam == 0) return ApplyPage();
  if (wParam == 1) return QueryPage(lParam);
  // An unknown request answers 0, the same as an apply that stored nothing.
  return 0;
}

int32_t C_IDEBaseTabDlg::OnPageNotify(platform::WPARAM wParam, platform::LPARAM lParam) {
  switch (wParam) {
    case 1:
    case 2:
    case 3:
    case 7:
      // Posted, not sent, so this call returns before the holder deals with the notice.
      if (GetParent()) platform::PostMessage(GetParent(), WM_PAGE_NOTIFY, wParam, lParam);
      return 0;
    case 8:
      return HandlePageCode(8);
    default:
      return 0;
  }
}

platform::LRESULT C_IDEBaseTabDlg::WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                              platform::LPARAM lParam) {
  if (msg == WM_PAGE_REQUEST) return OnPageRequest(wParam, lParam);
  if (msg == WM_PAGE_NOTIFY) return OnPageNotify(wParam, lParam);
  return 0;
}

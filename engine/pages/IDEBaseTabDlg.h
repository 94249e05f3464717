// The base of the build's option pages: a modeless page inside the dialog
// that holds the tabs (its parent, the holder). OK and Cancel go to the
// holder as commands; the holder's two page messages reach ApplyPage,
// QueryPage and HandlePageCode.
#pragma once
#include "platform/Dialog.h"

#include <cstdint>

// WM_USER+102: wParam 0 apply the page, 1 query it (lParam: the chip name
// text for the chip-name notice).
constexpr platform::UINT WM_PAGE_REQUEST = platform::WM_USER + 102;
// WM_USER+104: page notices passed on to the holder (codes 1, 2, 3, 7) or
// handled by the page (code 8).
constexpr platform::UINT WM_PAGE_NOTIFY = platform::WM_USER + 104;

class C_IDEBaseTabDlg : public platform::Dialog {
 public:
  C_IDEBaseTabDlg(int templateId, platform::HWND holder) : platform::Dialog(templateId, holder) {}

  // Writes the page's controls into the options; 1 when stored.
  virtual int32_t ApplyPage() = 0;
  // The chip-name notice (lParam: a chip name text or null); 1.
  virtual int32_t QueryPage(platform::LPARAM) { return 1; }
  virtual int32_t HandlePageCode(int32_t) { return 1; }

  // OK and Cancel: the holder ends the dialog, never the page.
  void OnOK();
  void OnCancel();

  int32_t OnPageRequest(platform::WPARAM wParam, platform::LPARAM lParam);
  int32_t OnPageNotify(platform::WPARAM wParam, platform::LPARAM lParam);
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                               platform::LPARAM lParam) override;
};

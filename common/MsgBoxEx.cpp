/*
 * Collects buttons, text and caption in a box object, then hands them to the platform in one call.
 * ShowMsgBoxExF drives that path: it formats the numbered text, turns flag bits into AddButton
 * calls and ends with DoModal. The default and cancel ids settled while buttons are added also
 * decide what OnKey answers, so the buttons have to be added first.
 */
#include "common/MsgBoxEx.h"

#include "common/CommonStrings.h"
#include "common/OutputLine.h"

#include <algorithm>
#include <cstdarg>

C_MsgBoxEx::C_MsgBoxEx(platform::HWND owner, const char* caption, platform::UINT icon)
    : m_owner(owner), m_icon(icon), m_caption(caption ? caption : "") {}

C_MsgBoxEx::~C_MsgBoxEx() = default;

void C_MsgBoxEx::AddButton(uint32_t id, int isDefault, int isCancel, const char* caption) {
  m_buttons.push_back({id, caption ? caption : ""});
  // An id of -1 means none chosen yet, so the first button takes the default and a later marked
  // one replaces it; of several marked, the last wins.
  if (isDefault || m_defaultId == -1) m_defaultId = static_cast<int>(id);
  if (isCancel) m_cancelId = static_cast<int>(id);
}

bool C_MsgBoxEx::HasButton(int id) const {
  return std::any_of(m_buttons.begin(), m_buttons.end(),
                     [id](const Button& b) { return static_cast<int>(b.id) == id; });
}

int C_MsgBoxEx::DoModal() {
  if (m_buttons.empty()) return -1;
  std::vector<platform::MessageBoxButton> buttons;
  for (const Button& b : m_buttons) buttons.push_back({static_cast<int>(b.id), b.caption});
  return platform::MessageBoxCustom(m_owner, m_text.c_str(), m_caption.c_str(), m_icon, buttons,
                                    m_defaultId);
}

int C_MsgBoxEx::OnKey(Key key, int focusedId) const {
  // With no buttons this still gives -1, the untouched default.
  if (key == KEY_ENTER) return HasButton(focusedId) ? focusedId : m_defaultId;
  return m_cancelId;
}

int ShowMsgBoxExF(platform::HWND owner, platform::UINT captionId, platform::UINT buttonFlags,
                  platform::UINT icon, platform::UINT formatId, ...) {
  va_list args;
  va_start(args, formatId);
  std::string text = FormatMessageTextV(LoadNumberedText(formatId).c_str(), args);
  va_end(args);

  std::string caption = LoadNumberedText(captionId);
  if (caption.empty() && (captionId == IDS_CU_ERROR || captionId == IDS_CU_WARNING))
    caption = "Error: ";

  // A box needs a button to be closed: flags without one get OK.
  const platform::UINT anyButton =
      MBX_OK | MBX_YES | MBX_YESTOALL | MBX_NO | MBX_NOTOALL | MBX_CANCEL;
  if (!(buttonFlags & anyButton)) buttonFlags |= MBX_OK;

  struct Row {
    platform::UINT flag;
    int id;
    const char* caption;
  };
  static const Row kRows[] = {
      {MBX_OK, platform::IDOK, "Ok"},          {MBX_YES, platform::IDYES, "Yes"},
      {MBX_YESTOALL, IDYESTOALL, "Yes To All"}, {MBX_NO, platform::IDNO, "No"},
      {MBX_NOTOALL, IDNOTOALL, "No To All"},    {MBX_CANCEL, platform::IDCANCEL, "Cancel"},
  };
  C_MsgBoxEx box(owner, caption.c_str(), icon);
  // Row order sets both button order and default, as no row is marked default: flags 0x006 give
  // Yes, then No, with Yes the default.
  for (const Row& row : kRows)
    if (buttonFlags & row.flag)
      box.AddButton(static_cast<uint32_t>(row.id), 0, row.flag == MBX_CANCEL, row.caption);
  box.SetText(text.c_str());
  return box.DoModal();
}

int AddStringIfAbsent(I_CUStringList* list, const char* text) {
  // A null list, a null text and a duplicate all give 0.
  if (!list || !text || IsStringInList(text, list)) return 0;
  return list->Add(text);
}

// The message handler: the host's output window and the three channels
// (message box, output line, console) with texts given directly or by
// string-table number, and the routing by report mode that the utility
// functions, the ini getters and the error handler share.
#pragma once
#include "common/OutputLine.h"

#include <cstdarg>

// Report modes: how a message reaches the user.
constexpr int REPORT_SILENT = 0;
constexpr int REPORT_MSGBOX = 1;   // the kind argument is the box type
constexpr int REPORT_OUTPUT = 2;   // the kind argument is the line kind
constexpr int REPORT_CONSOLE = 3;  // the kind argument is the line kind

class C_CUMsgHandler {
 public:
  C_CUMsgHandler() = default;
  virtual ~C_CUMsgHandler();

  // The output window (null after construction). The handler never owns or
  // destroys it.
  void SetWindow(platform::HWND wnd) { m_wnd = wnd; }
  platform::HWND GetWindow() const { return m_wnd; }

  // ShowMessageBoxV with the handler's window as owner.
  int ShowMessageBoxV(const char* caption, const char* format, platform::UINT type, va_list args)
      __attribute__((format(printf, 3, 0)));
  // Formats, then SendOutputLine to the handler's window without file, line 0.
  platform::LRESULT OutputV(int kind, const char* format, va_list args)
      __attribute__((format(printf, 3, 0)));
  // Loads the format and the caption (fallback: the executable's path) by
  // number, then PrintConsoleLineV; returns its result.
  int PrintConsoleByIdV(int mode, platform::UINT captionId, platform::UINT formatId, int kind,
                        va_list args);
  int ShowMessageBoxByIdV(platform::UINT captionId, platform::UINT formatId, platform::UINT type,
                          va_list args);
  platform::LRESULT OutputByIdV(int kind, platform::UINT formatId, va_list args);

 private:
  platform::HWND m_wnd = nullptr;
};

// The routines below accept a null handler: it stands for a handler without
// a window (boxes have no owner, output lines go nowhere).

// ShowMessageBoxByIdV with the handler's window; returns the box's answer.
int ShowMessageBoxByIdF(C_CUMsgHandler* handler, platform::UINT captionId,
                        platform::UINT formatId, platform::UINT type, ...);

// Routes one message by mode: 1 message box (kindOrType is the box type),
// 2 output line to the handler's window (kindOrType is the line kind),
// 3 console; any other mode does nothing and returns 0. Returns the box's
// answer, the window's answer or the console routine's result.
int ReportMessage(C_CUMsgHandler* handler, int mode, const char* caption, const char* format,
                  int kindOrType, ...) __attribute__((format(printf, 4, 6)));
// The same with caption and format taken from the string table.
int ReportMessageById(C_CUMsgHandler* handler, int mode, platform::UINT captionId,
                      platform::UINT formatId, int kindOrType, ...);

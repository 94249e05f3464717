/*
 * Carries a printf-style message to a message box, an output line or the console. The variadic
 * functions at the end pack their arguments into a va_list, pick the given handler or a temporary
 * one without a window, and call one of its V methods. Those methods add the handler's window
 * where the channel needs one and pass the work to free functions.
 */
#include "common/CUMsgHandler.h"

#include <string>

C_CUMsgHandler::~C_CUMsgHandler() = default;

int C_CUMsgHandler::ShowMessageBoxV(const char* caption, const char* format, platform::UINT type,
                                    va_list args) {
  // The leading :: is needed: inside the class the plain name finds this method, which hides the
  // free function and takes no window.
  return ::ShowMessageBoxV(m_wnd, caption, format, type, args);
}

platform::LRESULT C_CUMsgHandler::OutputV(int kind, const char* format, va_list args) {
  std::string text = FormatMessageTextV(format, args);
  return SendOutputLine(m_wnd, kind, text.c_str(), nullptr, 0);
}

int C_CUMsgHandler::PrintConsoleByIdV(int mode, platform::UINT captionId, platform::UINT formatId,
                                      int kind, va_list args) {
  // Both texts are held in locals so that the c_str() pointers stay valid throughout the console
  // call.
  std::string format = LoadNumberedText(formatId);
  std::string caption = LoadCaptionText(captionId);
  return PrintConsoleLineV(mode, caption.c_str(), format.c_str(), kind, args);
}

int C_CUMsgHandler::ShowMessageBoxByIdV(platform::UINT captionId, platform::UINT formatId,
                                        platform::UINT type, va_list args) {
  return ::ShowMessageBoxByIdV(m_wnd, captionId, formatId, type, args);
}

platform::LRESULT C_CUMsgHandler::OutputByIdV(int kind, platform::UINT formatId, va_list args) {
  return ::OutputByIdV(m_wnd, kind, formatId, args);
}

namespace {

// Stands in for a null handler argument.
C_CUMsgHandler& Handler(C_CUMsgHandler* handler, C_CUMsgHandler& windowless) {
  // The result may refer to the caller's own windowless object, so it must not be used after that
  // caller returns.
  return handler ? *handler : windowless;
}

}  // namespace

int ShowMessageBoxByIdF(C_CUMsgHandler* handler, platform::UINT captionId,
                        platform::UINT formatId, platform::UINT type, ...) {
  C_CUMsgHandler windowless;
  va_list args;
  va_start(args, type);
  int answer = Handler(handler, windowless).ShowMessageBoxByIdV(captionId, formatId, type, args);
  va_end(args);
  return answer;
}

int ReportMessage(C_CUMsgHandler* handler, int mode, const char* caption, const char* format,
                  int kindOrType, ...) {
  C_CUMsgHandler windowless;
  C_CUMsgHandler& h = Handler(handler, windowless);
  va_list args;
  va_start(args, kindOrType);
  int result = 0;
  // Each case hands args to one routine only, since a va_list cannot be read again once a routine
  // has consumed it; sending to a second channel would need va_copy. The cases break rather than
  // return so that va_end runs.
  switch (mode) {
    case REPORT_MSGBOX:
      result = h.ShowMessageBoxV(caption, format, static_cast<platform::UINT>(kindOrType), args);
      break;
    case REPORT_OUTPUT:
      result = static_cast<int>(h.OutputV(kindOrType, format, args));
      break;
    case REPORT_CONSOLE:
      result = PrintConsoleLineV(mode, caption, format, kindOrType, args);
      break;
    default:
      break;
  }
  va_end(args);
  return result;
}

// The format is known only at run time, so the compiler cannot check the arguments; they must
// match the placeholders of the string-table text.
int ReportMessageById(C_CUMsgHandler* handler, int mode, platform::UINT captionId,
                      platform::UINT formatId, int kindOrType, ...) {
  C_CUMsgHandler windowless;
  C_CUMsgHandler& h = Handler(handler, windowless);
  va_list args;
  va_start(args, kindOrType);
  int result = 0;
  switch (mode) {
    case REPORT_MSGBOX:
      result = h.ShowMessageBoxByIdV(captionId, formatId, static_cast<platform::UINT>(kindOrType),
                                     args);
      break;
    case REPORT_OUTPUT:
      result = static_cast<int>(h.OutputByIdV(kindOrType, formatId, args));
      break;
    case REPORT_CONSOLE:
      result = h.PrintConsoleByIdV(mode, captionId, formatId, kindOrType, args);
      break;
    default:
      break;
  }
  va_end(args);
  return result;
}

/*
 * Turns a format or a text number into finished text and passes it to a window, a message box or
 * standard output. The variadic functions only open and close the argument list; their V
 * counterparts do the work and can be called by other variadic wrappers. Box and window texts pass
 * through FormatMessageTextV and its length limit, while console lines are measured and formatted
 * in full. Output and console lines share OutputKindPrefix, so their prefixes come from the string
 * table too.
 */
#include "common/OutputLine.h"

#include "common/CUString.h"
#include "common/CommonStrings.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"

#include <cstdio>
#include <cstring>

namespace {

// Longest executable path that stands in for a missing caption.
constexpr size_t kMaxCaptionPath = 512;

// Copies at most size-1 characters and terminates the field.
void CopyField(char* field, size_t size, const std::string& text) {
  // The size must be at least 1, since size - 1 would wrap at 0. For a 256-byte field and 300
  // characters, 255 are copied and the terminator lands at index 255.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

std::string FormatMessageTextV(const char* format, va_list args) {
  if (!format) return std::string();
  char buffer[kMaxMessageText + 1];
  int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  if (n < 0) return std::string();
  // vsnprintf returns the length the whole text would have had, not what it stored: for 1500
  // characters the buffer holds 1024, so the smaller number is taken.
  return std::string(buffer, static_cast<size_t>(n) < kMaxMessageText ? n : kMaxMessageText);
}

std::string LoadNumberedText(platform::UINT id) {
  C_CUString text;
  if (!text.LoadString(id)) return std::string();
  return text;
}

std::string LoadCaptionText(platform::UINT id) {
  C_CUString text;
  if (text.LoadString(id)) return text;
  std::string exe = platform::GetExecutablePath();
  if (exe.size() > kMaxCaptionPath) exe.resize(kMaxCaptionPath);
  return exe;
}

std::string OutputKindPrefix(int kind) {
  if (kind == OUTPUT_ERROR) return LoadNumberedText(IDS_CU_ERROR);
  if (kind == OUTPUT_WARNING) return LoadNumberedText(IDS_CU_WARNING);
  return std::string();
}

platform::LRESULT SendOutputLine(platform::HWND wnd, int kind, const char* text,
                                 const char* file, int line) {
  tagOutputLine record;
  // Clears the bytes behind both terminators as well, so no leftover stack contents reach the
  // window.
  std::memset(&record, 0, sizeof(record));
  record.kind = kind;
  CopyField(record.file, sizeof(record.file), file ? file : "");
  record.line = line;
  // The prefix counts towards the limit: "Error: " takes 7 of the 255 characters and leaves 248
  // for the text.
  CopyField(record.text, sizeof(record.text), OutputKindPrefix(kind) + (text ? text : ""));
  return platform::SendMessage(wnd, WM_OUTPUT_LINE, 0,
                               reinterpret_cast<platform::LPARAM>(&record));
}

int ShowMessageBoxV(platform::HWND owner, const char* caption, const char* format,
                    platform::UINT type, va_list args) {
  std::string text = FormatMessageTextV(format, args);
  return platform::MessageBox(owner, text.c_str(), caption ? caption : "Error", type);
}

int ShowMessageBoxF(platform::HWND owner, const char* caption, const char* format,
                    platform::UINT type, ...) {
  va_list args;
  va_start(args, type);
  int answer = ShowMessageBoxV(owner, caption, format, type, args);
  va_end(args);
  return answer;
}

int PrintConsoleLineV(int mode, const char* /*caption*/, const char* format, int kind,
                      va_list args) {
  if (mode != 3) return 0;
  std::string text = OutputKindPrefix(kind);
  if (format) {
    // Measuring consumes an argument list, so it works on a copy and leaves args fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
      // One byte more than the text for the terminator that vsnprintf writes; the resize below
      // drops it again.
      std::string body(static_cast<size_t>(n) + 1, '\0');
      std::vsnprintf(body.data(), body.size(), format, args);
      body.resize(static_cast<size_t>(n));
      text += body;
    }
  }
  // Written by length and not as a format, so percent signs in the finished text stay as they are.
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The host may interleave its own output with ours: keep the order.
  std::fflush(stdout);
  return 1;
}

int ShowMessageBoxByIdV(platform::HWND owner, platform::UINT captionId, platform::UINT formatId,
                        platform::UINT type, va_list args) {
  std::string caption = LoadCaptionText(captionId);
  std::string format = LoadNumberedText(formatId);
  std::string text = FormatMessageTextV(format.c_str(), args);
  return platform::MessageBox(owner, text.c_str(), caption.c_str(), type);
}

int ShowMessageBoxByIdFree(platform::HWND owner, platform::UINT captionId,
                           platform::UINT formatId, platform::UINT type, ...) {
  va_list args;
  va_start(args, type);
  int answer = ShowMessageBoxByIdV(owner, captionId, formatId, type, args);
  va_end(args);
  return answer;
}

platform::LRESULT OutputByIdV(platform::HWND wnd, int kind, platform::UINT formatId,
                              va_list args) {
  std::string text;
  // Number 0 leaves the arguments unread, and the line then carries just the prefix of its kind.
  if (formatId != 0) text = FormatMessageTextV(LoadNumberedText(formatId).c_str(), args);
  return SendOutputLine(wnd, kind, text.c_str(), nullptr, 0);
}

void OutputById(platform::HWND wnd, int kind, platform::UINT formatId, ...) {
  va_list args;
  va_start(args, formatId);
  OutputByIdV(wnd, kind, formatId, args);
  va_end(args);
}

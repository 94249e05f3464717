// Output lines to the host window, message boxes and console lines.
//
// Every diagnostic of the library ends as one of three things: an output
// line sent to the host's output window (WM_OUTPUT_LINE with a
// tagOutputLine record), a message box, or a line on standard output. The
// routines here take the window or owner as an argument; C_CUMsgHandler
// (CUMsgHandler.h) keeps a window and offers the same channels.
//
// Texts given by number come from this library's string table (the module
// recorded by CUInitModule). Every formatted text is limited to 1024
// characters; an output line's file and text fields are cut to 255.
#pragma once
#include "platform/Window.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

// The record of one output line. It lives on the sender's stack: the window
// copies what it keeps before its procedure returns.
struct tagOutputLine {
  int32_t kind;     // 1 information, 2 warning, 3 error; other values pass unchanged
  char file[256];   // source file the line refers to; empty when none
  int32_t line;     // line number in that file; 0 when none
  char text[256];   // the message with its "Error: " / "Warning: " prefix
};
static_assert(offsetof(tagOutputLine, kind) == 0);
static_assert(offsetof(tagOutputLine, file) == 4);
static_assert(offsetof(tagOutputLine, line) == 260);
static_assert(offsetof(tagOutputLine, text) == 264);
static_assert(sizeof(tagOutputLine) == 520);

// The window message that carries an output line: wParam 0, lParam the
// address of the record.
constexpr platform::UINT WM_OUTPUT_LINE = platform::WM_USER + 100;

// Kinds of output lines.
constexpr int OUTPUT_INFO = 1;
constexpr int OUTPUT_WARNING = 2;
constexpr int OUTPUT_ERROR = 3;

// Longest text that the formatting routines produce.
constexpr size_t kMaxMessageText = 1024;

// Formats into a text of at most kMaxMessageText characters (a longer one is
// cut). A null format gives empty text.
std::string FormatMessageTextV(const char* format, va_list args)
    __attribute__((format(printf, 1, 0)));

// Text `id` of the string table; empty when it is absent.
std::string LoadNumberedText(platform::UINT id);
// A caption by number; when the string table lacks it, the full path of the
// process's executable (at most 512 characters).
std::string LoadCaptionText(platform::UINT id);
// The prefix of a line of that kind: "Error: " for 3, "Warning: " for 2,
// empty otherwise.
std::string OutputKindPrefix(int kind);

// Builds one record (file cut to 255 characters, or empty for null; text =
// prefix of the kind + text, cut to 255) and sends it with SendMessage.
// Returns the window's answer; 0 for a null or destroyed window.
platform::LRESULT SendOutputLine(platform::HWND wnd, int kind, const char* text,
                                 const char* file, int line);

// Formats the text and shows MessageBox(owner, text, caption, type);
// returns the box's answer.
int ShowMessageBoxV(platform::HWND owner, const char* caption, const char* format,
                    platform::UINT type, va_list args) __attribute__((format(printf, 3, 0)));
int ShowMessageBoxF(platform::HWND owner, const char* caption, const char* format,
                    platform::UINT type, ...) __attribute__((format(printf, 3, 5)));

// Prints only in mode 3 (console): the kind's prefix, then the formatted
// text, to standard output unchanged (no line break added, nothing cut),
// flushed. Returns 1 when printed, else 0. The caption is not used.
int PrintConsoleLineV(int mode, const char* caption, const char* format, int kind,
                      va_list args) __attribute__((format(printf, 3, 0)));

// As ShowMessageBoxV with the caption and the format taken from the string
// table (LoadCaptionText, LoadNumberedText). Returns the box's answer.
int ShowMessageBoxByIdV(platform::HWND owner, platform::UINT captionId, platform::UINT formatId,
                        platform::UINT type, va_list args);
int ShowMessageBoxByIdFree(platform::HWND owner, platform::UINT captionId,
                           platform::UINT formatId, platform::UINT type, ...);

// Formats string-table text `formatId` (number 0: empty text) and sends it
// as an output line without file and line. Returns SendOutputLine's result.
platform::LRESULT OutputByIdV(platform::HWND wnd, int kind, platform::UINT formatId,
                              va_list args);
void OutputById(platform::HWND wnd, int kind, platform::UINT formatId, ...);

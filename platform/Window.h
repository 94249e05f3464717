// Windows and window messages. A window handle is a pointer to a Window; the
// host creates its windows, tests create recording windows. SendMessage calls
// the window procedure at once; PostMessage queues the message on the window
// until its owner pumps it.
#pragma once
#include "platform/Export.h"

#include <cstddef>
#include <deque>

namespace platform {

constexpr UINT WM_USER = 0x0400;
// The notice that the build changed project files (generated firmware
// library files, a new source): message 6 with wParam 1, lParam 0; the
// host refreshes what it shows of the project.
constexpr UINT WM_PROJECT_FILES_CHANGED = 6;
constexpr WPARAM kProjectFilesChangedNotice = 1;

class PLATFORM_API Window {
public:
  Window();  // registers the window as live
  virtual ~Window();  // unregisters it; queued messages are dropped
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The message procedure: the window's answer to one message.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  // Delivers every queued posted message, in order; returns how many.
  int PumpMessages();
  size_t QueuedCount() const { return queue_.size(); }

private:
  friend PLATFORM_API bool PostMessage(Window*, UINT, WPARAM, LPARAM);
  struct Posted { UINT msg; WPARAM wParam; LPARAM lParam; };
  std::deque<Posted> queue_;
};

using HWND = Window*;

// True while the window exists (constructed and not yet destroyed).
PLATFORM_API bool IsWindow(HWND wnd);
// Calls the window's procedure and returns its answer; 0 for a null or
// destroyed window.
PLATFORM_API LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message on the window; false for a null or destroyed window.
PLATFORM_API bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The application's main window, registered by the host program (null to
// forget it). GetMainWindow answers null when none is registered or the
// registered window no longer exists.
PLATFORM_API void SetMainWindow(HWND wnd);
PLATFORM_API HWND GetMainWindow();

}  // namespace platform

// Live-window registry and message delivery. A handle is only ever used
// after checking that it is still registered, so that a message sent to a
// window that has gone away is dropped instead of calling a dead object.
#include "platform/Window.h"

#include <mutex>
#include <unordered_set>

namespace platform {
namespace {

// The registry and every window's queue share one lock: windows are created
// and messages posted from any thread, and pumping must not race a post.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::unordered_set<const Window*>& LiveWindows() {
  static std::unordered_set<const Window*> live;
  return live;
}

bool IsLiveLocked(const Window* wnd) { return wnd && LiveWindows().count(wnd) != 0; }

}  // namespace

Window::Window() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  LiveWindows().insert(this);
}

Window::~Window() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  LiveWindows().erase(this);
  queue_.clear();
}

int Window::PumpMessages() {
  // Only the messages queued when the pump starts are delivered, so that a
  // window that posts to itself while handling a message cannot spin here.
  size_t pending;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    pending = queue_.size();
  }
  int delivered = 0;
  for (; pending > 0; --pending) {
    Posted m;
    {
      std::lock_guard<std::mutex> lock(RegistryMutex());
      // The procedure may have destroyed this window while handling the
      // previous message; then nothing of it may be touched.
      if (!IsLiveLocked(this) || queue_.empty()) break;
      m = queue_.front();
      queue_.pop_front();
    }
    WindowProc(m.msg, m.wParam, m.lParam);
    ++delivered;
  }
  return delivered;
}

bool IsWindow(HWND wnd) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return IsLiveLocked(wnd);
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(wnd)) return 0;
  return wnd->WindowProc(msg, wParam, lParam);
}

bool PostMessage(Window* wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  if (!IsLiveLocked(wnd)) return false;
  wnd->queue_.push_back(Window::Posted{msg, wParam, lParam});
  return true;
}

namespace {
HWND g_mainWindow = nullptr;  // guarded by the registry mutex
}  // namespace

void SetMainWindow(HWND wnd) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  g_mainWindow = wnd;
}

HWND GetMainWindow() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return IsLiveLocked(g_mainWindow) ? g_mainWindow : nullptr;
}

}  // namespace platform

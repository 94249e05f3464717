/*
 * Exercises window messaging through a window that logs what reaches its procedure. A sent message
 * runs the procedure inside the call, while a posted one waits in the window's queue until
 * PumpMessages delivers it. The hook onMessage lets a test post again or delete the window in the
 * middle of a pump.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

struct Received {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Received&) const = default;
};

// Records every message and answers with wParam + lParam.
class RecordingWindow : public platform::Window {
public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    received.push_back({msg, wParam, lParam});
    // The message is logged before the hook runs. The hook may delete this window, so after it
    // only the parameters are read, not a member.
    if (onMessage) onMessage(msg);
    return static_cast<LRESULT>(wParam) + lParam;
  }
  std::vector<Received> received;
  std::function<void(UINT)> onMessage;
};

constexpr UINT kOutputLine = platform::WM_USER + 100;

TEST(Window, SendCallsTheProcedureAtOnceAndReturnsItsAnswer) {
  RecordingWindow wnd;
  EXPECT_TRUE(platform::IsWindow(&wnd));
  EXPECT_EQ(platform::SendMessage(&wnd, kOutputLine, 2, 40), 42);
  EXPECT_EQ(wnd.received, (std::vector<Received>{{kOutputLine, 2, 40}}));
}

TEST(Window, PostQueuesUntilPumpedInOrder) {
  RecordingWindow wnd;
  EXPECT_TRUE(platform::PostMessage(&wnd, kOutputLine, 1, 0));
  EXPECT_TRUE(platform::PostMessage(&wnd, kOutputLine + 1, 2, 0));
  EXPECT_TRUE(wnd.received.empty());
  EXPECT_EQ(wnd.QueuedCount(), 2u);
  EXPECT_EQ(wnd.PumpMessages(), 2);
  EXPECT_EQ(wnd.received, (std::vector<Received>{{kOutputLine, 1, 0}, {kOutputLine + 1, 2, 0}}));
  EXPECT_EQ(wnd.QueuedCount(), 0u);
  EXPECT_EQ(wnd.PumpMessages(), 0);
}

TEST(Window, DestroyedOrNullWindowsReceiveNothing) {
  auto wnd = std::make_unique<RecordingWindow>();
  // A stale handle, as a caller that kept it would hold (volatile keeps the
  // compiler from treating its later use as a use after free).
  platform::HWND volatile handle = wnd.get();
  wnd.reset();
  EXPECT_FALSE(platform::IsWindow(handle));
  // A delivered message would have returned 1 + 1 = 2, so 0 shows that the procedure was not
  // called.
  EXPECT_EQ(platform::SendMessage(handle, kOutputLine, 1, 1), 0);
  EXPECT_FALSE(platform::PostMessage(handle, kOutputLine, 1, 1));
  EXPECT_FALSE(platform::IsWindow(nullptr));
  EXPECT_EQ(platform::SendMessage(nullptr, kOutputLine, 1, 1), 0);
  EXPECT_FALSE(platform::PostMessage(nullptr, kOutputLine, 1, 1));
}

TEST(Window, PumpDeliversOnlyWhatWasQueuedWhenItStarted) {
  RecordingWindow wnd;
  // Handling a message posts the next one, so a pump that ran until the queue was empty would
  // never return.
  wnd.onMessage = [&wnd](UINT msg) { platform::PostMessage(&wnd, msg + 1, 0, 0); };
  platform::PostMessage(&wnd, 1, 0, 0);
  EXPECT_EQ(wnd.PumpMessages(), 1);
  EXPECT_EQ(wnd.QueuedCount(), 1u);  // the message posted while pumping waits
  wnd.onMessage = nullptr;
  EXPECT_EQ(wnd.PumpMessages(), 1);
  EXPECT_EQ(wnd.received.back().msg, 2u);
}

TEST(Window, PumpStopsWhenTheProcedureDestroysTheWindow) {
  auto* wnd = new RecordingWindow;
  platform::HWND volatile handle = wnd;
  wnd->onMessage = [wnd](UINT) { delete wnd; };
  platform::PostMessage(wnd, 1, 0, 0);
  platform::PostMessage(wnd, 2, 0, 0);
  // Message 2 was still queued when message 1 deleted the window; it is dropped and not counted.
  EXPECT_EQ(wnd->PumpMessages(), 1);
  EXPECT_FALSE(platform::IsWindow(handle));
}

}  // namespace

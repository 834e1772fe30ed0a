// ScreenshotProvider: carries the pictures of the phone's screen from the device library's
// capture system, and the phone's orientation notices, to one window as messages, one at a
// time. The phone screen panel of the home page and the full-screen view each own one.
//
// The capture thread waits (up to 1000 ms) for the window's ready signal before it hands on
// a frame or a notice, so that at most one is on its way; one that finds no ready signal in
// time is dropped. The window signals ready after it has drawn a live frame (lParam 1) or
// applied an orientation notice, never after a single frame.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/base/event.h"
#include "platform/ui/window_types.h"

// The bytes of one frame as the phone sent them (a picture file). The frame message's wParam
// points to it; it stays valid while the message is handled.
using ScreenFrame = std::vector<unsigned char>;

class ScreenshotProvider {
  public:
    // How long a frame or a notice waits for the ready signal before it is dropped.
    static constexpr std::uint32_t kReadyWaitMs = 1000;

    ScreenshotProvider();
    ~ScreenshotProvider();
    ScreenshotProvider(const ScreenshotProvider&) = delete;
    ScreenshotProvider& operator=(const ScreenshotProvider&) = delete;

    // The window and its frame, failure and orientation messages (0: not sent). Set before
    // the first capture. Frames come with wParam = the ScreenFrame and lParam = 1 when live;
    // failures with (0, 0); orientation notices with the orientation 0 to 3 and the live flag.
    void SetTarget(HWND window, UINT frameMessage, UINT failureMessage,
                   UINT orientationMessage = 0);

    // One frame. False while live, without a session, or when the capture system refuses;
    // after true the caller signals ready.
    bool CaptureOnce();
    // Frames until stopped; after true the caller signals ready.
    bool StartCapture();
    // Ends a single or live capture; frames and notices still on their way are dropped.
    // Runs inside a device operation; does nothing more while a disconnect is under way.
    void StopCapture();
    // Takes the session's orientation notices (event 4) as `message`.
    void WatchOrientation(UINT message);
    // Gives the session's orientation notices up, while the session is connected.
    void UnwatchOrientation();
    void SignalReady();

    bool IsContinuous() const { return continuous_ != 0; }

    // The device library's callbacks; `user` is the provider. Any thread.
    static void OnCaptureFrame(const unsigned char* bytes, int length, void* user);
    static int OnTextPush(int event, wchar_t* text, void* user);

  private:
    void HandleFrame(const unsigned char* bytes, int length);
    void HandleFailure();
    void HandleOrientation(int orientation);
    // Waits for the ready signal or the provider's end; true when ready.
    bool WaitReady();
    // The message could not go out: the ready signal it took is given back, so that a live
    // capture never stalls.
    void GiveReadyBack() { ready_.Set(); }

    HWND target_ = nullptr;
    UINT frameMessage_ = 0;
    UINT failureMessage_ = 0;
    std::atomic<UINT> orientationMessage_{0};
    std::atomic<int> continuous_{0};
    std::atomic<int> stopped_{0};
    vexa::platform::Event ready_{vexa::platform::Event::ResetMode::Auto, false};
    vexa::platform::Event quit_{vexa::platform::Event::ResetMode::Manual, false};
    // The last frame; the window's message shares it while it is on its way.
    std::shared_ptr<ScreenFrame> lastFrame_;
};

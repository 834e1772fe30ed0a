// Pictures of the phone's screen: one, or one after another until told to stop. Each is
// fetched by a capture thread of the system and handed to the frame callback on that
// thread. Reached through TSession::GetCaptureSystem, owned by the session.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

namespace vexa {

// Receives each picture (the image file's bytes as the phone sends them) on the capture
// thread; the bytes are freed when the callback returns, so it copies what it keeps. Null
// bytes and length 0 mark the end of a capture, or, in continuous capture, a picture taken
// while the phone's session was not connected.
using CaptureFrameCallback = void (*)(const unsigned char* bytes, int length, void* user);

class TCaptureSystem {
  public:
    // Slot 0: stops a running capture.
    virtual ~TCaptureSystem() = default;
    // Slot 1: stops a running capture and fetches one picture. The callback gets the
    // picture, or the end call when it could not be fetched. False when the capture thread
    // cannot start.
    virtual bool CaptureOnce(CaptureFrameCallback callback, void* user) = 0;
    // Slot 2: stops a running capture and fetches pictures until StopCapture, at most one
    // every 50 ms. After three failed pictures in a row the callback gets the end call and
    // the capture ends. False when the capture thread cannot start.
    virtual bool StartCapture(CaptureFrameCallback callback, void* user) = 0;
    // Slot 3: ends the capture and waits until its thread has ended; a picture still on its
    // way is not delivered. Called from the callback it returns at once and the capture
    // ends after the callback; a callback must not wait for another thread's StopCapture.
    virtual bool StopCapture() = 0;
};

}  // namespace vexa

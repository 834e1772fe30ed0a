// Makes a window reachable from other processes: opens the window endpoint of its class and
// turns what peers ask into what the window system would do. An activation restores the
// window when it is minimised or hidden and brings it to the front; copy data arrives as
// WM_COPYDATA on the window's thread, and the window's answer goes back to the sender.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/window_endpoint.h"
#include "platform/ui/window_types.h"

class CWnd;

// What WM_COPYDATA carries in its lParam; wParam is the sender's window (none across
// processes here). The bytes are valid only while the handler runs.
struct COPYDATASTRUCT {
    DWORD_PTR dwData = 0;
    DWORD cbData = 0;
    const void* lpData = nullptr;
};

// Shows a minimised or hidden window again and brings it to the front, repainted.
void RestoreAndRaise(CWnd& window);

namespace vexa::ui {

class WindowEndpointAdapter {
  public:
    // How long a peer's copy data may wait for the window's thread.
    static constexpr std::uint32_t kDeliveryTimeoutMs = 5000;

    WindowEndpointAdapter();
    ~WindowEndpointAdapter();  // closes
    WindowEndpointAdapter(const WindowEndpointAdapter&) = delete;
    WindowEndpointAdapter& operator=(const WindowEndpointAdapter&) = delete;

    // Opens the endpoint of the class for the window; false when another window of the class
    // answers already (here or in another process) or the endpoint cannot be made. UI thread.
    bool Open(HWND window, std::string_view className);
    // Stops answering; a delivery that waits for the window's thread is abandoned.
    void Close();
    bool IsOpen() const { return endpoint_.IsOpen(); }

    // A property peers can read (SetProp of the window).
    void SetProperty(const std::string& name, std::uint64_t value);

  private:
    struct Pending;
    std::int64_t Handle(const platform::WindowRequest& request);

    platform::WindowEndpoint endpoint_;
    HWND window_ = nullptr;
    std::shared_ptr<Pending> pending_;
};

}  // namespace vexa::ui

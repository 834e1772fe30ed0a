// Windows of one process found and reached from other processes of the same user.
//
// A top-level window that others must find (by its class, by a property it carries) opens a
// WindowEndpoint: a Unix-domain socket "<class>.wnd" in the private runtime folder. Only
// one endpoint per class exists at a time; it is held through the named object
// "window.<class>", so a holder that dies (even by SIGKILL) leaves a stale socket file that the
// next holder replaces. Peers of another user are refused (SO_PEERCRED), and every request is
// bounded in size and in the time it may take to arrive.
//
// A request is one of: read a window property, hand over copy data (dwData and bytes, like
// WM_COPYDATA), or restore and raise the window. Properties are answered by the endpoint
// itself; the other requests go to the handler on the endpoint's own thread, which must pass
// them on to the window's thread as it sees fit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base/named_object.h"
#include "platform/base/unique_fd.h"

namespace vexa::platform {

struct WindowRequest {
    enum class Kind : std::uint32_t { GetProperty = 1, CopyData = 2, Activate = 3 };
    Kind kind = Kind::Activate;
    std::uint64_t data = 0;  // dwData of copy data
    std::string payload;     // property name, or the copy-data bytes
};

class WindowEndpoint {
  public:
    // Answers CopyData and Activate requests; the result goes back to the sender.
    using Handler = std::function<std::int64_t(const WindowRequest&)>;

    static constexpr std::size_t kMaxPayload = 64 * 1024;
    static constexpr std::size_t kMaxClassName = 64;

    WindowEndpoint() = default;
    ~WindowEndpoint();  // closes
    WindowEndpoint(const WindowEndpoint&) = delete;
    WindowEndpoint& operator=(const WindowEndpoint&) = delete;

    // Starts answering for the class; false when another endpoint of the class is open (in
    // this or another process), the class name is not usable or the socket cannot be made.
    bool Open(std::string_view className, Handler handler);
    void Close();
    bool IsOpen() const { return listener_.valid(); }

    // Window properties, readable by peers (SetProp/RemoveProp of the window).
    void SetProperty(const std::string& name, std::uint64_t value);
    void RemoveProperty(const std::string& name);

  private:
    void Serve();
    void Answer(int connection);
    std::optional<std::uint64_t> Property(const std::string& name) const;

    NamedObject hold_;
    UniqueFd listener_;
    UniqueFd stopRead_;
    UniqueFd stopWrite_;
    std::string path_;
    Handler handler_;
    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> properties_;
    std::thread thread_;
};

// The other end: a window of the class in another process (or this one), when one is open.
class RemoteWindow {
  public:
    static std::optional<RemoteWindow> FindByClass(std::string_view className);

    // The property's value, nothing when the window does not carry it or cannot be reached.
    std::optional<std::uint64_t> GetProperty(std::string_view name) const;
    // Sends copy data and waits up to timeoutMs for the window's answer; nothing when the
    // data is too large, the window is gone or did not answer in time.
    std::optional<std::int64_t> SendCopyData(std::uint64_t data, std::string_view bytes,
                                             std::uint32_t timeoutMs) const;
    // Asks the window to restore itself when minimised or hidden and come to the front.
    bool Activate(std::uint32_t timeoutMs) const;

  private:
    explicit RemoteWindow(std::string path) : path_(std::move(path)) {}
    std::optional<std::int64_t> Request(const WindowRequest& request,
                                        std::uint32_t timeoutMs) const;
    std::string path_;
};

}  // namespace vexa::platform

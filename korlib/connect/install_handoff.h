// The install hand-off: while a USB session is open, a local program that was asked to
// install a package file (the APK install tool) can hand the file's full path over to the
// running main program instead, on 127.0.0.1 and the hand-off port of the link settings
// (16766). The client sends the path as ANSI-code-page text in one piece, without framing;
// for an ".apk" file it gets one character back, the first of the decimal result of the
// session's ApkFileHandler ('0' when none is set); for a ".pkg" file the PkgFileHandler is
// called and nothing is sent back.
//
// Only the user who runs this program is served: a connection from a process of another
// user is closed at once. A request that does not name an existing regular file by its
// full path ending in ".apk" or ".pkg" is refused: no handler runs and the connection is
// closed. Clients are served one at a time; the next one is accepted once the current one
// has closed, or has sent nothing for a few seconds and been dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/korlib_callbacks.h"
#include "platform/base/unique_fd.h"

enum class HandOffKind { kApk, kPkg };

struct HandOffRequest {
    HandOffKind kind = HandOffKind::kApk;
    std::wstring path;
};

// The package file that the bytes a client sent name; nothing when they must be refused.
// One NUL, CR or LF after the file name (a terminator or line end) is allowed.
std::optional<HandOffRequest> ReadHandOffRequest(std::string_view sent);

// The handlers a listener calls, which the session may change while it runs.
struct HandOffHandlers {
    std::atomic<ApkFileHandler> apk{nullptr};
    std::atomic<PkgFileHandler> pkg{nullptr};
};

class InstallHandOffListener {
  public:
    // The handlers must outlive the listener's thread.
    explicit InstallHandOffListener(const HandOffHandlers& handlers);
    ~InstallHandOffListener();
    InstallHandOffListener(const InstallHandOffListener&) = delete;
    InstallHandOffListener& operator=(const InstallHandOffListener&) = delete;

    // Listens on 127.0.0.1:port (backlog 5; port 0: any free port); false when the socket
    // cannot be made or bound.
    bool Open(std::uint16_t port);
    // The port listened on; 0 while not open.
    std::uint16_t Port() const;
    // Serves clients on a thread of its own until Stop.
    bool Start();
    bool IsRunning() const { return thread_.joinable(); }
    // Ends and joins the thread and closes the client's and the listening socket.
    void Stop();

  private:
    void Run();
    void AcceptClient();
    // Serves what the client sent; false when the client is to be dropped.
    bool ServeClient();

    const HandOffHandlers& handlers_;
    vexa::platform::UniqueFd listener_;
    vexa::platform::UniqueFd client_;
    // When the client is dropped unless it sends something before.
    std::chrono::steady_clock::time_point clientQuietUntil_;
    vexa::platform::UniqueFd stop_;  // an event descriptor that Stop makes readable
    std::thread thread_;
};

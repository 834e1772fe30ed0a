// Feeds arbitrary bytes to a window endpoint as another program of the user would send them
// on its socket: the request framing (kind, length, copy-data word) and its payload. A
// request is answered only when it is whole and of a known kind, the handler sees exactly
// the payload that was announced, and the endpoint serves the next connection whatever came
// before.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/base/window_endpoint.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr char kClass[] = "FuzzedWnd";

std::string& SocketPath() {
    static std::string path;
    return path;
}

// An endpoint in a runtime folder of the target's own, open for the whole run.
void OpenEndpoint() {
    static const bool opened = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "window_endpoint_fuzz.XXXXXX").string();
        Check(mkdtemp(folder.data()) != nullptr);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        static vexa::platform::WindowEndpoint endpoint;
        Check(endpoint.Open(kClass, [](const vexa::platform::WindowRequest& request) {
            Check(request.payload.size() <= vexa::platform::WindowEndpoint::kMaxPayload);
            return static_cast<std::int64_t>(request.payload.size());
        }));
        endpoint.SetProperty("VexaPhoneZunaria", 0x9D4E);
        SocketPath() = folder + "/VexaPhoneZunari/" + kClass + ".wnd";
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(
                std::filesystem::path(SocketPath()).parent_path().parent_path(), ignored);
        });
        return true;
    }();
    (void)opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    OpenEndpoint();
    vexa::platform::UniqueFd client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, SocketPath().c_str(), sizeof(address.sun_path) - 1);
    Check(connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0);
    const timeval limit{2, 0};
    setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    send(client.get(), data, size, MSG_NOSIGNAL);
    shutdown(client.get(), SHUT_WR);
    char reply[64];
    std::size_t got = 0;
    for (ssize_t n; (n = recv(client.get(), reply + got, sizeof(reply) - got, 0)) > 0;) {
        got += static_cast<std::size_t>(n);
    }
    Check(got == 0 || got == 16);  // nothing, or one whole reply
    if (got == 16 && size >= 8) {
        std::uint32_t kind = 0;
        std::uint32_t length = 0;
        std::memcpy(&kind, data, 4);
        std::memcpy(&length, data + 4, 4);
        std::uint32_t answered = 0;
        std::int64_t result = 0;
        std::memcpy(&answered, reply, 4);
        std::memcpy(&result, reply + 8, 8);
        if (kind == 2 && answered == 1) {
            Check(result == static_cast<std::int64_t>(length));  // the announced payload
        }
    }
    return 0;
}

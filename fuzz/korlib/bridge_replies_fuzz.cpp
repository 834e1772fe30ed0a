// Feeds arbitrary bytes to the debug-bridge client as the adb server's answers: a server on
// a loopback port of the target's own sends the input (after the first byte) on every
// connection the client opens, and the first byte picks what the client asks: the device
// list, a property, the SDK version, whether a file exists, an uninstall, or a pull over
// the sync service, whose STAT, DATA and DONE records then come from the input. The client
// must end every request, never read past what it was sent, and leave no partial file.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korlib/connect/bridge_socket.h"
#include "platform/base/tcp_socket.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::mutex answerMutex;
std::string answer;

// Serves every connection with the current answer: sends it, ends its side, takes what the
// client still sends until it closes.
void Serve(int listener) {
    for (;;) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        std::thread([client] {
            std::string bytes;
            {
                std::lock_guard lock(answerMutex);
                bytes = answer;
            }
            const timeval limit{0, 200000};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            shutdown(client, SHUT_WR);
            char drained[4096];
            while (recv(client, drained, sizeof(drained), 0) > 0) {
            }
            close(client);
        }).detach();
    }
}

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bridge_replies_fuzz.XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Folder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The server, started once; the client finds it through the variable adb's clients read.
void StartServer() {
    static const bool started = [] {
        std::uint16_t port = 0;
        const int listener = vexa::platform::ListenTcp("127.0.0.1", 0, &port).Release();
        Check(listener >= 0 && port != 0);
        setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port).c_str(), 1);
        setenv("VEXA_PROGRAM_DIR", Folder().c_str(), 1);  // no Korlib.ini there
        std::thread(Serve, listener).detach();
        return true;
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    StartServer();
    {
        std::lock_guard lock(answerMutex);
        answer.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    BridgeSocket bridge(300);
    if (!bridge.Connect()) {
        return 0;
    }
    const std::wstring serial = L"emulator-5554";
    switch (data[0] % 6) {
        case 0: {
            std::vector<std::wstring> serials;
            bridge.GetDevices(serials);
            break;
        }
        case 1: {
            std::wstring value;
            bridge.GetProperty(serial, L"ro.product.brand", value);
            break;
        }
        case 2: {
            int major = 0;
            int minor = 0;
            bridge.GetSdkVersion(serial, &major, &minor);
            break;
        }
        case 3:
            bridge.FileExists(serial, L"/sdcard/a.txt");
            break;
        case 4:
            bridge.UninstallPackage(L"com.vexa.zunari", serial);
            break;
        default: {
            const std::filesystem::path local = Folder() / "pulled.bin";
            bridge.PullFile(nullptr, serial, local.wstring(), L"/sdcard/a.txt", nullptr);
            std::error_code ignored;
            std::filesystem::remove(local, ignored);
            for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
                Check(entry.path().filename().string().find(".part-") == std::string::npos);
            }
            break;
        }
    }
    return 0;
}

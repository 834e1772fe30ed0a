// Feeds arbitrary bytes to the debug-bridge client as the adb server's answers: a server on
// a loopback port of the target's own sends the input (after the first byte) on every
// connection the client opens, and the first byte picks what the client asks: the device
// list, a property, the SDK version, whether a file exists, an uninstall, or a pull over
// the sync service, whose STAT, DATA and DONE records then come from the input. The client
// must end every request, never read past what it was sent, and leave no partial file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/korlib/loopback_peer.h"
#include "korlib/connect/bridge_socket.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

LoopbackPeer peer;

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
        setenv("ANDROID_ADB_SERVER_PORT", std::to_string(peer.Start()).c_str(), 1);
        setenv("VEXA_PROGRAM_DIR", Folder().c_str(), 1);  // no Korlib.ini there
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
    peer.SetAnswers({std::string(reinterpret_cast<const char*>(data + 1), size - 1)});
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

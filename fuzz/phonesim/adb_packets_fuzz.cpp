// Feeds arbitrary bytes to the simulated phone's debug-bridge face as the host's adb server
// would send them on its connection: the packets (CNXN, AUTH, OPEN, WRTE, OKAY, CLSE) and,
// inside the streams they open, the services' own framing (shell commands, the sync
// service's records, broadcasts, installs). The connection must end cleanly at the end of
// the input, whatever came before. The phone's files live in a folder of the target's own.
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "phonesim/adb/device_connection.h"
#include "phonesim/adb/simulated_phone.h"
#include "platform/base/unique_fd.h"

namespace {

namespace adb = vexa::phonesim::adb;

// A phone with a few files, in a folder removed when the fuzzer ends.
adb::SimulatedPhone& Phone() {
    static const std::filesystem::path root = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "adb_packets_fuzz.XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (!made) {
            std::abort();
        }
        const std::filesystem::path folder(made);
        std::filesystem::create_directories(folder / "sdcard" / "Download");
        std::ofstream(folder / "sdcard" / "Download" / "a.txt") << "phone file";
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        return folder;
    }();
    static adb::SimulatedPhone phone(root);
    return phone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool pipeIgnored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)pipeIgnored;
    int ends[2];
    if (size > 1 << 20 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return 0;
    }
    vexa::platform::UniqueFd host(ends[0]);
    // What the phone answers is taken and dropped, so that its writes never wait.
    std::thread drain([fd = host.get(), data, size] {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            }
            char answer[4096];
            const ssize_t got = recv(fd, answer, sizeof(answer), MSG_DONTWAIT);
            if (n <= 0 && got <= 0) {
                std::this_thread::yield();
            }
        }
        shutdown(fd, SHUT_WR);
        char answer[4096];
        while (recv(fd, answer, sizeof(answer), 0) > 0) {
        }
    });
    {
        adb::DeviceConnection connection(vexa::platform::UniqueFd(ends[1]), Phone(),
                                         adb::ConnectionSettings{});
        connection.Run();
    }
    drain.join();
    return 0;
}

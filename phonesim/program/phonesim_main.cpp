// phonesim: runs the phone simulator until it is interrupted.
//   phonesim [--address A] [--port P] [--discovery-port D [--code C]]
//            [--adb-server S [--files F] [--companion V|none]]
//            [--sample-phone]
// The address is a dotted IPv4 address (default 127.0.0.1); port 0 picks a free port.
// With a discovery port the phone also answers Wi-Fi discovery requests that carry the
// code C (default 1234); give the address 0.0.0.0 to hear broadcasts.
// With --adb-server the phone attaches itself to the adb server at S (a port on 127.0.0.1,
// "tcp:PORT" or "localfilesystem:PATH", the socket file of a server run with
// "adb -L localfilesystem:PATH"), as "adb connect" does, as soon as that server answers and again
// whenever it was restarted (not while the phone itself restarts into a firmware update), and
// behaves as a phone on USB: its companion app (version V, or not installed with "none") serves the
// phone channel once the start broadcast arrives. The phone's files live in the folder F (default:
// a new folder that is removed at the end). Without it the companion serves the phone channel at
// once. With --sample-phone the phone holds the sample data (contacts, groups, photos
// ...) of the tests. A picture in the phone's files can be registered in its photo library.
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "phonesim/device/adb_attach.h"
#include "phonesim/device/phone_file_pictures.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/photo_files.h"
#include "platform/base/socket_endpoint.h"

namespace {

// How often the first attach to the adb server is tried until it succeeds.
constexpr timespec kFirstAttachRetry{0, 200'000'000};

int Usage() {
    std::fprintf(stderr,
                 "usage: phonesim [--address A] [--port P] [--discovery-port D [--code C]]\n"
                 "                [--adb-server S [--files F] [--companion V|none]]\n"
                 "                [--sample-phone]\n");
    return 2;
}

bool ParsePort(const char* text, std::uint16_t& port) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

// A folder of the phone's files that lives as long as the program.
class FileRoot {
  public:
    bool Make(const std::optional<std::string>& given) {
        if (given) {
            path_ = *given;
            return std::filesystem::is_directory(path_);
        }
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/phonesim-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            return false;
        }
        path_ = pattern;
        owned_ = true;
        return true;
    }
    ~FileRoot() {
        if (owned_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool owned_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    vexa::phonesim::SimulatedDeviceOptions options;
    vexa::phonesim::DiscoveryIdentity identity;
    std::optional<std::uint16_t> discoveryPort;
    std::optional<vexa::platform::SocketEndpoint> adbServer;
    std::optional<std::string> files;
    bool samplePhone = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        const auto port = [&](std::optional<std::uint16_t>& out) {
            std::uint16_t value = 0;
            if (!ParsePort(argv[++i], value)) {
                return false;
            }
            out = value;
            return true;
        };
        if (std::strcmp(argv[i], "--address") == 0 && hasValue) {
            options.companionAddress = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            if (!ParsePort(argv[++i], options.companionPort)) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--discovery-port") == 0 && hasValue) {
            if (!port(discoveryPort)) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--code") == 0 && hasValue) {
            identity.code = argv[++i];
        } else if (std::strcmp(argv[i], "--adb-server") == 0 && hasValue) {
            adbServer = vexa::platform::SocketEndpoint::Parse(argv[++i]);
            if (!adbServer) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--files") == 0 && hasValue) {
            files = argv[++i];
        } else if (std::strcmp(argv[i], "--companion") == 0 && hasValue) {
            const std::string version = argv[++i];
            options.companionVersion =
                version == "none" ? std::nullopt : std::optional<std::string>(version);
        } else if (std::strcmp(argv[i], "--sample-phone") == 0) {
            samplePhone = true;
        } else {
            return Usage();
        }
    }

    // The signals are taken by sigwait below, not by handlers.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    FileRoot fileRoot;
    if (!fileRoot.Make(files)) {
        std::fprintf(stderr, "phonesim: no folder for the phone's files\n");
        return 1;
    }
    options.fileRoot = fileRoot.path();
    const std::string address = options.companionAddress;
    vexa::phonesim::SimulatedDevice device(options);
    vexa::phonesim::PhoneSimulator& companion = device.Companion();
    companion.Discovery().SetIdentity(identity);
    if (samplePhone) {
        companion.Store().UseSamplePhone();
    }
    // A picture copied to the phone's files can join its photo library.
    vexa::phonesim::RegisterPictureFileReader(
        [&device](vexa::phonesim::PhoneStore&, const std::string& path) {
            return vexa::phonesim::ReadPhoneFile(device.Phone().Files(), path);
        });

    if (adbServer) {
        // The server may not answer yet, or be restarting (its owner restarts one that does
        // not answer): the phone keeps asking, as a plugged-in phone waits for it.
        bool waitingTold = false;
        while (!device.AttachTo(*adbServer)) {
            if (!waitingTold) {
                std::fprintf(stderr, "phonesim: waiting for the adb server at %s\n",
                             adbServer->Describe().c_str());
                waitingTold = true;
            }
            if (sigtimedwait(&stopSignals, nullptr, &kFirstAttachRetry) >= 0) {
                device.Stop();
                return 0;
            }
        }
        std::printf("phonesim: attached to the adb server at %s as %s\n",
                    adbServer->Describe().c_str(), device.Serial().c_str());
    } else {
        if (!device.StartCompanionServer()) {
            std::fprintf(stderr, "phonesim: the companion app cannot serve on %s:%u\n",
                         address.c_str(), static_cast<unsigned>(options.companionPort));
            return 1;
        }
        std::printf("phonesim: phone channel on %s:%u\n", address.c_str(),
                    static_cast<unsigned>(companion.ProtocolPort()));
    }
    if (discoveryPort && !companion.Discovery().Start(address, *discoveryPort)) {
        std::fprintf(stderr, "phonesim: cannot take UDP %s:%u\n", address.c_str(),
                     static_cast<unsigned>(*discoveryPort));
        return 1;
    }
    if (discoveryPort) {
        std::printf("phonesim: discovery on %s:%u\n", address.c_str(),
                    static_cast<unsigned>(companion.Discovery().Port()));
    }
    std::fflush(stdout);

    // A phone on USB stays plugged in when the adb server restarts: the new server is asked
    // to attach it again (a server that has it answers "already connected").
    const timespec recheck{1, 0};
    while (sigtimedwait(&stopSignals, nullptr, &recheck) < 0) {
        if (adbServer && !device.Restarting()) {
            vexa::phonesim::AttachToAdbServer(*adbServer, device.Serial());
        }
    }
    device.Stop();
    return 0;
}

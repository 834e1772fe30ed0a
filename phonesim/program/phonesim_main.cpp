// phonesim: runs the phone simulator until it is interrupted.
//   phonesim [--address A] [--port P] [--discovery-port D [--code C]]
// The address is a dotted IPv4 address (default 127.0.0.1); port 0 picks a free port.
// With a discovery port the phone also answers Wi-Fi discovery requests that carry the
// code C (default 1234); give the address 0.0.0.0 to hear broadcasts.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "phonesim/simulator.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: phonesim [--address A] [--port P] [--discovery-port D [--code C]]\n");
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

}  // namespace

int main(int argc, char** argv) {
    vexa::phonesim::SimulatorOptions options;
    vexa::phonesim::DiscoveryIdentity identity;
    std::optional<std::uint16_t> discoveryPort;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--address") == 0 && hasValue) {
            options.address = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            if (!ParsePort(argv[++i], options.protocolPort)) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--discovery-port") == 0 && hasValue) {
            std::uint16_t port = 0;
            if (!ParsePort(argv[++i], port)) {
                return Usage();
            }
            discoveryPort = port;
        } else if (std::strcmp(argv[i], "--code") == 0 && hasValue) {
            identity.code = argv[++i];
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

    vexa::phonesim::PhoneSimulator simulator(options);
    simulator.Discovery().SetIdentity(identity);
    if (!simulator.Start()) {
        std::fprintf(stderr, "phonesim: cannot listen on %s:%u\n", options.address.c_str(),
                     static_cast<unsigned>(options.protocolPort));
        return 1;
    }
    if (discoveryPort && !simulator.Discovery().Start(options.address, *discoveryPort)) {
        std::fprintf(stderr, "phonesim: cannot take UDP %s:%u\n", options.address.c_str(),
                     static_cast<unsigned>(*discoveryPort));
        return 1;
    }
    std::printf("phonesim: phone channel on %s:%u\n", simulator.Address().c_str(),
                static_cast<unsigned>(simulator.ProtocolPort()));
    if (discoveryPort) {
        std::printf("phonesim: discovery on %s:%u\n", simulator.Address().c_str(),
                    static_cast<unsigned>(simulator.Discovery().Port()));
    }
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    return 0;
}

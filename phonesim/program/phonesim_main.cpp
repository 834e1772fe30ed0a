// phonesim: runs the phone simulator until it is interrupted.
//   phonesim [--address A] [--port P]
// The address is a dotted IPv4 address (default 127.0.0.1); port 0 picks a free port.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "phonesim/simulator.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: phonesim [--address A] [--port P]\n");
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
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--address") == 0 && hasValue) {
            options.address = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            if (!ParsePort(argv[++i], options.protocolPort)) {
                return Usage();
            }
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
    if (!simulator.Start()) {
        std::fprintf(stderr, "phonesim: cannot listen on %s:%u\n", options.address.c_str(),
                     static_cast<unsigned>(options.protocolPort));
        return 1;
    }
    std::printf("phonesim: phone channel on %s:%u\n", simulator.Address().c_str(),
                static_cast<unsigned>(simulator.ProtocolPort()));
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    return 0;
}

// servicesim: serves the stand-ins of the maker's web services until it is interrupted.
//   servicesim [--address A] [--port P] [--key F]
// The address is a dotted IPv4 address (default 127.0.0.1); port 0 (the default) picks a free
// port. The key file signs the offered packages (default: the build tree's test key). The
// line "servicesim: serving on http://A:P" tells where it listens; requests are logged to
// standard error, one line each.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "servicesim/service_simulator.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: servicesim [--address A] [--port P] [--key F]\n");
    return 2;
}

bool ParsePort(const char* text, int& port) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (!*text || *end || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vexa::servicesim::ServiceSimulatorOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--address") == 0 && hasValue) {
            options.address = argv[++i];
        } else if (std::strcmp(argv[i], "--port") == 0 && hasValue) {
            if (!ParsePort(argv[++i], options.port)) {
                return Usage();
            }
        } else if (std::strcmp(argv[i], "--key") == 0 && hasValue) {
            options.signingKeyPath = argv[++i];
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

    vexa::servicesim::ServiceSimulator services(options);
    if (!services.Key()) {
        std::fprintf(stderr, "servicesim: no signing key; packages are offered unsigned\n");
    }
    if (!services.Start()) {
        std::fprintf(stderr, "servicesim: cannot listen on %s:%d\n", options.address.c_str(),
                     options.port);
        return 1;
    }
    std::printf("servicesim: serving on %s\n", services.BaseAddress().c_str());
    std::fflush(stdout);

    std::size_t logged = 0;
    const timespec recheck{0, 200 * 1000 * 1000};
    while (sigtimedwait(&stopSignals, nullptr, &recheck) < 0) {
        const auto requests = services.Log().All();
        for (; logged < requests.size(); ++logged) {
            const auto& request = requests[logged];
            std::fprintf(stderr, "servicesim: %s %s\n", request.method.c_str(),
                         request.target.c_str());
        }
    }
    services.Stop();
    return 0;
}

// Simulated phones in a process of their own, so that the benchmark process's memory is the
// PC side's alone: the child fills one phone per filler, serves them on loopback ports and
// ends with the benchmark process. Call it before any thread is started.
#pragma once

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phonesim/phone_store.h"
#include "phonesim/simulator.h"

namespace vexa::bench {

using PhoneFiller = std::function<void(phonesim::PhoneStore&)>;

// The phone-channel ports of the phones, in the order of the fillers; nothing when the
// child could not serve them.
inline std::optional<std::vector<std::uint16_t>> ServePhonesInChild(
    const std::string& address, const std::vector<PhoneFiller>& fillers) {
    int ports[2];
    if (pipe(ports) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ports[0]);
        std::vector<std::unique_ptr<phonesim::PhoneSimulator>> phones;
        for (const PhoneFiller& fill : fillers) {
            auto phone =
                std::make_unique<phonesim::PhoneSimulator>(phonesim::SimulatorOptions{address, 0});
            {
                auto lock = phone->Store().Lock();
                fill(phone->Store());
            }
            std::uint16_t port = phone->Start() ? phone->ProtocolPort() : 0;
            if (write(ports[1], &port, sizeof port) != sizeof port) {
                _exit(1);
            }
            phones.push_back(std::move(phone));
        }
        close(ports[1]);
        for (;;) {
            pause();  // until the benchmark process ends
        }
    }
    close(ports[1]);
    std::vector<std::uint16_t> served;
    for (std::size_t i = 0; i < fillers.size(); ++i) {
        std::uint16_t port = 0;
        if (read(ports[0], &port, sizeof port) != sizeof port || port == 0) {
            close(ports[0]);
            kill(child, SIGTERM);
            return std::nullopt;
        }
        served.push_back(port);
    }
    close(ports[0]);
    return served;
}

}  // namespace vexa::bench

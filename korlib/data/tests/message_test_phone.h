// A phone simulator on a loopback address of the test's own, with a request target that
// reaches it, and quick access to its message store, for the tests of the message systems.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/korlib.h"
#include "korlib/data/request_target.h"
#include "phonesim/modules/mms_module.h"
#include "phonesim/modules/sms_module.h"
#include "phonesim/simulator.h"

namespace vexa::test {

inline constexpr int kUntouchedError = 12345;

class MessageTestPhone {
  public:
    explicit MessageTestPhone(const char* address)
        : simulator_(phonesim::SimulatorOptions{address, 0}) {
        EXPECT_TRUE(simulator_.Start());
        target_ = std::make_unique<EndpointRequestTarget>(address, simulator_.ProtocolPort());
        linkDown_ = std::make_unique<EndpointRequestTarget>(address, simulator_.ProtocolPort(),
                                                            [] { return false; });
    }

    phonesim::PhoneSimulator& Simulator() { return simulator_; }
    RequestTarget& Target() { return *target_; }
    // Reaches the same phone through a link that is down.
    RequestTarget& LinkDown() { return *linkDown_; }

    // Runs `use` on the store's section of type Section under the store's lock.
    template <typename Section, typename Use>
    auto With(Use use) {
        auto lock = simulator_.Store().Lock();
        return use(simulator_.Store().Section<Section>());
    }

    // The records of every request of the module and operation received so far.
    std::vector<phonesim::Request> Received(std::uint8_t module, std::uint8_t operation) {
        std::vector<phonesim::Request> matching;
        for (phonesim::Request& request : simulator_.Requests().All()) {
            if (request.header.module == module && request.header.operation == operation) {
                matching.push_back(std::move(request));
            }
        }
        return matching;
    }
    std::size_t RequestCount() { return simulator_.Requests().Count(); }

  private:
    phonesim::PhoneSimulator simulator_;
    std::unique_ptr<EndpointRequestTarget> target_;
    std::unique_ptr<EndpointRequestTarget> linkDown_;
};

}  // namespace vexa::test

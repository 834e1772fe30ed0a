// A contact system that talks to a simulated phone holding the sample phone's contacts, on
// a loopback address of its own.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "common/contact_system.h"
#include "common/korlib.h"
#include "korlib/data/contact_system_impl.h"
#include "korlib/data/request_target.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"

namespace vexa::test {

// A last error that no operation sets.
inline constexpr int kUntouchedLastError = 12345;

class ContactSystemFixture : public ::testing::Test {
  protected:
    explicit ContactSystemFixture(const char* address)
        : simulator_(phonesim::SimulatorOptions{address, 0}), address_(address) {}

    static void SetUpTestSuite() { ASSERT_EQ(LKW_Init(), 1); }

    void SetUp() override {
        simulator_.Store().UseSamplePhone(kSampleSeed);
        ASSERT_TRUE(simulator_.Start());
        system_ = MakeContactSystem(std::make_unique<EndpointRequestTarget>(
            address_, simulator_.ProtocolPort(), [this] { return linkUp_.load(); }));
        korSetLastError(kUntouchedLastError);
    }

    // Runs `use` on the phone's contact store under the store's lock.
    template <typename Use>
    auto OnPhone(Use use) {
        auto lock = simulator_.Store().Lock();
        return use(simulator_.Store().Section<phonesim::ContactsSection>());
    }

    std::size_t RequestsSent() { return simulator_.Requests().Count(); }

    void Load() { ASSERT_EQ(system_->LoadSimpleAll(), kContactsLoaded); }

    static constexpr std::uint32_t kSampleSeed = 7;

    phonesim::PhoneSimulator simulator_;
    std::string address_;
    std::atomic<bool> linkUp_{true};
    std::unique_ptr<TContactSystem> system_;
};

}  // namespace vexa::test

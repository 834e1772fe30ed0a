// The SIM cards a test gives the simulated phone, as the phone's system module tells them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/device_profile.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/system_module.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {
namespace {

struct Told {
    std::string simState;
    std::vector<std::uint8_t> slots;
};

// Asks the system module for the device strings (the SIM state is the last) and the SIM list.
Told AskThePhone(PhoneStore& store) {
    HandlerRegistry handlers;
    RegisterSystemModule(handlers);
    Told told;
    const Reply strings = handlers.Find(module_system, 16)(Request{}, store);
    WireReader texts(strings.body);
    for (std::uint32_t i = 0; i < strings.count; ++i) {
        EXPECT_TRUE(texts.Text(told.simState));
    }
    const Reply list = handlers.Find(module_system, 50)(Request{}, store);
    WireReader cards(list.body);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        std::int32_t reserved = -1;
        std::string name;
        std::uint8_t slot = 0;
        EXPECT_TRUE(cards.Int32(reserved) && cards.Text(name) && cards.Byte(slot));
        EXPECT_FALSE(name.empty());
        told.slots.push_back(slot);
    }
    EXPECT_TRUE(cards.AtEnd());
    return told;
}

TEST(SimCards, SingleAndDualSimPhonesTellTheirCards) {
    const struct {
        bool dualSim;
        int mask;
        const char* simState;
        std::vector<std::uint8_t> slots;
    } cases[] = {
        {false, 1, "OK", {}},   {false, 0, "FAILED", {}}, {true, 3, "DUAL", {1, 2}},
        {true, 1, "DUAL", {1}}, {true, 2, "DUAL", {2}},   {true, 0, "DUAL", {}},
    };
    PhoneStore store;
    // A dual-SIM phone with both cards first, so that every later case must clear the list.
    UseSimCards(store.device, true, 3);
    for (const auto& c : cases) {
        UseSimCards(store.device, c.dualSim, c.mask);
        const Told told = AskThePhone(store);
        EXPECT_EQ(told.simState, c.simState) << c.dualSim << " " << c.mask;
        EXPECT_EQ(told.slots, c.slots) << c.dualSim << " " << c.mask;
    }
}

}  // namespace
}  // namespace vexa::phonesim

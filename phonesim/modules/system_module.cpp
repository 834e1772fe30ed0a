/*
 * Answers requests about the phone itself from the store's device profile. Registration ties each
 * request number to a handler, which packs its values into a body and sets the count that goes
 * with it. The handlers take no input from the request and leave the store unchanged. They hold
 * the store's lock while they read the profile, since other connections run on other threads.
 */
#include "phonesim/modules/system_module.h"

#include "common/package_header.h"
#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {

namespace {

constexpr std::uint8_t kServiceVersion = 10;
constexpr std::uint8_t kDeviceStrings = 16;
constexpr std::uint8_t kSimList = 50;
constexpr std::uint8_t kPlatformValue = 54;

Reply ServiceVersion(const Request&, PhoneStore& store) {
    const auto lock = store.Lock();
    Reply reply;
    reply.count = 2;
    reply.body = WireWriter().Text("OK").Text(store.device.serviceVersion).Take();
    return reply;
}

Reply DeviceStrings(const Request&, PhoneStore& store) {
    const auto lock = store.Lock();
    const DeviceProfile& device = store.device;
    Reply reply;
    // Must equal the number of texts written below. The texts carry no names, so their order alone
    // tells them apart.
    reply.count = 6;
    reply.body = WireWriter()
                     .Text(device.androidVersion)
                     .Text(device.screenSize)
                     .Text(device.deviceId)
                     .Text(device.deviceType)
                     .Text(device.firmwareVersion)
                     .Text(device.simState)
                     .Take();
    return reply;
}

Reply SimList(const Request&, PhoneStore& store) {
    const auto lock = store.Lock();
    Reply reply;
    reply.status = 0;
    WireWriter body;
    for (const SimCard& card : store.device.sims) {
        body.Int32(0).Text(card.name).Byte(card.slot);
    }
    // Counts cards, not values: two cards give 2, though the body then holds six values. Without a
    // card the count is 0.
    reply.count = static_cast<std::uint32_t>(store.device.sims.size());
    reply.body = body.Take();
    return reply;
}

Reply PlatformValue(const Request&, PhoneStore& store) {
    const auto lock = store.Lock();
    Reply reply;
    // Asks whether there is a value, not whether it is zero, so a stored 0 is still sent.
    if (!store.device.platformValue) {
        reply.status = kPackageStatusNotOffered;
        return reply;
    }
    reply.count = 1;
    reply.body = WireWriter().Int32(*store.device.platformValue).Take();
    return reply;
}

}  // namespace

void RegisterSystemModule(HandlerRegistry& handlers) {
    handlers.Register(module_system, kServiceVersion, ServiceVersion);
    handlers.Register(module_system, kDeviceStrings, DeviceStrings);
    handlers.Register(module_system, kSimList, SimList);
    handlers.Register(module_system, kPlatformValue, PlatformValue);
}

}  // namespace vexa::phonesim

/*
 * Registers a single handler that ignores the request's content and answers with the version text
 * from the store's device data, read under the store's lock and sent as one text record.
 */
#include "phonesim/modules/agent_module.h"

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {

namespace {

constexpr std::uint8_t kVersionName = 1;

}  // namespace

void RegisterAgentModule(HandlerRegistry& handlers) {
    handlers.Register(module_agent, kVersionName, [](const Request&, PhoneStore& store) {
        const auto lock = store.Lock();
        Reply reply;
        reply.count = 1;
        reply.body = WireWriter().Text(store.device.companionVersion).Take();
        return reply;
    });
}

}  // namespace vexa::phonesim

/*
 * Registers a handler that reads neither the request nor the store, so a ping is answered without
 * the store's lock.
 */
#include "phonesim/modules/ping_module.h"

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"

namespace vexa::phonesim {

void RegisterPingModule(HandlerRegistry& handlers) {
    handlers.Register(module_ping, kPingOperation, [](const Request&, PhoneStore&) {
        Reply reply;
        reply.count = 1;
        reply.body = WireWriter().Text("OK").Take();
        return reply;
    });
}

}  // namespace vexa::phonesim

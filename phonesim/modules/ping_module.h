// Module 49, the ping that opens the push connection.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

// Operation 0: answered with one record, the text "OK".
void RegisterPingModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

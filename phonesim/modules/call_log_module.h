// Module 7, the call log: list (34), detail of one call (35), add one or a batch (2),
// delete one (3), delete all (18), served from the store's call-log section.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterCallLogModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

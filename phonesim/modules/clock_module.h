// Module 53, the alarm clocks: list (1), add (2), delete all (18), served from the store's
// clock section.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterClockModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

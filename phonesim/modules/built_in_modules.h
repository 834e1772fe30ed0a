// Every module the simulated phone offers, registered in one call.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterBuiltInModules(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

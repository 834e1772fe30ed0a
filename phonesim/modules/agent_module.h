// Module 54 (the companion app itself): operation 1 answers the app's version name.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterAgentModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

// Module 22, the summary: one request (1) answered with a (module, total) pair for
// contacts, short messages, packages and photos.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterSummaryModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

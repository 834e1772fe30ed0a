// Module 21, the phone's settings: list every setting or the one of a kind (1), apply one
// (9), served from the store's settings section.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterSettingModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

// Module 50, the screen: one picture of the phone's screen (20), a PNG that shows the
// phone's clock and counts the pictures taken.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterCaptureModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

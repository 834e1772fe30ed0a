// Module 8, the calendar: list (1), add (2), delete (3), update (4), delete all (18),
// served from the store's calendar section.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterCalendarModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

// Module 12, the browser bookmarks: list (1), add (2), delete one (3), delete all (18),
// served from the store's bookmark section.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterBookmarkModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

// Module 4, the phone's contact groups, served over the store's ContactsSection.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

// 1 list, 2 create, 3 delete, 4 update. A request the phone refuses gets a reply without
// record.
void RegisterGroupsModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

// Module 3, the phone's contacts, served over the store's ContactsSection.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

// 2 create, 3 delete, 4 update (full records), 18 delete all, 34 the short list, 35 one full
// record, 41 and 48 star and unstar. Requests the phone cannot read, and records of
// contacts it does not have, get no record in the reply.
void RegisterContactsModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim

// The mapping between a phone contact and the record the synchronisation engine (libMerrow)
// takes and gives.
#pragma once

#include "outside/merrow/merrow.h"

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

// A new record (freed by the engine) from a contact whose full record is loaded: field 1 the
// contact, a number of a type whose field is already filled goes to the other numbers.
TSyncPhoneBook* ContactToSyncRecord(vexa::Contact* contact);

// A new contact of the store filled from the record; null when the store gives none.
vexa::Contact* SyncRecordToNewContact(vexa::TContactSystem* contacts, const TSyncPhoneBook& record);

// Adds the record's values to the contact: names and single texts replace, numbers, e-mails,
// web addresses, addresses and notes the contact does not hold yet are added. Nothing is
// removed and empty values are never added.
void ApplySyncRecord(const TSyncPhoneBook& record, vexa::Contact* contact);

// The mapping between a phone contact (vexa::Contact) and a contact object of the vCard
// library, both ways: what the contact export and the backup write, and what the contact
// import and the restore of a backup read.
#pragma once

#include <memory>

#include "app/contacts/csv/contact_import_item.h"

class VCardContact;

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

// Fills an empty vCard contact from a contact whose full record is loaded. When the vCard
// contact cannot take an entry the rest is skipped (what was set stays).
void ContactToVCard(vexa::Contact* contact, VCardContact* card);

// Fills the item's contact and group names from the vCard contact. True when at least one
// field of the contact was taken; false when none was (group names alone do not count) or the
// vCard contact failed to give an entry. Values the contact refuses are dropped.
bool VCardToContact(VCardContact* card, ContactImportItem* item);

// The same mapping into a new item whose contact comes from the contact system (made directly
// without one); null, with item and contact freed, when VCardToContact gives false.
std::unique_ptr<ContactImportItem> VCardToImportItem(VCardContact* card,
                                                     vexa::TContactSystem* contacts);

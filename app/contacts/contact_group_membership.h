// Gives a contact exactly a set of groups. Only the memberships that change are touched: a
// group the contact keeps is neither taken out nor put in again, because an update that
// names a kept group both as added and as removed loses it on the phone.
#pragma once

#include <vector>

namespace vexa {
class Contact;
class Group;
}  // namespace vexa

void SetContactGroups(vexa::Contact& contact, const std::vector<vexa::Group*>& groups);

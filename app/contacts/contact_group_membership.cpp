/*
 * Removes the unwanted memberships first and then assigns the wanted groups.
 */
#include "app/contacts/contact_group_membership.h"

#include <algorithm>

#include "common/contact.h"

void SetContactGroups(vexa::Contact& contact, const std::vector<vexa::Group*>& groups) {
    // Runs backwards so that a removal does not shift the indexes still to come.
    for (int i = contact.GetGroupCount() - 1; i >= 0; --i) {
        vexa::Group* group = contact.GetGroup(i);
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) {
            contact.RemoveFromGroup(group);
        }
    }
    for (vexa::Group* group : groups) {
        contact.AssignToGroup(group);  // false for a group it is in already
    }
}

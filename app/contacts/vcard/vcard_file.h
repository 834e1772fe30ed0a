// vCard files and contact groups for the backup of contacts ("contact.vcf").
#pragma once

#include <string>
#include <vector>

class VCardList;

namespace vexa {
class Group;
class TContactSystem;
}  // namespace vexa

// Loads the file into the list and returns the contacts the list then holds (a damaged file
// gives those before the damage, a missing one 0).
int LoadVCardFile(VCardList* list, const std::wstring& path);

// Makes sure a phone group exists for every name (names compare exactly, case included) and
// hands them out once each: the groups found, then those made. Missing groups are
// created on the phone; false when a creation fails (those created before stay). The groups
// are loaded first when they are not.
bool EnsureContactGroups(vexa::TContactSystem* contacts, const std::vector<std::wstring>& names,
                         std::vector<vexa::Group*>& groups);
// The same with the contact system of the current session; false without one.
bool EnsureContactGroups(const std::vector<std::wstring>& names, std::vector<vexa::Group*>& groups);

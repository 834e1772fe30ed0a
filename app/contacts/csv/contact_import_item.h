// ContactImportItem: one contact read from a CSV file, owned by the item until the import
// stores it on the phone, with the names of the groups it belongs to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/contact.h"

struct ContactImportItem {
    std::unique_ptr<vexa::Contact> contact;
    std::vector<std::wstring> groupNames;
};

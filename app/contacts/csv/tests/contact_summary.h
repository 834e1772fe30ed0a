// Test helpers: a contact as one line of text that names every field it holds, so that
// tables of cases can state whole contacts; and the fixture files' folder.
#pragma once

#include <string>

#include "app/contacts/csv/contact_import_item.h"

// "given=..; family=..; phone:2::138..; addr:1::street|city|region|postal|country; ..." in a
// fixed order; group names of the item follow as "groups=a,b".
std::string Summary(vexa::Contact& contact);
std::string Summary(const ContactImportItem& item);

// A file of app/contacts/csv/tests/data.
std::string FixturePath(const std::string& name);

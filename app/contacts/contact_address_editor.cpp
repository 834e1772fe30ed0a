/*
 * Carries the five address parts of a field row into dialog rows and back. Both directions walk
 * kParts, so the position in that table is what links a dialog row to its part. After reading
 * back, the one-line text is rebuilt through a temporary contact.
 */
#include "app/contacts/contact_address_editor.h"

#include <memory>

#include "app/contacts/contact_field_editor_of_multi_field.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace {

constexpr UINT kTitleId = 254;

struct AddressPart {
    UINT labelId;
    std::wstring ContactFieldRow::*part;
    int digitsOnly;
};

// Reordering is harmless as long as filling and reading share this table; the postal code alone is
// limited to digits.
constexpr AddressPart kParts[] = {
    {247, &ContactFieldRow::street, 0},  {248, &ContactFieldRow::city, 0},
    {249, &ContactFieldRow::state, 0},   {250, &ContactFieldRow::postalCode, 1},
    {251, &ContactFieldRow::country, 0},
};

vexa::TContactSystem* CurrentContactSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetContactSystem() : nullptr;
}

}  // namespace

// Expects a dialog without rows, since ReadAddressEditor counts from row 0.
void FillAddressEditor(CContactFieldEditorOfMultiField& dialog, const ContactFieldRow& row) {
    dialog.m_strTitle = LoadResString(kTitleId);
    for (const AddressPart& part : kParts) {
        dialog.AddRow(part.labelId, row.*part.part, part.digitsOnly);
    }
}

void ReadAddressEditor(const CContactFieldEditorOfMultiField& dialog, ContactFieldRow& row) {
    int index = 0;
    for (const AddressPart& part : kParts) {
        row.*part.part = dialog.GetRowValue(index++);
    }
    ComposeAddressText(row);
}

void ComposeAddressText(ContactFieldRow& row) {
    vexa::TContactSystem* contacts = CurrentContactSystem();
    // The scratch contact exists only to let the address item combine its parts, and is freed on
    // return.
    std::unique_ptr<vexa::Contact> scratch(contacts ? contacts->NewContact() : nullptr);
    if (!scratch) {
        return;
    }
    vexa::AddressItem* item = nullptr;
    if (scratch->AddAddress(vexa::address_home, L"", row.street.c_str(), row.city.c_str(),
                            row.state.c_str(), row.postalCode.c_str(), row.country.c_str(),
                            &item) &&
        item) {
        // Read while scratch is still alive; if the address cannot be added, the old text stays.
        row.value = item->GetCombinedName();
    }
}

#include "app/contacts/contact_search_index.h"

#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"

bool ContactSearchIndex::Build(vexa::TContactSystem* contacts, const std::function<bool()>& stop) {
    Clear();
    if (!contacts) {
        return true;
    }
    const int count = contacts->GetContactCount(vexa::contact_store_all);
    entries_.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        if (stop()) {
            Clear();
            return false;
        }
        vexa::Contact* contact = contacts->GetContact(vexa::contact_store_all, i);
        if (!contact) {
            continue;
        }
        ContactSearchEntry entry;
        entry.contact = contact;
        entry.name = contact_search::NameReadings::Of(contact->GetFullName());
        for (int p = 0; p < contact->GetPhoneCount(); ++p) {
            const vexa::PhoneItem* phone = contact->GetPhone(p);
            const wchar_t* number = phone ? phone->GetNumber() : nullptr;
            entry.numbers.emplace_back(number ? number : L"");
        }
        entries_.push_back(std::move(entry));
    }
    contacts_ = contacts;
    builtCount_ = count;
    return true;
}

void ContactSearchIndex::Clear() {
    contacts_ = nullptr;
    builtCount_ = 0;
    entries_.clear();
}

bool ContactSearchIndex::Fits(vexa::TContactSystem* contacts) const {
    if (!contacts || contacts != contacts_) {
        return false;
    }
    return contacts->GetContactCount(vexa::contact_store_all) == builtCount_;
}

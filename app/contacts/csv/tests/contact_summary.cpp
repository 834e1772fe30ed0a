/*
 * Renders a contact as one line of text, so that a test can compare all of its fields with a
 * single string. Entries are joined by "; " in a fixed order of kinds, and within a kind in the
 * contact's own order, so a changed order shows up as a difference. The overload for an import
 * item adds the group names at the end.
 */
#include "app/contacts/csv/tests/contact_summary.h"

#include <cstdlib>

#include "common/contact.h"
#include "platform/base/text_convert.h"

namespace {

// The null check lets optional texts be passed directly; null and empty look the same in the
// summary.
std::string U8(const wchar_t* text) {
    return text ? vexa::text::WideToUtf8(text) : std::string();
}

std::string U8(const std::wstring& text) {
    return vexa::text::WideToUtf8(text);
}

void Add(std::string& out, const std::string& part) {
    if (!out.empty()) {
        out += "; ";
    }
    out += part;
}

// Leaves empty values out, so expected strings name only what is set.
void AddNamed(std::string& out, const char* name, const std::string& value) {
    if (!value.empty()) {
        Add(out, std::string(name) + "=" + value);
    }
}

}  // namespace

std::string Summary(vexa::Contact& contact) {
    std::string out;
    vexa::tagCONTACT_FORMATED_NAME name;
    contact.GetformatedName(&name);
    AddNamed(out, "family", U8(name.familyName));
    AddNamed(out, "given", U8(name.givenName));
    AddNamed(out, "middle", U8(name.middleName));
    AddNamed(out, "prefix", U8(name.prefix));
    AddNamed(out, "suffix", U8(name.suffix));
    AddNamed(out, "nick", U8(contact.GetNickname()));
    std::wstring company, position, department;
    contact.GetOrganize(&company, &position, &department);
    // One filled part is enough to print all three places: a department alone gives "org=//Sales".
    if (!company.empty() || !position.empty() || !department.empty()) {
        Add(out, "org=" + U8(company) + "/" + U8(position) + "/" + U8(department));
    }
    for (int i = 0; i < contact.GetPhoneCount(); ++i) {
        const vexa::PhoneItem* p = contact.GetPhone(i);
        // The label keeps its place even when empty, as in "phone:2::10086". E-mail and web
        // entries have the same form.
        Add(out, "phone:" + std::to_string(p->GetType()) + ":" + U8(p->GetLabel()) + ":" +
                     U8(p->GetNumber()));
    }
    for (int i = 0; i < contact.GetEmailCount(); ++i) {
        const vexa::EmailItem* e = contact.GetEmail(i);
        Add(out, "email:" + std::to_string(e->GetType()) + ":" + U8(e->GetLabel()) + ":" +
                     U8(e->GetEmail()));
    }
    for (int i = 0; i < contact.GetWebCount(); ++i) {
        const vexa::WebItem* w = contact.GetWeb(i);
        Add(out, "web:" + std::to_string(w->GetType()) + ":" + U8(w->GetLabel()) + ":" +
                     U8(w->GetUrl()));
    }
    for (int i = 0; i < contact.GetAddressCount(); ++i) {
        const vexa::AddressItem* a = contact.GetAddress(i);
        // All five parts are printed, so a value in the wrong part is visible: "addr:1::Main
        // St|Springfield|||US" has neither state nor postal code.
        Add(out, "addr:" + std::to_string(a->GetType()) + ":" + U8(a->GetLabel()) + ":" +
                     U8(a->GetStreet()) + "|" + U8(a->GetCity()) + "|" + U8(a->GetState()) + "|" +
                     U8(a->GetPostalCode()) + "|" + U8(a->GetCountry()));
    }
    for (int i = 0; i < contact.GetIMCount(); ++i) {
        const vexa::ImItem* m = contact.GetIM(i);
        Add(out, "im:" + std::to_string(m->GetType()) + ":" + U8(m->GetNumber()));
    }
    AddNamed(out, "bday", U8(contact.GetBirthday()));
    for (int i = 0; i < contact.GetRemarkCount(); ++i) {
        // Goes through Add, not AddNamed, so an empty remark still shows as "note=".
        Add(out, "note=" + U8(contact.GetRemark(i)));
    }
    if (contact.IsFavorite()) {
        Add(out, "fav");
    }
    return out;
}

std::string Summary(const ContactImportItem& item) {
    // The item must hold a contact; the pointer is not checked.
    std::string out = Summary(*item.contact);
    std::string groups;
    for (const std::wstring& name : item.groupNames) {
        groups += (groups.empty() ? "" : ",") + U8(name);
    }
    AddNamed(out, "groups", groups);
    return out;
}

std::string FixturePath(const std::string& name) {
    const char* source = std::getenv("VEXA_SOURCE_DIR");
    // Falls back to the current directory when the variable is not set, since a std::string must
    // not be built from null.
    return std::string(source ? source : ".") + "/app/contacts/csv/tests/data/" + name;
}

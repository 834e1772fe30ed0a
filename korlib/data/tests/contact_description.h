// Everything the contact pages can see of a contact, one line per row, to compare a
// contact before and after it travelled.
#pragma once

#include <string>
#include <vector>

#include "common/contact.h"
#include "common/contact_group.h"

namespace vexa::test {

// A text that may be null, for a description line.
inline std::wstring TextOrNone(const wchar_t* text) {
    return text ? text : L"(none)";
}

// Builds the lines in a fixed order: name, nickname, each kind of row in the contact's own index
// order, then the single values. Two contacts therefore give equal vectors only when their rows
// also stand in the same order. Contact, row and group ids are left out, so a copy that received
// new ids still compares equal.
inline std::vector<std::wstring> Describe(vexa::Contact& contact) {
    std::vector<std::wstring> lines;
    const auto add = [&lines](std::wstring line) { lines.push_back(std::move(line)); };
    vexa::tagCONTACT_FORMATED_NAME name;
    contact.GetformatedName(&name);
    // The bars keep empty parts visible: family "Ann" without a given name gives "Ann|", a given
    // name alone gives "|Ann", so a text that slipped into the neighbouring part changes the line.
    // The text after the equals sign is the name the contact composes itself.
    add(L"name " + name.familyName + L"|" + name.givenName + L"|" + name.prefix + L"|" +
        name.middleName + L"|" + name.suffix + L"|" + name.phoneticFamilyName + L"|" +
        name.phoneticGivenName + L" = " + contact.GetFullName());
    add(L"nickname " + TextOrNone(contact.GetNickname()));
    for (int i = 0; i < contact.GetPhoneCount(); ++i) {
        const vexa::PhoneItem* item = contact.GetPhone(i);
        add(L"phone " + std::to_wstring(item->GetType()) + L" " + item->GetLabel() + L" " +
            item->GetNumber());
    }
    for (int i = 0; i < contact.GetEmailCount(); ++i) {
        const vexa::EmailItem* item = contact.GetEmail(i);
        add(L"email " + std::to_wstring(item->GetType()) + L" " + item->GetLabel() + L" " +
            item->GetEmail());
    }
    for (int i = 0; i < contact.GetIMCount(); ++i) {
        const vexa::ImItem* item = contact.GetIM(i);
        add(L"im " + std::to_wstring(item->GetType()) + L" " + item->GetNumber());
    }
    for (int i = 0; i < contact.GetAddressCount(); ++i) {
        const vexa::AddressItem* item = contact.GetAddress(i);
        add(L"address " + std::to_wstring(item->GetType()) + L" " + item->GetLabel() + L" " +
            item->GetStreet() + L"|" + item->GetCity() + L"|" + item->GetState() + L"|" +
            item->GetPostalCode() + L"|" + item->GetCountry());
    }
    for (int i = 0; i < contact.GetOrgaCount(); ++i) {
        const vexa::OrgaItem* item = contact.GetOrga(i);
        add(L"organisation " + std::to_wstring(item->GetType()) + L" " + item->GetCompany() + L"|" +
            item->GetPosition() + L"|" + item->GetDepartment());
    }
    for (int i = 0; i < contact.GetWebCount(); ++i) {
        const vexa::WebItem* item = contact.GetWeb(i);
        add(L"web " + std::to_wstring(item->GetType()) + L" " + item->GetLabel() + L" " +
            item->GetUrl());
    }
    for (int i = 0; i < contact.GetGroupCount(); ++i) {
        // The name stands for the group, so two contacts whose groups are different objects can
        // still match.
        add(L"group " + std::wstring(contact.GetGroup(i)->GetName()));
    }
    for (int i = 0; i < contact.GetRemarkCount(); ++i) {
        add(L"note " + TextOrNone(contact.GetRemark(i)));
    }
    add(L"birthday " + TextOrNone(contact.GetBirthday()));
    // The range ends by size, not at a zero byte, so a photo with zeros inside is compared whole.
    // Each byte becomes one wide character, and a size of 0 leaves just the prefix.
    add(L"photo " + std::wstring(contact.GetIcon(), contact.GetIcon() + contact.GetIconSize()));
    add(L"ring " + TextOrNone(contact.GetRing()));
    add(L"flags favourite " + std::to_wstring(contact.IsFavorite()) + L" voice mail " +
        std::to_wstring(contact.IsVoiceMail()) + L" storage " +
        std::to_wstring(contact.GetStorage()));
    return lines;
}

}  // namespace vexa::test

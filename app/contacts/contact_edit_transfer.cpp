/*
 * Copies a contact's values into the shared editor fields and writes them back; storage 0 carries
 * everything, any other storage only name, favourite, groups, ring and one number. Loading appends
 * to fieldRows, while saving and the empty check read displayedRows, so the editor has to put the
 * rows there in between. A save first strips the contact, then rebuilds it, and its steps share
 * m_bEmpty, which starts true and is cleared by whichever step finds content.
 */
#include "app/contacts/contact_edit_transfer.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/contacts/contact_group_membership.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// Null becomes an empty string, since building a std::wstring from a null pointer is undefined.
// The result is a copy, so field values outlive the contact items that ClearContact deletes.
std::wstring TextOf(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

// "+49 30-12" becomes "+493012"; only blanks and hyphens go, so a plus sign or brackets stay.
std::wstring WithoutBlanksAndHyphens(const std::wstring& number) {
    std::wstring kept;
    std::copy_if(number.begin(), number.end(), std::back_inserter(kept),
                 [](wchar_t ch) { return ch != L' ' && ch != L'-'; });
    return kept;
}

vexa::TContactSystem* CurrentContactSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetContactSystem() : nullptr;
}

// For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text is erased.
void TrimTrailingBlanks(std::wstring& text) {
    text.erase(text.find_last_not_of(L' ') + 1);
}

// The editor's boxes keep values the contact takes, so a refusal is a fault; the value stays
// out of the log.
void LogRefusal(bool stored, int kind) {
    if (!stored) {
        LOG_Error("contact edit: the contact refused a value of field kind %d", kind);
    }
}

// The count is read once, before the first removal, so the loop ends even when a removal fails.
// Callers remove index 0 each time: with three phones, GetPhone(0) is asked for three times.
template <typename Count, typename Delete>
void DeleteAll(Count count, Delete remove) {
    for (int i = count(); i > 0; --i) {
        remove();
    }
}

}  // namespace

void ContactEditTransfer::Fill(vexa::Contact& contact) {
    m_pSource = &contact;
    m_fields.storage = contact.GetStorage();
    m_fields.favourite = contact.IsFavorite() ? 1 : 0;
    FillGroups(contact);
    m_fields.name = {};
    contact.GetformatedName(&m_fields.name);
    UpdateDisplayName(m_fields.displayName);
    m_fields.ringPath = TextOf(contact.GetRing());
    // Outside phone memory only the first number is taken, and the return leaves picture,
    // nickname, organisation and rows untouched.
    if (m_fields.storage != 0) {
        const vexa::PhoneItem* first = contact.GetPhoneCount() > 0 ? contact.GetPhone(0) : nullptr;
        m_fields.simNumber = first ? TextOf(first->GetNumber()) : std::wstring();
        return;
    }
    SetPhoto(contact.GetIconSize(), contact.GetIcon());
    m_fields.nickname = TextOf(contact.GetNickname());
    FillOrganisation(contact);
    FillRows(contact);
}

void ContactEditTransfer::FillGroups(vexa::Contact& contact) {
    m_fields.groups.clear();
    for (int i = 0; i < contact.GetGroupCount(); ++i) {
        // Null groups are dropped here because BuildGroupText uses each stored pointer without a
        // test. The pointers are borrowed and have to stay valid until WriteBack hands them to
        // SetContactGroups.
        if (vexa::Group* group = contact.GetGroup(i)) {
            m_fields.groups.push_back(group);
        }
    }
    BuildGroupText(m_fields.groupText);
}

void ContactEditTransfer::FillOrganisation(vexa::Contact& contact) {
    m_fields.company.clear();
    m_fields.title.clear();
    m_fields.department.clear();
    contact.GetOrganize(&m_fields.company, &m_fields.title, &m_fields.department);
    BuildOrganisationText(m_fields.organisationText);
}

void ContactEditTransfer::AppendRow(ContactFieldRow row) {
    m_fields.fieldRows.push_back(std::make_unique<ContactFieldRow>(std::move(row)));
}

void ContactEditTransfer::FillRows(vexa::Contact& contact) {
    for (int i = 0; i < contact.GetPhoneCount(); ++i) {
        const vexa::PhoneItem* item = contact.GetPhone(i);
        AppendRow(MakeFieldRow(field_phone, item->GetType(), TextOf(item->GetLabel()),
                               TextOf(item->GetNumber())));
    }
    for (int i = 0; i < contact.GetEmailCount(); ++i) {
        const vexa::EmailItem* item = contact.GetEmail(i);
        AppendRow(MakeFieldRow(field_email, item->GetType(), TextOf(item->GetLabel()),
                               TextOf(item->GetEmail())));
    }
    for (int i = 0; i < contact.GetWebCount(); ++i) {
        const vexa::WebItem* item = contact.GetWeb(i);
        AppendRow(MakeFieldRow(field_web, item->GetType(), TextOf(item->GetLabel()),
                               TextOf(item->GetUrl())));
    }
    for (int i = 0; i < contact.GetAddressCount(); ++i) {
        const vexa::AddressItem* item = contact.GetAddress(i);
        // An address row carries both the combined text, which serves as its value, and the
        // separate parts. WriteRow saves the parts, yet the combined text decides whether the row
        // is saved at all, so an edit must keep the two in step.
        ContactFieldRow row = MakeFieldRow(field_address, item->GetType(), TextOf(item->GetLabel()),
                                           item->GetCombinedName());
        row.street = TextOf(item->GetStreet());
        row.city = TextOf(item->GetCity());
        row.state = TextOf(item->GetState());
        row.postalCode = TextOf(item->GetPostalCode());
        row.country = TextOf(item->GetCountry());
        AppendRow(std::move(row));
    }
    for (int i = 0; i < contact.GetIMCount(); ++i) {
        const vexa::ImItem* item = contact.GetIM(i);
        AppendRow(MakeFieldRow(field_im, item->GetType(), L"", TextOf(item->GetNumber())));
    }
    const std::wstring birthday = TextOf(contact.GetBirthday());
    if (!birthday.empty()) {
        AppendRow(MakeFieldRow(field_birthday, -1, L"", birthday));
    }
    for (int i = 0; i < contact.GetRemarkCount(); ++i) {
        AppendRow(MakeFieldRow(field_note, -1, L"", TextOf(contact.GetRemark(i))));
    }
}

bool ContactEditTransfer::WriteBack(vexa::Contact& contact) {
    // Starts over for each save; a flag left false by an earlier one would report content that is
    // gone. Favourite, groups and ring do not clear it, so a contact with those alone still
    // returns false.
    m_bEmpty = true;
    m_pTarget = &contact;
    // Has to come before the writing steps: the Add calls would otherwise join the old items, and
    // a picture or birthday the user removed would stay, because neither is written when empty.
    ClearContact(contact);
    contact.SetStorage(m_fields.storage);
    contact.SetFavorite(m_fields.favourite == 1);
    contact.SetformatedName(&m_fields.name);
    if (!m_fields.displayName.empty()) {
        m_bEmpty = false;
    }
    SetContactGroups(contact, m_fields.groups);
    contact.SetRing(m_fields.ringPath.c_str());
    if (m_fields.storage != 0) {
        WriteSimNumber(contact);
        return !m_bEmpty;
    }
    if (!m_fields.photo.empty()) {
        contact.SetIcon(m_fields.photo.data(), static_cast<unsigned>(m_fields.photo.size()));
        m_bEmpty = false;
    }
    contact.SetNickname(m_fields.nickname.c_str());
    if (!m_fields.nickname.empty()) {
        m_bEmpty = false;
    }
    contact.SetOrganize(m_fields.company.c_str(), m_fields.title.c_str(),
                        m_fields.department.c_str());
    // Tests the built text, not the three parts, so BuildOrganisationText must have run after the
    // last change to them; displayName above depends on UpdateDisplayName in the same way.
    if (!m_fields.organisationText.empty()) {
        m_bEmpty = false;
    }
    WriteRows(contact);
    return !m_bEmpty;
}

void ContactEditTransfer::ClearContact(vexa::Contact& contact) {
    contact.SetIcon(nullptr, 0);
    DeleteAll([&] { return contact.GetPhoneCount(); },
              [&] { contact.DeletePhone(contact.GetPhone(0)); });
    DeleteAll([&] { return contact.GetEmailCount(); },
              [&] { contact.DeleteEmail(contact.GetEmail(0)); });
    DeleteAll([&] { return contact.GetWebCount(); }, [&] { contact.DeleteWeb(contact.GetWeb(0)); });
    DeleteAll([&] { return contact.GetAddressCount(); },
              [&] { contact.DeleteAddress(contact.GetAddress(0)); });
    DeleteAll([&] { return contact.GetIMCount(); }, [&] { contact.DeleteIM(contact.GetIM(0)); });
    contact.SetBirthday(nullptr);
    DeleteAll([&] { return contact.GetRemarkCount(); }, [&] { contact.RemoveRemark(0); });
}

void ContactEditTransfer::WriteSimNumber(vexa::Contact& contact) {
    const std::wstring number = WithoutBlanksAndHyphens(m_fields.simNumber);
    // Tested after stripping, so an entry such as "- -" is neither stored nor counted as content.
    if (number.empty()) {
        return;
    }
    LogRefusal(contact.AddPhone(vexa::phone_home, L"", number.c_str(), nullptr), field_phone);
    m_bEmpty = false;
}

void ContactEditTransfer::WriteRows(vexa::Contact& contact) {
    for (const auto& [key, row] : m_fields.displayedRows) {
        // Null entries and empty rows, such as untouched ones from AddDefaultRows, are passed
        // over. Items reach the contact in the iteration order of displayedRows.
        if (row && !row->value.empty()) {
            // Set before the attempt, so a value the contact refuses still counts as content.
            m_bEmpty = false;
            WriteRow(contact, *row);
        }
    }
}

void ContactEditTransfer::WriteRow(vexa::Contact& contact, const ContactFieldRow& row) {
    const wchar_t* label = row.label.c_str();
    bool stored = true;
    switch (row.kind) {
        case field_phone:
            stored = contact.AddPhone(static_cast<vexa::PhoneType>(row.type), label,
                                      WithoutBlanksAndHyphens(row.value).c_str(), nullptr);
            break;
        case field_email:
            stored = contact.AddEmail(static_cast<vexa::EmailType>(row.type), label,
                                      row.value.c_str(), nullptr);
            break;
        case field_web:
            stored = contact.AddWeb(static_cast<vexa::WebType>(row.type), label, row.value.c_str(),
                                    nullptr);
            break;
        case field_address:
            stored = contact.AddAddress(static_cast<vexa::AddressType>(row.type), label,
                                        row.street.c_str(), row.city.c_str(), row.state.c_str(),
                                        row.postalCode.c_str(), row.country.c_str(), nullptr);
            break;
        case field_im:
            stored = contact.AddIM(static_cast<vexa::ImType>(row.type), row.value.c_str(), nullptr);
            break;
        case field_birthday:
            stored = contact.SetBirthday(row.value.c_str());
            break;
        case field_note:
            stored = contact.AddRemark(row.value.c_str());
            break;
        default:
            break;
    }
    LogRefusal(stored, row.kind);
}

bool ContactEditTransfer::IsEmpty() const {
    if (!m_fields.photo.empty() || !m_fields.displayName.empty() || !m_fields.nickname.empty() ||
        !m_fields.organisationText.empty() || !m_fields.simNumber.empty()) {
        return false;
    }
    return std::none_of(
        m_fields.displayedRows.begin(), m_fields.displayedRows.end(),
        [](const auto& entry) { return entry.second && !entry.second->value.empty(); });
}

void ContactEditTransfer::AddDefaultRows() {
    if (m_fields.storage != 0) {
        return;
    }
    AppendRow(MakeFieldRow(field_phone, vexa::phone_mobile, L"", L""));
    AppendRow(MakeFieldRow(field_email, vexa::email_home, L"", L""));
    AppendRow(MakeFieldRow(field_web, vexa::web_homepage, L"", L""));
}

void ContactEditTransfer::UpdateDisplayName(std::wstring& text) const {
    vexa::TContactSystem* contacts = CurrentContactSystem();
    // A throwaway contact does the formatting, so the text follows the contact class's own rules.
    // It is this method's to delete, and the text has to be taken before that.
    vexa::Contact* scratch = contacts ? contacts->NewContact() : nullptr;
    if (!scratch) {
        return;
    }
    vexa::tagCONTACT_FORMATED_NAME name = m_fields.name;
    scratch->SetformatedName(&name);
    text = scratch->GetFullName();
    delete scratch;
}

void ContactEditTransfer::BuildOrganisationText(std::wstring& text) const {
    text.clear();
    // The order shown differs from that of SetOrganize, where the title comes second. Company
    // "North", no department and title "Buyer" give "North Buyer " before the trim and "North
    // Buyer" after it.
    for (const std::wstring* part : {&m_fields.company, &m_fields.department, &m_fields.title}) {
        if (!part->empty()) {
            text += *part;
            text += L' ';
        }
    }
    TrimTrailingBlanks(text);
}

const std::wstring& ContactEditTransfer::BuildGroupText(std::wstring& text) const {
    text.clear();
    for (const vexa::Group* group : m_fields.groups) {
        text += TextOf(group->GetName());
        text += L',';
    }
    // Unnamed groups leave bare commas, which are cut at both ends: names "", "Work", "" give
    // ",Work,,", so first is 1, the last kept index is 4, and substr(1, 4) yields "Work". An
    // unnamed group in the middle still shows as two commas in a row. With no groups first is npos
    // and the text is empty.
    const std::size_t first = text.find_first_not_of(L',');
    text = first == std::wstring::npos
               ? std::wstring()
               : text.substr(first, text.find_last_not_of(L',') - first + 1);
    return text;
}

void ContactEditTransfer::LoadPhotoFile(const std::wstring& path) {
    m_fields.photo.clear();
    std::ifstream file(vexa::text::WideToUtf8(path), std::ios::binary);
    if (!file) {
        return;
    }
    // Stream-buffer iterators pass on every byte, where istream_iterator would skip those that
    // look like white space; the binary mode above keeps line-end bytes unconverted.
    m_fields.photo.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void ContactEditTransfer::SetPhoto(unsigned length, const unsigned char* bytes) {
    m_fields.photo.clear();
    if (bytes && length != 0) {
        m_fields.photo.assign(bytes, bytes + length);
    }
}

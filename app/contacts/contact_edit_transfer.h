// Moves a contact into the editor's fields when it is shown, and the fields back into a
// contact when the user saves; with the small computations the editor needs while the user
// types (display name, organisation and group texts, the empty check, a new contact's rows).
// UI thread; the only phone access is the current session's contact store.
#pragma once

#include <string>

#include "app/contacts/contact_edit_fields.h"

namespace vexa {
class Contact;
}

class ContactEditTransfer {
  public:
    explicit ContactEditTransfer(ContactEditFields& fields) : m_fields(fields) {}

    // Fills the fields from the contact. It only appends rows, and leaves displayed rows
    // to the editor.
    void Fill(vexa::Contact& contact);
    // Replaces the contact's content by the fields' (every multi-valued item is deleted and
    // written anew, so that the next update removes the old rows on the phone). False when
    // the fields hold no content at all.
    bool WriteBack(vexa::Contact& contact);
    // No picture, display name, nickname, organisation, SIM number or displayed value.
    bool IsEmpty() const;
    // A new phone-memory contact's empty rows: mobile phone, home e-mail, home page.
    void AddDefaultRows();

    // The name as the contact list shows it, from the name parts; unchanged without a
    // phone session.
    void UpdateDisplayName(std::wstring& text) const;
    // Company, department and title, each followed by a blank when present; trailing blanks cut.
    void BuildOrganisationText(std::wstring& text) const;
    // The group names joined by ",".
    const std::wstring& BuildGroupText(std::wstring& text) const;
    // The picture from a file; no picture when it cannot be read.
    void LoadPhotoFile(const std::wstring& path);
    void SetPhoto(unsigned length, const unsigned char* bytes);

    vexa::Contact* Source() const { return m_pSource; }
    vexa::Contact* Target() const { return m_pTarget; }

  private:
    void FillGroups(vexa::Contact& contact);
    void FillOrganisation(vexa::Contact& contact);
    void FillRows(vexa::Contact& contact);
    void AppendRow(ContactFieldRow row);
    void ClearContact(vexa::Contact& contact);
    void WriteSimNumber(vexa::Contact& contact);
    void WriteRows(vexa::Contact& contact);
    void WriteRow(vexa::Contact& contact, const ContactFieldRow& row);

    ContactEditFields& m_fields;
    vexa::Contact* m_pSource = nullptr;
    vexa::Contact* m_pTarget = nullptr;
    bool m_bEmpty = true;
};

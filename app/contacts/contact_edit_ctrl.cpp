#include "app/contacts/contact_edit_ctrl.h"

#include "app/ui/message_box.h"
#include "common/contact.h"
#include "common/contact_items.h"

namespace skin = vexa::app::contact_edit_skin;

namespace {

constexpr UINT kInvalidInputText = 379;

const wchar_t* Safe(const wchar_t* text) {
    return text ? text : L"";
}

std::wstring WithoutBlanksAndHyphens(const std::wstring& number) {
    std::wstring kept;
    for (const wchar_t ch : number) {
        if (ch != L' ' && ch != L'-') {
            kept += ch;
        }
    }
    return kept;
}

}  // namespace

const PluginEventEntry<CContactEditCtrl> CContactEditCtrl::kEvents[] = {
    {skin::kSave, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnSave},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnCancel},
    {nullptr, 0, nullptr},
};

CContactEditCtrl::~CContactEditCtrl() {
    DestroyWindow();
}

int CContactEditCtrl::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    ShowNoContact();
    return 0;
}

LRESULT CContactEditCtrl::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CContactEditCtrl>(*this, kEvents, node, args);
}

void CContactEditCtrl::Reset() {
    m_bModified = false;
    m_pContact = nullptr;
    m_fields = Fields{};
    m_strShownName.clear();
    RefreshTexts();
}

void CContactEditCtrl::ShowSelection(vexa::Contact* contact, int selectedCount) {
    Reset();
    if (contact && selectedCount > 0) {
        ShowContact(contact);
    } else {
        ShowNoContact();
    }
}

void CContactEditCtrl::ShowContact(vexa::Contact* contact) {
    if (!contact) {
        ShowNoContact();
        return;
    }
    m_pContact = contact;
    LoadFromContact(*contact);
    ShowPreview(true);
}

void CContactEditCtrl::ShowNoContact() {
    ShowPreview(false);
}

void CContactEditCtrl::StartNewContact(unsigned char storage) {
    Reset();
    m_nStorage = storage;
    ShowPreview(true);
}

void CContactEditCtrl::EditFields(const Fields& fields) {
    m_fields = fields;
    m_strShownName = fields.familyName + fields.givenName;
    m_bModified = true;
    RefreshTexts();
}

void CContactEditCtrl::LoadFromContact(vexa::Contact& contact) {
    m_nStorage = contact.GetStorage();
    m_strShownName = contact.GetFullName();
    m_fields.familyName = Safe(contact.GetLastName());
    m_fields.givenName = Safe(contact.GetFirstName());
    const vexa::PhoneItem* phone = contact.GetPhoneCount() > 0 ? contact.GetPhone(0) : nullptr;
    m_fields.number = phone ? Safe(phone->GetNumber()) : L"";
    RefreshTexts();
}

bool CContactEditCtrl::WriteToContact(vexa::Contact& contact) const {
    while (contact.GetPhoneCount() > 0) {
        contact.DeletePhone(contact.GetPhone(0));
    }
    contact.SetStorage(m_nStorage);
    contact.SetName(vexa::name_family, m_fields.familyName.c_str());
    contact.SetName(vexa::name_given, m_fields.givenName.c_str());
    const std::wstring number = WithoutBlanksAndHyphens(m_fields.number);
    if (!number.empty()) {
        contact.AddPhone(m_nStorage == 0 ? vexa::phone_mobile : vexa::phone_home, L"",
                         number.c_str(), nullptr);
    }
    return !IsEmpty();
}

bool CContactEditCtrl::IsEmpty() const {
    return m_fields.familyName.empty() && m_fields.givenName.empty() && m_fields.number.empty();
}

bool CContactEditCtrl::ShowsPreview() const {
    IPlugin* preview = m_pRoot ? m_pRoot->FindChild(skin::kPreview) : nullptr;
    return preview && Plugin_IsVisible(preview);
}

void CContactEditCtrl::ShowPreview(bool preview) {
    if (!m_pRoot) {
        return;
    }
    if (IPlugin* none = m_pRoot->FindChild(skin::kNoPreview)) {
        Plugin_SetVisible(none, preview ? 0 : 1);
    }
    if (IPlugin* shown = m_pRoot->FindChild(skin::kPreview)) {
        Plugin_SetVisible(shown, preview ? 1 : 0);
    }
    RefreshTexts();
}

void CContactEditCtrl::RefreshTexts() {
    if (!m_pRoot) {
        return;
    }
    if (IPlugin* name = m_pRoot->FindChild(skin::kName)) {
        name->SetText(m_strShownName.c_str());
    }
    if (IPlugin* number = m_pRoot->FindChild(skin::kNumber)) {
        number->SetText(m_fields.number.c_str());
    }
    if (IPlugin* toolbar = m_pRoot->FindChild(skin::kToolbar)) {
        Plugin_SetVisible(toolbar, m_bModified ? 1 : 0);
    }
    Plugin_Redraw(m_pRoot, 0);
}

void CContactEditCtrl::PostToOwner(UINT message) {
    if (m_hEditOwner && ::IsWindow(m_hEditOwner)) {
        ::PostMessage(m_hEditOwner, message, 0, 0);
    }
}

LRESULT CContactEditCtrl::OnSave(IPlugin*, int, int) {
    if (IsEmpty()) {
        ShowMessageBoxById(0, kInvalidInputText, MB_OK, this);
        return 0;
    }
    PostToOwner(m_nSaveMsg);
    m_bModified = false;
    return 0;
}

LRESULT CContactEditCtrl::OnCancel(IPlugin*, int, int) {
    PostToOwner(m_nCancelMsg);
    m_bModified = false;
    return 0;
}

#include "app/contacts/contact_edit_ctrl.h"

#include <algorithm>

#include "app/contacts/contact_field_editor_of_multi_field.h"
#include "app/contacts/contact_name_editor.h"
#include "app/ui/message_box.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace skin = vexa::app::contact_edit_skin;

namespace {

constexpr UINT kInvalidInputText = 379;
constexpr int kMaxFieldText = 200;

vexa::TContactSystem* CurrentContactSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetContactSystem() : nullptr;
}

}  // namespace

const PluginEventEntry<CContactEditCtrl> CContactEditCtrl::kEvents[] = {
    {skin::kSave, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnSave},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnCancel},
    {nullptr, 0, nullptr},
};

CContactEditCtrl::CContactEditCtrl() = default;

CContactEditCtrl::~CContactEditCtrl() {
    DestroyWindow();
}

const MessageMap* CContactEditCtrl::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(kOrgChangedMsg, &CContactEditCtrl::OnOrgChanged)}};
    return &map;
}

int CContactEditCtrl::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    if (m_orgPopup.CreatePopup(this, kOrgChangedMsg)) {
        m_orgPopup.LimitTexts();
    }
    ShowNoContact();
    return 0;
}

void CContactEditCtrl::OnDestroy() {
    m_orgPopup.DestroyWindow();
    CSkinWnd::OnDestroy();
}

LRESULT CContactEditCtrl::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CContactEditCtrl>(*this, kEvents, node, args);
}

void CContactEditCtrl::Reset() {
    m_bModified = false;
    m_pContact = nullptr;
    m_data = ContactEditFields{};
    m_nNextRowKey = 0;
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
    m_data.storage = storage;
    m_nStorage = storage;
    m_transfer.AddDefaultRows();
    ShowFieldRows();
    ShowPreview(true);
}

void CContactEditCtrl::EditFields(const Fields& fields) {
    m_data.name.familyName = fields.familyName;
    m_data.name.givenName = fields.givenName;
    if (m_data.storage != 0) {
        m_data.simNumber = fields.number;
    } else if (const int key = RowKey(field_phone, 0); key >= 0) {
        m_data.displayedRows[key]->value = fields.number;
    } else if (!fields.number.empty()) {
        AddRow(MakeFieldRow(field_phone, vexa::phone_mobile, L"", fields.number));
    }
    m_transfer.UpdateDisplayName(m_data.displayName);
    MarkModified();
}

CContactEditCtrl::Fields CContactEditCtrl::CurrentFields() const {
    Fields fields{m_data.name.familyName, m_data.name.givenName, m_data.simNumber};
    if (m_data.storage == 0) {
        const int key = RowKey(field_phone, 0);
        fields.number = key >= 0 ? m_data.displayedRows.at(key)->value : std::wstring();
    }
    return fields;
}

void CContactEditCtrl::LoadFromContact(vexa::Contact& contact) {
    if (!contact.IsLoadDetail()) {
        if (vexa::TContactSystem* contacts = CurrentContactSystem()) {
            contacts->LoadDetail(&contact);
        }
    }
    m_data.fieldRows.clear();
    m_data.displayedRows.clear();
    m_transfer.Fill(contact);
    m_nStorage = m_data.storage;
    ShowFieldRows();
    RefreshTexts();
}

bool CContactEditCtrl::WriteToContact(vexa::Contact& contact) {
    return m_transfer.WriteBack(contact);
}

bool CContactEditCtrl::IsEmpty() const {
    return m_transfer.IsEmpty();
}

void CContactEditCtrl::ShowFieldRows() {
    for (const auto& row : m_data.fieldRows) {
        const bool shown =
            std::any_of(m_data.displayedRows.begin(), m_data.displayedRows.end(),
                        [&row](const auto& entry) { return entry.second == row.get(); });
        if (!shown) {
            m_data.displayedRows[m_nNextRowKey++] = row.get();
        }
    }
}

int CContactEditCtrl::RowKey(int kind, int index) const {
    for (const auto& [key, row] : m_data.displayedRows) {
        if (row->kind == kind && index-- == 0) {
            return key;
        }
    }
    return -1;
}

bool CContactEditCtrl::SetRowValue(int key, const std::wstring& value) {
    const auto it = m_data.displayedRows.find(key);
    if (it == m_data.displayedRows.end()) {
        return false;
    }
    if (it->second->value != value) {
        it->second->value = value.substr(0, kMaxFieldText);
        MarkModified();
    }
    return true;
}

bool CContactEditCtrl::RemoveRow(int key) {
    const auto it = m_data.displayedRows.find(key);
    if (it == m_data.displayedRows.end()) {
        return false;
    }
    const ContactFieldRow* row = it->second;
    m_data.displayedRows.erase(it);
    std::erase_if(m_data.fieldRows, [row](const auto& owned) { return owned.get() == row; });
    MarkModified();
    return true;
}

int CContactEditCtrl::AddRow(const ContactFieldRow& row) {
    m_data.fieldRows.push_back(std::make_unique<ContactFieldRow>(row));
    const int key = m_nNextRowKey++;
    m_data.displayedRows[key] = m_data.fieldRows.back().get();
    MarkModified();
    return key;
}

void CContactEditCtrl::SetGroups(std::vector<vexa::Group*> groups) {
    if (groups == m_data.groups) {
        return;
    }
    m_data.groups = std::move(groups);
    m_transfer.BuildGroupText(m_data.groupText);
    MarkModified();
}

void CContactEditCtrl::ShowOrgPopup(int x, int y) {
    if (m_orgPopup.GetSafeHwnd()) {
        m_orgPopup.ShowAt(x, y, m_data.title, m_data.company, m_data.department);
    }
}

LRESULT CContactEditCtrl::OnOrgChanged(WPARAM, LPARAM) {
    m_data.company = m_orgPopup.Company();
    m_data.department = m_orgPopup.Department();
    m_data.title = m_orgPopup.Title();
    m_transfer.BuildOrganisationText(m_data.organisationText);
    MarkModified();
    return 0;
}

bool CContactEditCtrl::EditNameParts() {
    CContactFieldEditorOfMultiField dialog;
    dialog.m_nMaxLength = kMaxFieldText;
    dialog.m_bReportChanges = TRUE;
    FillNameEditor(dialog, m_data.name);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    ReadNameEditor(dialog, m_data.name);
    m_transfer.UpdateDisplayName(m_data.displayName);
    MarkModified();
    return true;
}

void CContactEditCtrl::MarkModified() {
    m_bModified = true;
    RefreshTexts();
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
        name->SetText(m_data.displayName.c_str());
    }
    if (IPlugin* number = m_pRoot->FindChild(skin::kNumber)) {
        number->SetText(CurrentFields().number.c_str());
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

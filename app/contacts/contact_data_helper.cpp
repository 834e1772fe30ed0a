#include "app/contacts/contact_data_helper.h"

#include <cstdint>

#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/group_tree_data_source.h"
#include "app/contacts/pb_list_wnd.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_system.h"

namespace node = contact_node;

void CContactDataHelper::SetControls(CVexaTreeCtrl* tree, CGroupTreeDataSource* source,
                                     CPbListWnd* list, CPbListHelper* filler,
                                     CContactEditCtrl* editor) {
    m_pTree = tree;
    m_pSource = source;
    m_pList = list;
    m_pFiller = filler;
    m_pEditor = editor;
}

int CContactDataHelper::GetNodeContactCount(ContactNodeId id) {
    if (id == node::kContactsRoot || (id >= node::kDialledCalls && id <= node::kNone)) {
        return 0;
    }
    if (!m_pContacts) {
        return 0;
    }
    switch (id) {
        case node::kUngrouped:
            return m_pContacts->GetUngroupedCount();
        case node::kFavorites:
            return m_pContacts->GetFavoriteCount();
        case node::kSim2:
            return m_pContacts->GetContactCount(vexa::contact_store_sim2);
        case node::kSim1:
            return m_pContacts->GetContactCount(vexa::contact_store_sim1);
        case node::kPhoneMemory:
            return m_pContacts->GetContactCount(vexa::contact_store_phone);
        case node::kAllContacts:
            return m_pContacts->GetContactCount(vexa::contact_store_all);
        default:
            break;
    }
    vexa::Group* group = m_pContacts->FindGroupById(static_cast<std::uint64_t>(std::int64_t{id}));
    return group ? group->GetContactCount() : kUnknownGroupCount;
}

unsigned CContactDataHelper::SaveEditedContact(vexa::Contact** stored) {
    *stored = nullptr;
    if (!m_pEditor || !m_pContacts) {
        return m_pEditor && m_pEditor->m_pContact ? kUpdateFailed : kCreateFailed;
    }
    vexa::Contact* contact = m_pEditor->m_pContact;
    if (contact) {
        if (!m_pEditor->WriteToContact(*contact)) {
            return kInvalidInput;
        }
        if (!m_pContacts->UpdateContact(contact)) {
            return kUpdateFailed;
        }
    } else {
        contact = m_pContacts->NewContact();
        if (!contact) {
            return kCreateFailed;
        }
        if (!m_pEditor->WriteToContact(*contact)) {
            delete contact;
            return kInvalidInput;
        }
        if (!m_pContacts->CreateContact(contact)) {
            delete contact;
            return kCreateFailed;
        }
    }
    m_pContacts->SortContacts(vexa::contact_list_every, nullptr);
    const auto refresh = [this] {
        m_pEditor->m_bModified = false;
        if (m_pSource) {
            m_pSource->RefreshAllCounts();
        }
    };
    if (m_pList) {
        m_pList->UiCall().Invoke(refresh);
    }
    *stored = contact;
    return 0;
}

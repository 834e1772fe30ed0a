/*
 * Shows sets of same-name contacts as cloned layout rows and reports the set whose button is
 * clicked. Fill clones one row per member and a gap per set, and AddRow records each clone with
 * its set's address in m_rows; the click handler, RemoveGroupRows and Clear all work from that
 * record. The sets belong to the caller and must stay at their addresses while their rows exist.
 */
#include "app/contacts/show_pb_merge_ctrl.h"

#include "common/contact.h"
#include "common/contact_items.h"

namespace skin = vexa::app::pb_merge_skin;

const PluginEventEntry<CShowPbMergeCtrl> CShowPbMergeCtrl::kEvents[] = {
    {L"template_button*", PLUGIN_EVENT_CLICK, &CShowPbMergeCtrl::OnMergeButton},
    {nullptr, 0, nullptr},
};

int CShowPbMergeCtrl::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pList = m_pRoot->FindChild(skin::kList);
    return 0;
}

LRESULT CShowPbMergeCtrl::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CShowPbMergeCtrl>(*this, kEvents, node, args);
}

IPlugin* CShowPbMergeCtrl::AddRow(IPlugin* templateNode, SameNameGroup* group) {
    // The clone is placed after the list's current last child, so call order is display order. The
    // counter runs on after Clear, so clone numbers do not start over.
    IPlugin* row = templateNode
                       ? Plugin_Clone(templateNode, m_pList, m_pList->GetLastChild(), m_nCloned++)
                       : nullptr;
    if (row) {
        m_rows.emplace_back(row, group);
    }
    return row;
}

// Adds to the rows already present; call Clear first to replace them.
void CShowPbMergeCtrl::Fill(std::list<SameNameGroup>& groups, const std::wstring& remind) {
    if (!m_pRoot || !m_pList) {
        return;
    }
    if (IPlugin* text = m_pRoot->FindChild(skin::kRemind)) {
        text->SetText(remind.c_str());
    }
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kRowTemplate);
    IPlugin* gapTemplate = m_pRoot->FindChild(skin::kGapTemplate);
    for (SameNameGroup& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            IPlugin* row = AddRow(rowTemplate, &group);
            IPlugin* button = row ? row->GetFirstChild() : nullptr;
            if (!button) {
                continue;
            }
            Plugin_SetVisible(button, i == 0 ? 1 : 0);
            vexa::PhoneItem* phone = group[i]->GetPhone(0);
            if (IPlugin* name = button->GetNextSibling()) {
                name->SetText(group[i]->GetFullName().c_str());
                if (IPlugin* number = name->GetNextSibling()) {
                    number->SetText(phone && phone->GetNumber() ? phone->GetNumber() : L"");
                }
            }
            Plugin_SetClonedVisible(row, 1);
        }
        if (IPlugin* gap = AddRow(gapTemplate, &group)) {
            Plugin_SetClonedVisible(gap, 1);
        }
    }
    m_pList->RelayoutItems();
    Plugin_Redraw(m_pRoot, 0);
}

void CShowPbMergeCtrl::RemoveGroupRows(const SameNameGroup* group) {
    // std::erase_if tests each element exactly once, so deleting the node inside the predicate
    // happens once per row. The set's gap row goes too, because it carries the same set pointer.
    std::erase_if(m_rows, [group](const std::pair<IPlugin*, SameNameGroup*>& row) {
        if (row.second != group) {
            return false;
        }
        Plugin_Delete(row.first);
        return true;
    });
    if (m_pList) {
        m_pList->RelayoutItems();
        Plugin_Redraw(m_pRoot, 0);
    }
}

void CShowPbMergeCtrl::Clear() {
    for (const auto& [row, group] : m_rows) {
        Plugin_Delete(row);
    }
    m_rows.clear();
}

LRESULT CShowPbMergeCtrl::OnMergeButton(IPlugin* button, int, int) {
    IPlugin* row = button ? button->GetParent() : nullptr;
    for (const auto& [shown, group] : m_rows) {
        if (shown == row) {
            // Posted, not sent: the parent handles the pointer later, so the set must still exist
            // then.
            GetParent()->PostMessage(kGroupChosen, reinterpret_cast<WPARAM>(group), 0);
            break;
        }
    }
    return 0;
}

// The hand merge of the same-name sets that the automatic merge left: the sets in a list, and
// a set's union, made by its merge button, in an embedded contact editor where the user
// corrects it; saving stores the union and then deletes the set's members. The dialog ends
// as OK once a set was merged (by its close button, or by itself when no set is left), as
// cancelled without any save.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "app/contacts/contact_auto_merger.h"
#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/show_pb_merge_ctrl.h"
#include "app/ui/skinned_window.h"

namespace vexa {
class TContactSystem;
}

namespace vexa::app::hand_merge_skin {
inline constexpr wchar_t kLayout[] = L"hand_merge";
inline constexpr wchar_t kListHost[] = L"show_merge_contact";
inline constexpr wchar_t kEditorHost[] = L"contact_edit_ctrl_in_merge";
inline constexpr wchar_t kClose[] = L"close_button";
}  // namespace vexa::app::hand_merge_skin

class CHandMergeDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 127;
    static constexpr UINT kEditorId = 100;
    static constexpr UINT kListId = 101;
    static constexpr UINT kSaveMerged = WM_USER + 3;  // 1027
    static constexpr UINT kCancelEdit = WM_USER + 4;  // 1028

    CHandMergeDlg(std::vector<SameNameGroup> groups, vexa::TContactSystem* contacts,
                  CWnd* parent = nullptr);

    std::wstring m_strRemind;

    // The union of a set's members, field by field, into a new contact.
    static void UniteMembers(vexa::Contact& united, const SameNameGroup& group);

    CContactEditCtrl& Editor() { return m_wndEditor; }
    CShowPbMergeCtrl& List() { return m_wndList; }
    const std::list<SameNameGroup>& Groups() const { return m_groups; }
    bool Merged() const { return m_bMerged; }
    // A set chosen as by its merge button.
    void ChooseGroup(SameNameGroup* group);

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CHandMergeDlg> kEvents[];

    LRESULT OnGroupChosen(WPARAM wParam, LPARAM);
    LRESULT OnSaveMerged(WPARAM, LPARAM);
    LRESULT OnCancelEdit(WPARAM, LPARAM);
    LRESULT OnCloseButton(IPlugin*, int, int);
    bool CreateOver(CWnd& child, const wchar_t* host, UINT id);
    // Members no longer in the contact cache (deleted by a failed save or elsewhere) leave
    // their sets; sets of fewer than two leave the list. The list is filled afresh.
    void DropGoneMembers();
    void HideEditor();

    std::list<SameNameGroup> m_groups;
    vexa::TContactSystem* m_pContacts;
    CShowPbMergeCtrl m_wndList;
    CContactEditCtrl m_wndEditor;
    IPlugin* m_pRoot = nullptr;
    SameNameGroup* m_pCurrent = nullptr;
    bool m_bMerged = false;
};

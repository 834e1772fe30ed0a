// The group tree on the left of the contacts page: top nodes and item rows cloned from the
// skin's templates into one item list, each bound to a ContactNodeId. It tells its parent
// when the user picks another row or clicks the add, edit or delete button of a group, and
// shows a hover tip with a row's full name or a button's name. What the tree holds is the
// data source's business.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/contacts/contact_node_id.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"

namespace vexa::app::tree_skin {
inline constexpr wchar_t kLayout[] = L"tree_ctrl_wnd";
inline constexpr wchar_t kMeasure[] = L"template_button";
inline constexpr wchar_t kList[] = L"listboxex_tree_ctrl";
inline constexpr wchar_t kNodeTemplate[] = L"tree_ctrl_node";
inline constexpr wchar_t kItemTemplate[] = L"list_item_template";
inline constexpr wchar_t kAddGroupTemplate[] = L"btn_add_group_template";
inline constexpr wchar_t kScrollBar[] = L"vertical_scrollbar";
// The parts of an item row, by the template's names (a clone carries its index after them).
inline constexpr wchar_t kItemEdit[] = L"tree_item_edit";
inline constexpr wchar_t kItemDelete[] = L"tree_item_delete";
}  // namespace vexa::app::tree_skin

class CVexaTreeCtrl : public CSkinWnd {
  public:
    // The parent's messages, by default those of the contacts page.
    static constexpr UINT kSelectionChanged = WM_USER + 1;  // 1025 (new id, old id)
    static constexpr UINT kGroupCommand = WM_USER + 2;      // 1026 (1 add, 2 edit, 3 delete; id)
    static constexpr UINT kMouseMoved = WM_USER + 20;       // 1044
    static constexpr UINT_PTR kHoverTimer = 1;
    static constexpr UINT kHoverTimerMs = 200;
    // The space the fitted text leaves at the right of its part.
    static constexpr int kTextMargin = 5;

    CVexaTreeCtrl();
    ~CVexaTreeCtrl() override;

    // Where the tree reports to; the page sets it before the tree is used.
    void SetNotifyTarget(HWND parent, UINT selectionChanged = kSelectionChanged,
                         UINT groupCommand = kGroupCommand, UINT mouseMoved = kMouseMoved);
    // A top node with the text, at the end of the list.
    IPlugin* AddNode(const std::wstring& text);
    // An item row after `after` (at the end when null) with the name fitted before the count.
    IPlugin* InsertItem(IPlugin* after, const std::wstring& name, const std::wstring& count);
    // Fits and shows the name and count on the element (null: the add-group element).
    IPlugin* SetItemText(IPlugin* element, const std::wstring& name, const std::wstring& count);
    // Clones the add-group row after `after` and keeps it as the add-group element.
    IPlugin* AddAddGroupElement(IPlugin* after);

    void Bind(IPlugin* element, ContactNodeId id);
    ContactNodeId IdOf(IPlugin* element) const;
    IPlugin* ElementOf(ContactNodeId id) const;
    // The text part of an element (its first child).
    static IPlugin* TextOf(IPlugin* element);

    // Marks the element as selected without telling the parent.
    void Select(IPlugin* element);
    // Selects the all-contacts row and tells the parent, unless it is selected already.
    void SelectAllContacts();
    void RemoveElement(IPlugin* element);
    void Clear();
    // Relayouts and redraws the item list.
    void RefreshList();

    IPlugin* SelectedElement() const { return m_pSelected; }
    IPlugin* AddGroupElement() const { return m_pAddGroup; }
    IPlugin* ItemList() const { return m_pList; }
    IPlugin* HoverRow() const { return m_pHoverRow; }
    CVexaRemindTextPopupWnd& HoverTip() { return m_tip; }

    // The hover tip of a fixed row: its text cut before the last "(" unless that "(" is the
    // first character; for the add-group row without such a "(", the add-group text.
    static std::wstring FixedRowTip(const std::wstring& text, bool isAddGroup);
    // A node text without its count: cut before the last "(" unless that is the first
    // character.
    static std::wstring WithoutCount(const std::wstring& text);

  protected:
    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CVexaTreeCtrl> kEvents[];
    LRESULT OnItemClick(IPlugin*, int, int);
    LRESULT OnItemHover(IPlugin*, int, int);
    LRESULT OnButtonEnter(IPlugin* button, int, int);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    IPlugin* CloneAfter(IPlugin* templateNode, IPlugin* after);
    bool IsTopNode(IPlugin* element) const;
    bool IsItemRow(IPlugin* element) const;
    void ShowMark(IPlugin* element, bool shown);
    void ShowGroupButtons(IPlugin* row, bool shown);
    void LeaveHoverRow();
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);
    // What the current session's cache says of a group: whether it is there, built in (its
    // row gets no delete button), and its name. Asked afresh each time, so that no group of a
    // session that went away is touched.
    struct GroupFacts {
        bool found = false;
        bool builtIn = false;
        std::wstring name;
    };
    static GroupFacts FactsOf(ContactNodeId id);

    IPlugin* m_pMeasure = nullptr;
    IPlugin* m_pList = nullptr;
    IPlugin* m_pNodeTemplate = nullptr;
    IPlugin* m_pItemTemplate = nullptr;
    IPlugin* m_pAddGroupTemplate = nullptr;
    int m_nCloned = 0;
    IPlugin* m_pAddGroup = nullptr;
    std::map<IPlugin*, ContactNodeId> m_nodes;
    HWND m_hParent = nullptr;
    UINT m_uSelectionChanged = kSelectionChanged;
    UINT m_uGroupCommand = kGroupCommand;
    UINT m_uMouseMoved = kMouseMoved;
    CVexaRemindTextPopupWnd m_tip;
    IPlugin* m_pHoverRow = nullptr;
    IPlugin* m_pSelected = nullptr;
};

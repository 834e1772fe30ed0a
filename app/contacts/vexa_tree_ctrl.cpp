/*
 * Clones the skin's templates into rows of one item list and turns pointer events on them into
 * messages for the parent window. OnCreate finds the list and the templates, so it has to succeed
 * before rows can be added. Rows come from AddNode, InsertItem or AddAddGroupElement, and Bind
 * ties a row to its id, which click and hover handling later look up with IdOf. Clicks post the
 * selection or group command to the window given to SetNotifyTarget. Hovering shows a group's
 * buttons and a tip, and a timer hides the buttons once the pointer is off the row. Group facts
 * are fetched from the session when needed and copied, never kept as pointers.
 */
#include "app/contacts/vexa_tree_ctrl.h"

#include "app/ui/device_operation_guard.h"
#include "app/ui/string_table.h"
#include "app/ui/text_fitting.h"
#include "common/connection_manager.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace skin = vexa::app::tree_skin;

namespace {

constexpr UINT kAddGroupTipText = 273;
constexpr UINT kEditTipText = 274;
constexpr UINT kDeleteTipText = 275;
constexpr UINT kHoverTipId = 102;

// Clones carry an index after the template's name, so rows are recognised by prefix:
// "list_item_template" also matches "list_item_template7". A null node or a node without a name
// matches nothing, which lets callers pass the list's current item unchecked.
bool NameStartsWith(IPlugin* node, std::wstring_view prefix) {
    const wchar_t* name = node ? node->GetName() : nullptr;
    return name && std::wstring_view(name).starts_with(prefix);
}

std::wstring TextOfNode(IPlugin* node) {
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

// The parts of an item row, in the template's order: text, edit, delete, selection mark.
IPlugin* NextOf(IPlugin* node) {
    // Passes null through, so a chain of calls over a row that lacks a part ends in null instead
    // of failing midway.
    return node ? node->GetNextSibling() : nullptr;
}

}  // namespace

// The button patterns end in "*" because each cloned row has its own indexed buttons.
// OnButtonEnter therefore has to check which row the button belongs to. The null entry ends the
// table.
const PluginEventEntry<CVexaTreeCtrl> CVexaTreeCtrl::kEvents[] = {
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CVexaTreeCtrl::OnItemClick},
    {skin::kList, PLUGIN_EVENT_ITEM_HOVER, &CVexaTreeCtrl::OnItemHover},
    {L"tree_item_edit*", PLUGIN_EVENT_MOUSE_ENTER, &CVexaTreeCtrl::OnButtonEnter},
    {L"tree_item_delete*", PLUGIN_EVENT_MOUSE_ENTER, &CVexaTreeCtrl::OnButtonEnter},
    {nullptr, 0, nullptr},
};

CVexaTreeCtrl::CVexaTreeCtrl() = default;

// Both windows are destroyed here, while this class's members and overrides still exist for
// messages that arrive during destruction.
CVexaTreeCtrl::~CVexaTreeCtrl() {
    m_tip.DestroyWindow();
    DestroyWindow();
}

void CVexaTreeCtrl::SetNotifyTarget(HWND parent, UINT selectionChanged, UINT groupCommand,
                                    UINT mouseMoved) {
    m_hParent = parent;
    m_uSelectionChanged = selectionChanged;
    m_uGroupCommand = groupCommand;
    m_uMouseMoved = mouseMoved;
}

// Without the layout, -1 reports that creation failed. A missing template does not fail here:
// CloneAfter later returns null for it.
int CVexaTreeCtrl::OnCreate() {
    IPlugin* root = BindLayout(skin::kLayout);
    if (!root) {
        return -1;
    }
    m_pMeasure = root->FindChild(skin::kMeasure);
    m_pList = root->FindChild(skin::kList);
    m_pNodeTemplate = root->FindChild(skin::kNodeTemplate);
    m_pItemTemplate = root->FindChild(skin::kItemTemplate);
    m_pAddGroupTemplate = root->FindChild(skin::kAddGroupTemplate);
    m_tip.Create(kHoverTipId);
    return 0;
}

// The map is built once, on the first call, and is chained to the base class's map so that
// messages not listed here are still found there.
const MessageMap* CVexaTreeCtrl::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_MOUSEMOVE, &CVexaTreeCtrl::OnMouseMove),
                                    OnMessage(WM_MOUSEWHEEL, &CVexaTreeCtrl::OnMouseWheel),
                                }};
    return &map;
}

LRESULT CVexaTreeCtrl::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CVexaTreeCtrl>(*this, kEvents, node, args);
}

// The running number goes to the clone as its index and advances only on success, so the first
// clone gets 0, the next 1, and a failed clone uses up no number. The clone is switched to visible
// explicitly.
IPlugin* CVexaTreeCtrl::CloneAfter(IPlugin* templateNode, IPlugin* after) {
    if (!m_pList || !templateNode) {
        return nullptr;
    }
    IPlugin* clone = Plugin_Clone(templateNode, m_pList, after, m_nCloned);
    if (!clone) {
        return nullptr;
    }
    Plugin_SetClonedVisible(clone, 1);
    ++m_nCloned;
    return clone;
}

IPlugin* CVexaTreeCtrl::AddNode(const std::wstring& text) {
    IPlugin* node = CloneAfter(m_pNodeTemplate, nullptr);
    if (IPlugin* part = TextOf(node)) {
        part->SetText(text.c_str());
    }
    m_pList->RelayoutItems();
    return node;
}

IPlugin* CVexaTreeCtrl::InsertItem(IPlugin* after, const std::wstring& name,
                                   const std::wstring& count) {
    IPlugin* item = CloneAfter(m_pItemTemplate, after);
    if (!item) {
        return nullptr;
    }
    // The layout runs before the text is set because SetItemText fits the name to the width the
    // text part has at that moment.
    m_pList->RelayoutItems();
    SetItemText(item, name, count);
    return item;
}

IPlugin* CVexaTreeCtrl::AddAddGroupElement(IPlugin* after) {
    // A failed clone leaves the add-group element null, and SetItemText with a null element then
    // does nothing.
    m_pAddGroup = CloneAfter(m_pAddGroupTemplate, after);
    RefreshList();
    return m_pAddGroup;
}

// Returns the element it worked on, which is the add-group row when null was passed. That element
// is returned even when it has no text part and nothing was set.
IPlugin* CVexaTreeCtrl::SetItemText(IPlugin* element, const std::wstring& name,
                                    const std::wstring& count) {
    element = element ? element : m_pAddGroup;
    IPlugin* part = TextOf(element);
    if (!part) {
        return element;
    }
    // Without the measuring element the name and count are shown joined and unshortened.
    std::wstring fitted = name + count;
    if (m_pMeasure) {
        // The measuring element takes the part's style first, so that the width is measured as the
        // part will draw it. With a part 120 wide, the text is fitted to 115.
        m_pMeasure->SetStyle(part->GetStyle());
        FitTextToWidth(part->GetWidth() - kTextMargin, m_pMeasure, name, count, fitted);
    }
    part->SetText(fitted.c_str());
    Plugin_Redraw(part, 0);
    return element;
}

void CVexaTreeCtrl::Bind(IPlugin* element, ContactNodeId id) {
    if (element) {
        m_nodes[element] = id;
    }
}

// Bind refuses null, so a null element gives kNone. That is how "no row was selected" is reported
// as the old id.
ContactNodeId CVexaTreeCtrl::IdOf(IPlugin* element) const {
    const auto found = m_nodes.find(element);
    return found == m_nodes.end() ? contact_node::kNone : found->second;
}

// Searches all bound rows, since the map is keyed by element. If two rows had the same id, the one
// first in pointer order would be returned.
IPlugin* CVexaTreeCtrl::ElementOf(ContactNodeId id) const {
    for (const auto& [element, bound] : m_nodes) {
        if (bound == id) {
            return element;
        }
    }
    return nullptr;
}

IPlugin* CVexaTreeCtrl::TextOf(IPlugin* element) {
    return element ? element->GetFirstChild() : nullptr;
}

bool CVexaTreeCtrl::IsTopNode(IPlugin* element) const {
    return NameStartsWith(element, skin::kNodeTemplate);
}

bool CVexaTreeCtrl::IsItemRow(IPlugin* element) const {
    return NameStartsWith(element, skin::kItemTemplate) ||
           NameStartsWith(element, skin::kAddGroupTemplate);
}

// The mark is the fourth child of an item row: text, edit, delete, mark. Top nodes and the
// add-group row are ignored, so callers may pass any element or null.
void CVexaTreeCtrl::ShowMark(IPlugin* element, bool shown) {
    if (!element || !NameStartsWith(element, skin::kItemTemplate)) {
        return;
    }
    if (IPlugin* mark = NextOf(NextOf(NextOf(TextOf(element))))) {
        Plugin_SetVisible(mark, shown ? 1 : 0);
        Plugin_Redraw(mark, 0);
    }
}

void CVexaTreeCtrl::ShowGroupButtons(IPlugin* row, bool shown) {
    IPlugin* edit = NextOf(TextOf(row));
    IPlugin* remove = NextOf(edit);
    if (edit) {
        Plugin_SetVisible(edit, shown ? 1 : 0);
    }
    if (remove) {
        // The group is looked up only when the buttons are being shown; hiding them needs no
        // session. A group that cannot be found counts as not built in.
        Plugin_SetVisible(remove, shown && !FactsOf(IdOf(row)).builtIn ? 1 : 0);
    }
    Plugin_Redraw(row, 0);
}

// Every link from the guard to the group may be null, and then the default facts, with found
// false, are returned. The bridge is fetched only if the device operation scope was obtained.
CVexaTreeCtrl::GroupFacts CVexaTreeCtrl::FactsOf(ContactNodeId id) {
    GroupFacts facts;
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::IConnectionManager* bridge = operation ? korGetBridge() : nullptr;
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TContactSystem* contacts = session ? session->GetContactSystem() : nullptr;
    // The id is widened as a signed value before it becomes unsigned, so a negative id such as -1
    // would turn into all 64 bits set.
    vexa::Group* group =
        contacts ? contacts->FindGroupById(static_cast<std::uint64_t>(std::int64_t{id})) : nullptr;
    if (group) {
        const wchar_t* name = group->GetName();
        // The name is copied while the operation scope is still held, so the caller can use it
        // after the scope ends.
        facts = GroupFacts{true, group->IsDefaultGrp(), name ? name : L""};
    }
    return facts;
}

void CVexaTreeCtrl::Select(IPlugin* element) {
    // The old mark goes off before the new one comes on. In the other order, selecting the same
    // row again would leave it unmarked.
    ShowMark(m_pSelected, false);
    ShowMark(element, true);
    m_pSelected = element;
    Invalidate();
}

void CVexaTreeCtrl::SelectAllContacts() {
    IPlugin* all = ElementOf(contact_node::kAllContacts);
    if (!all || all == m_pSelected) {
        return;
    }
    // The old id is read before m_pSelected changes, because the parent gets both the new and the
    // old id.
    const ContactNodeId old = IdOf(m_pSelected);
    ShowMark(m_pSelected, false);
    ShowMark(all, true);
    Notify(m_uSelectionChanged, static_cast<WPARAM>(contact_node::kAllContacts),
           static_cast<LPARAM>(old));
    m_pSelected = all;
}

// Pointers to the row are dropped before it is deleted, so none of them dangles. Removing the
// selected row leaves no selection, and the parent is not told. A hover timer still running stops
// itself when it finds no hover row.
void CVexaTreeCtrl::RemoveElement(IPlugin* element) {
    if (!element) {
        return;
    }
    if (element == m_pHoverRow) {
        m_pHoverRow = nullptr;
    }
    if (element == m_pSelected) {
        m_pSelected = nullptr;
    }
    if (element == m_pAddGroup) {
        m_pAddGroup = nullptr;
    }
    m_nodes.erase(element);
    Plugin_Delete(element);
    RefreshList();
}

void CVexaTreeCtrl::Clear() {
    for (const auto& [element, id] : m_nodes) {
        Plugin_Delete(element);
    }
    m_nodes.clear();
    // AddAddGroupElement does not enter its row in m_nodes, so the loop above does not cover it.
    if (m_pAddGroup) {
        Plugin_Delete(m_pAddGroup);
        m_pAddGroup = nullptr;
    }
    m_pSelected = nullptr;
    m_pHoverRow = nullptr;
    KillTimer(kHoverTimer);
    if (IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar)) {
        bar->SetPos(0);
    }
    m_nCloned = 0;
    RefreshList();
}

void CVexaTreeCtrl::RefreshList() {
    if (m_pList) {
        m_pList->RelayoutItems();
        Plugin_Redraw(m_pList, 0);
    }
}

// Posts rather than sends, so the handler here finishes without waiting for the parent. Without a
// live target window the message is dropped.
void CVexaTreeCtrl::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_hParent && ::IsWindow(m_hParent)) {
        ::PostMessage(m_hParent, message, wParam, lParam);
    }
}

// "Friends(12)" gives "Friends", and "Team (A)(3)" gives "Team (A)" because the last "(" counts.
// "(3)" stays whole, since cutting at the first character would leave nothing.
std::wstring CVexaTreeCtrl::WithoutCount(const std::wstring& text) {
    const size_t open = text.rfind(L'(');
    return open != std::wstring::npos && open > 0 ? text.substr(0, open) : text;
}

std::wstring CVexaTreeCtrl::FixedRowTip(const std::wstring& text, bool isAddGroup) {
    const size_t open = text.rfind(L'(');
    if (open != std::wstring::npos && open > 0) {
        return text.substr(0, open);
    }
    return isAddGroup ? LoadResString(kAddGroupTipText) : text;
}

LRESULT CVexaTreeCtrl::OnItemClick(IPlugin*, int, int) {
    IPlugin* element = m_pList ? m_pList->GetCurrentItem() : nullptr;
    if (!element) {
        return 0;
    }
    // With the list disabled, a click only moves the mark: the parent gets no message, and the
    // edit and delete buttons do not act.
    if (m_pList->IsDisabled()) {
        if (!IsTopNode(element) && element != m_pAddGroup) {
            Select(element);
        }
        return 0;
    }
    if (IsTopNode(element)) {
        return 0;
    }
    if (element == m_pAddGroup) {
        Notify(m_uGroupCommand, 1, static_cast<LPARAM>(contact_node::kNone));
        m_pHoverRow = nullptr;
        return 0;
    }
    const ContactNodeId id = IdOf(element);
    // The event names the list, not the part under the pointer, so the focused plugin tells
    // whether a button of the row was clicked. Clicking a button leaves the selection as it is.
    IPlugin* clicked = GetFocusPlugin(GetSafeHwnd());
    IPlugin* edit = NextOf(TextOf(element));
    IPlugin* remove = NextOf(edit);
    if (clicked && clicked == edit) {
        Notify(m_uGroupCommand, 2, static_cast<LPARAM>(id));
    } else if (clicked && clicked == remove) {
        Notify(m_uGroupCommand, 3, static_cast<LPARAM>(id));
    } else if (element != m_pSelected) {
        Notify(m_uSelectionChanged, static_cast<WPARAM>(id),
               static_cast<LPARAM>(IdOf(m_pSelected)));
        ShowMark(m_pSelected, false);
        m_pSelected = element;
        ShowMark(element, true);
    }
    return 0;
}

// Does not stop the timer; OnTimer does that on its next tick if no new row has become the hover
// row.
void CVexaTreeCtrl::LeaveHoverRow() {
    if (m_pHoverRow) {
        ShowGroupButtons(m_pHoverRow, false);
        m_pHoverRow = nullptr;
    }
}

LRESULT CVexaTreeCtrl::OnItemHover(IPlugin*, int, int) {
    if (!m_pList || m_pList->IsDisabled()) {
        return 0;
    }
    IPlugin* element = m_pList->GetCurrentItem();
    if (m_pHoverRow && m_pHoverRow != element) {
        LeaveHoverRow();
    }
    // Also ends here when there is no current item, as a null element is not an item row. The
    // previous row's buttons are already hidden by then.
    if (!IsItemRow(element)) {
        return 0;
    }
    m_pHoverRow = element;
    const ContactNodeId id = IdOf(element);
    // Fixed rows and the add-group row have no group behind them, so they get a tip but neither
    // buttons nor the timer.
    if (!contact_node::IsGroupNode(id)) {
        ShowRemindPopup(element, this, &m_tip,
                        FixedRowTip(TextOfNode(TextOf(element)), element == m_pAddGroup));
        return 1;
    }
    ShowGroupButtons(element, true);
    SetTimer(kHoverTimer, kHoverTimerMs);
    const GroupFacts group = FactsOf(id);
    // The row may show a shortened name, so the tip prefers the full name from the session. The
    // row's own text without the count is the fallback.
    ShowRemindPopup(element, this, &m_tip,
                    group.found ? group.name : WithoutCount(TextOfNode(TextOf(element))));
    return 1;
}

LRESULT CVexaTreeCtrl::OnButtonEnter(IPlugin* button, int, int) {
    if (!m_pHoverRow || !Plugin_IsVisible(button)) {
        return 0;
    }
    IPlugin* edit = NextOf(TextOf(m_pHoverRow));
    IPlugin* remove = NextOf(edit);
    // Only the buttons of the current hover row get a tip; a button of another row is ignored.
    if (button != edit && button != remove) {
        return 0;
    }
    const std::wstring tip = LoadResString(button == edit ? kEditTipText : kDeleteTipText);
    // Hiding and showing the tip makes the pointer enter the button again: once is enough.
    if (m_tip.IsWindowVisible() && m_tip.m_pAnchor == button && m_tip.m_strText == tip) {
        return 1;
    }
    m_tip.ShowWindow(SW_HIDE);
    ShowRemindPopup(button, this, &m_tip, tip);
    return 1;
}

// Checks every 200 ms whether the pointer is still on the hover row, since it can leave the row
// without another item being hovered. While the window is hidden, the row and the timer are both
// kept.
void CVexaTreeCtrl::OnTimer(UINT_PTR id) {
    if (id != kHoverTimer) {
        CSkinWnd::OnTimer(id);
        return;
    }
    if (!m_pHoverRow) {
        KillTimer(kHoverTimer);
        return;
    }
    if (!IsWindowVisible()) {
        return;
    }
    RECT row{};
    m_pHoverRow->GetRect(&row);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The row's rectangle is compared in client coordinates, while GetCursorPos gives screen
    // coordinates.
    ScreenToClient(&cursor);
    if (!row.Contains(cursor)) {
        ShowGroupButtons(m_pHoverRow, false);
        m_pHoverRow = nullptr;
        KillTimer(kHoverTimer);
    }
}

LRESULT CVexaTreeCtrl::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    Notify(m_uMouseMoved, 0, 0);
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CVexaTreeCtrl::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar);
    // The scroll bar gets the focus before the default handling runs, so that the wheel acts on it
    // wherever the focus was.
    if (bar && GetFocusPlugin(GetSafeHwnd()) != bar) {
        SetFocusPlugin(GetSafeHwnd(), bar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

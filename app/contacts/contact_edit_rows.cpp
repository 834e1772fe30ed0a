// The contact editor's field rows: sections by kind with their headers, the rows drawn for the
// current style, and what the user does with them (add, type, value, remove, action).
#include <algorithm>
#include <ctime>

#include "app/contacts/contact_address_editor.h"
#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_field_editor_of_multi_field.h"
#include "app/contacts/contact_field_types.h"
#include "app/contacts/contact_web_address.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/one_line_text_edit_dlg.h"
#include "app/ui/string_table.h"
#include "platform/ui/shell_open.h"

namespace skin = vexa::app::contact_edit_skin;

namespace {

constexpr wchar_t kSourceName[] = L"ContactEditRows";
constexpr UINT kCustomLabelTitle = 217;
constexpr int kMaxFieldText = 200;
constexpr int kFirstKind = field_phone;
constexpr int kLastKind = field_note;
constexpr int kBoxInsetX = 4;
constexpr int kBoxInsetY = 3;
constexpr wchar_t kColon[] = L"：";
constexpr wchar_t kCaptionGap[] = L"   ";
// The add-kind list is this much wider than its button.
constexpr int kAddListExtraWidth = 6;

// The type for a new row when DefaultTypeFor finds each standard type of the kind already in use.
// Birthday and note have no type and get -1.
int FallbackType(int kind) {
    switch (kind) {
        case field_phone:
        case field_web:
            return 7;
        case field_email:
        case field_address:
            return 3;
        case field_im:
            return 4;
        default:
            return -1;
    }
}

std::wstring TypeText(const ContactFieldRow& row) {
    return IsCustomFieldType(row.kind, row.type) ? row.label : FieldTypeName(row.kind, row.type);
}

// The row's text in the preview: its type name (or custom label), "：" and the value; the
// value alone when the row has no name.
std::wstring RowDisplayText(const ContactFieldRow& row) {
    const std::wstring name = TypeText(row);
    return name.empty() ? row.value : name + kColon + row.value;
}

// tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 prints as 03. The result is ten
// characters long, the length StartRowValueEditor asks for before it hands a birthday to the date
// box.
std::wstring Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// The part of a clone: the node named after the part with the clone's number.
IPlugin* PartOf(IPlugin* clone, const wchar_t* part) {
    if (!clone) {
        return nullptr;
    }
    const std::wstring name = clone->GetName();
    const std::wstring templateName = skin::kRowTemplate;
    // What follows the template's name in the clone's name is its number: a clone named with the
    // template name plus 12 has its parts looked up with 12 at the end. The cut goes by length
    // alone, so this suits clones of the row template, not of the header template.
    const std::wstring number =
        name.size() > templateName.size() ? name.substr(templateName.size()) : L"";
    return clone->FindChild((std::wstring(part) + number).c_str());
}

// Compares the start only, because a part's name in a clone ends in the clone's number. A null
// node or a node without a name gives false, so a click with no focused part matches nothing.
bool NameStartsWith(IPlugin* node, const wchar_t* prefix) {
    const wchar_t* name = node ? node->GetName() : nullptr;
    return name && std::wstring_view(name).starts_with(prefix);
}

}  // namespace

int CContactEditCtrl::RowCount(int kind) const {
    return static_cast<int>(
        std::count_if(m_data.displayedRows.begin(), m_data.displayedRows.end(),
                      [kind](const auto& entry) { return entry.second->kind == kind; }));
}

// The kinds without a row, in the order of their codes. With phone and email rows alone the result
// is 7, 8, 9, 10, 11. The add-more button is shown while this is not empty, and its list offers
// these kinds.
std::vector<int> CContactEditCtrl::HiddenKinds() const {
    std::vector<int> kinds;
    for (int kind = kFirstKind; kind <= kLastKind; ++kind) {
        if (RowCount(kind) == 0) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

// Gives the first standard type in menu order that no displayed row of the kind has, so rows added
// in turn get different types. If the menu has types 1 and 2 and a row already uses 1, the new row
// gets 2. Custom types are passed over because they need a label from the user.
int CContactEditCtrl::DefaultTypeFor(int kind) const {
    for (const FieldTypeEntry& entry : FieldTypeMenu(kind)) {
        if (IsCustomFieldType(kind, entry.code)) {
            continue;
        }
        const bool used = std::any_of(
            m_data.displayedRows.begin(), m_data.displayedRows.end(),
            [&](const auto& e) { return e.second->kind == kind && e.second->type == entry.code; });
        if (!used) {
            return entry.code;
        }
    }
    return FallbackType(kind);
}

// RefreshRows replaces the row nodes, so code that outlives a refresh should hold the key and ask
// again here. Null means an unknown key or a row that has no node.
IPlugin* CContactEditCtrl::RowNode(int key) const {
    const auto it = m_nodeOfRow.find(key);
    return it == m_nodeOfRow.end() ? nullptr : it->second;
}

IPlugin* CContactEditCtrl::RowPart(int key, const wchar_t* part) const {
    return PartOf(RowNode(key), part);
}

IPlugin* CContactEditCtrl::HeaderNode(int kind) const {
    const auto it = m_headerOfKind.find(kind);
    return it == m_headerOfKind.end() ? nullptr : it->second;
}

// ---- drawing

void CContactEditCtrl::FillRowNode(IPlugin* node, const ContactFieldRow& row, bool editing) {
    IPlugin* display = node->GetFirstChild();
    IPlugin* edit = display ? display->GetNextSibling() : nullptr;
    const bool editPart = m_bEditStyle || editing;
    if (display) {
        Plugin_SetVisible(display, editPart ? 0 : 1);
    }
    if (edit) {
        Plugin_SetVisible(edit, editPart ? 1 : 0);
    }
    if (IPlugin* text = PartOf(node, skin::kRowText)) {
        text->SetText(RowDisplayText(row).c_str());
    }
    if (IPlugin* action = PartOf(node, skin::kRowAction)) {
        // Relies on the order of the kind codes: phone 5, email 6 and web 7 have an action, 8 and
        // above do not. It has to agree with the cases in RunRowAction.
        Plugin_SetVisible(action, row.kind <= field_web ? 1 : 0);
    }
    if (IPlugin* type = PartOf(node, skin::kRowType)) {
        type->SetText(row.type == -1 ? L"" : TypeText(row).c_str());
        Plugin_SetVisible(type, row.type == -1 ? 0 : 1);
    }
    if (IPlugin* value = PartOf(node, skin::kRowValue)) {
        value->SetText(row.value.c_str());
        if (row.type == -1) {
            // Birthday and note rows have no type button: the value takes its place.
            value->SetLeft(0);
        }
    }
}

// Rebuilds the whole list from displayedRows: for each kind in code order a header and then its
// rows by rising key, which is the order they were added in. Node pointers taken earlier should
// not be used afterwards. A SIM contact gets no rows and no add-more button.
void CContactEditCtrl::RefreshRows() {
    ClearRows();
    IPlugin* list = Node(skin::kRows);
    IPlugin* rowTemplate = Node(skin::kRowTemplate);
    IPlugin* headerTemplate = Node(skin::kHeaderTemplate);
    const bool phoneMemory = m_data.storage == 0;
    if (IPlugin* addMore = Node(skin::kAddMore)) {
        Plugin_SetVisible(addMore, phoneMemory && !HiddenKinds().empty() ? 1 : 0);
    }
    if (!list || !rowTemplate || !headerTemplate || !phoneMemory) {
        return;
    }
    for (int kind = kFirstKind; kind <= kLastKind; ++kind) {
        if (RowCount(kind) == 0) {
            continue;
        }
        // Headers and rows draw on one counter that is not reset here, so no two clones share a
        // number. Inserting after the last child keeps the display order equal to the order of
        // creation.
        IPlugin* header = Plugin_Clone(headerTemplate, list, list->GetLastChild(), m_nClonedRows++);
        if (header) {
            m_rowNodes.push_back(header);
            m_headerOfKind[kind] = header;
            if (IPlugin* caption = header->GetFirstChild()) {
                caption->SetText((LoadResString(FieldKindCaptionId(kind)) + kCaptionGap).c_str());
                if (IPlugin* add = caption->GetNextSibling()) {
                    // A contact has one birthday at most.
                    Plugin_SetVisible(add, kind == field_birthday ? 0 : 1);
                    add->SetDisabled(kind == field_birthday ? 1 : 0);
                }
            }
            Plugin_SetClonedVisible(header, 1);
        }
        for (const auto& [key, row] : m_data.displayedRows) {
            if (row->kind != kind) {
                continue;
            }
            IPlugin* node = Plugin_Clone(rowTemplate, list, list->GetLastChild(), m_nClonedRows++);
            if (!node) {
                continue;
            }
            m_rowNodes.push_back(node);
            m_nodeOfRow[key] = node;
            // The key under edit decides which row gets the edit look, so m_nEditingRowKey must be
            // up to date before RefreshRows is called.
            FillRowNode(node, *row, key == m_nEditingRowKey);
            Plugin_SetClonedVisible(node, 1);
        }
    }
    list->RelayoutItems();
}

// ---- the user's work on rows

int CContactEditCtrl::AddRowOfKind(int kind) {
    if (kind < kFirstKind || kind > kLastKind ||
        (kind == field_birthday && RowCount(field_birthday) > 0)) {
        return -1;
    }
    ContactFieldRow row = MakeFieldRow(kind, -1, L"", L"");
    if (kind == field_birthday) {
        row.value = Today();
        NoteChange();  // a birthday counts at once
    } else if (kind != field_note) {
        // Asked before the row is stored, so the new row is not among those whose types count as
        // used.
        row.type = DefaultTypeFor(kind);
    }
    m_data.fieldRows.push_back(std::make_unique<ContactFieldRow>(std::move(row)));
    const int key = m_nNextRowKey++;
    // fieldRows owns the row and the map just points to it. The row is allocated on its own, so
    // the pointer holds when the vector grows.
    m_data.displayedRows[key] = m_data.fieldRows.back().get();
    // m_nEditingRowKey still names the row edited before, so this takes that row's value and not
    // the new one's.
    CommitInlineEdit();
    RefreshRows();
    BeginRowEdit(key);
    return key;
}

// Removes a row and redraws. An edit running on that row is dropped without taking its text. The
// change is not reported here; OnRowsClick does that after the call.
void CContactEditCtrl::DeleteRow(int key) {
    const auto it = m_data.displayedRows.find(key);
    if (it == m_data.displayedRows.end()) {
        return;
    }
    if (m_nEditingRowKey == key) {
        m_edit.ShowWindow(SW_HIDE);
        m_date.ShowWindow(SW_HIDE);
        m_pEditingNode = nullptr;
        m_bRowEdit = false;
        m_nEditingRowKey = -1;
    }
    // The pointer is taken before the map entry goes, since it is what finds the owner in
    // fieldRows. The map entry is erased first, so the map at no time points to a freed row.
    const ContactFieldRow* row = it->second;
    m_data.displayedRows.erase(it);
    std::erase_if(m_data.fieldRows, [row](const auto& owned) { return owned.get() == row; });
    RefreshRows();
}

// Puts a row into the edit look and opens its box. An earlier edit should be committed before,
// because its key is overwritten here. An address row gets the look without a box; its parts are
// edited in the dialog of EditAddressRow.
void CContactEditCtrl::BeginRowEdit(int key) {
    if (!m_data.displayedRows.contains(key)) {
        return;
    }
    m_nEditingRowKey = key;
    m_bRowEdit = true;
    RefreshRows();
    if (m_data.displayedRows.at(key)->kind != field_address) {
        StartRowValueEditor(key);
    }
}

// Lays the date box or the edit box over the row's value node. The key must be in displayedRows,
// as at() throws otherwise, and the nodes must be fresh, since the box takes its place from them.
void CContactEditCtrl::StartRowValueEditor(int key) {
    const ContactFieldRow& row = *m_data.displayedRows.at(key);
    IPlugin* value = RowPart(key, skin::kRowValue);
    if (!value) {
        return;
    }
    RECT rect{};
    value->GetRect(&rect);
    m_pEditingNode = value;
    if (row.kind == field_birthday) {
        m_date.MoveWindow(rect);
        // A text that is not in the ten-character form of a date is not given to the date box.
        if (row.value.size() == 10) {
            m_date.SetDateText(row.value);
        }
        m_date.ShowWindow(SW_SHOW);
        m_date.SetFocus();
        return;
    }
    int mode = InputAny;
    switch (row.kind) {
        case field_phone:
            mode = InputPhoneChars;
            break;
        case field_email:
        case field_web:
            mode = InputNoChinese;
            break;
        case field_im:
            // The type of an instant-messaging row is its protocol, so the allowed characters
            // depend on it: im_qq accounts take digits alone.
            mode = row.type == vexa::im_qq ? InputDigits : InputNoChinese;
            break;
        default:
            break;
    }
    m_edit.MoveWindow(rect.left + kBoxInsetX, rect.top + kBoxInsetY, rect.Width() - 2 * kBoxInsetX,
                      rect.Height() - 2 * kBoxInsetY);
    m_edit.m_nInputMode = mode;
    m_edit.m_nMaxLength = kMaxFieldText;
    m_edit.m_strForbiddenChars.clear();
    m_edit.m_bEscaped = FALSE;
    const std::wstring text = row.value.substr(0, kMaxFieldText);
    g_bContactEditBoxFiltering = true;  // the current value is not the user's typing
    m_edit.SetWindowText(text.c_str());
    g_bContactEditBoxFiltering = false;
    m_edit.ShowWindow(SW_SHOW);
    m_edit.EnableWindow(TRUE);
    m_edit.SetFocus();
    const int end = static_cast<int>(text.size());
    m_edit.SetSel(end, end);
}

// Takes the value out of the visible box and hides it, but leaves the row under edit, so the
// caller can reopen the box or end the edit. With no visible box it does nothing, which makes
// repeated calls harmless and covers address rows.
void CContactEditCtrl::CommitRowEdit() {
    const auto it = m_data.displayedRows.find(m_nEditingRowKey);
    if (it == m_data.displayedRows.end()) {
        return;
    }
    ContactFieldRow& row = *it->second;
    std::wstring text;
    if (row.kind == field_birthday) {
        if (!m_date.IsWindowVisible()) {
            return;
        }
        m_date.GetDateText(text);
        m_date.ShowWindow(SW_HIDE);
    } else {
        if (!m_edit.IsWindowVisible()) {
            return;
        }
        text = m_edit.GetWindowText();
        m_edit.ShowWindow(SW_HIDE);
        m_edit.EnableWindow(FALSE);
    }
    if (text != row.value) {
        row.value = text;
        NoteChange();
    }
}

LRESULT CContactEditCtrl::OnDateDone(WPARAM, LPARAM) {
    if (m_bRowEdit) {
        CommitInlineEdit();
    }
    return 0;
}

// Lets the user pick a type and redraws the row. Returns false, with the row unchanged, when the
// list is dismissed, the same standard type is picked or no custom label is given.
bool CContactEditCtrl::ChooseRowType(int key) {
    const auto it = m_data.displayedRows.find(key);
    IPlugin* button = RowPart(key, skin::kRowType);
    if (it == m_data.displayedRows.end() || !button) {
        return false;
    }
    ContactFieldRow& row = *it->second;
    const std::span<const FieldTypeEntry> menu = FieldTypeMenu(row.kind);
    if (menu.empty()) {
        return false;
    }
    CVexaComboPopupList list;
    for (const FieldTypeEntry& entry : menu) {
        list.AddItem(LoadResString(entry.nameId), entry.code);
    }
    list.m_nMaxRows = static_cast<int>(menu.size());
    RECT rect{};
    button->GetRect(&rect);
    ClientToScreen(&rect);
    list.m_nMinWidth = rect.Width();
    const int chosen = list.TrackPopup(rect.left, rect.Width(), rect.top, TRUE);
    // The result is a position in the menu, not a type code, although the codes were passed as
    // item values. It is checked against the menu's size before it is used as an index.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= menu.size()) {
        return false;
    }
    const int code = menu[static_cast<std::size_t>(chosen)].code;
    std::wstring label;
    // A custom type is accepted even when the row already has it, because that is how its label is
    // renamed. Cancel and an empty text both leave label empty and end in the same return.
    if (IsCustomFieldType(row.kind, code)) {
        COneLineTextEditDlg dialog(this);
        dialog.m_strTitle = LoadResString(kCustomLabelTitle);
        dialog.m_strText = row.label;
        dialog.m_nMaxLength = kMaxFieldText;
        if (dialog.DoModal() == IDOK) {
            label = dialog.m_strText;
        }
        if (label.empty()) {
            return false;
        }
    } else if (code == row.type) {
        return false;
    }
    NoteChange();
    row.type = code;
    // For a standard type label is empty here, so an old custom label is dropped.
    row.label = label;
    RefreshRows();
    return true;
}

// Returns true once the dialog ends with OK, even if nothing differs. The change is judged by the
// one-line text in row.value, compared before and after the parts are read.
bool CContactEditCtrl::EditAddressRow(int key) {
    const auto it = m_data.displayedRows.find(key);
    if (it == m_data.displayedRows.end()) {
        return false;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return false;
    }
    ContactFieldRow& row = *it->second;
    CContactFieldEditorOfMultiField dialog;
    dialog.m_nMaxLength = kMaxFieldText;
    dialog.m_bReportChanges = TRUE;
    FillAddressEditor(dialog, row);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    const std::wstring before = row.value;
    ReadAddressEditor(dialog, row);
    if (row.value != before) {
        NoteChange();
    }
    RefreshRows();
    return true;
}

void CContactEditCtrl::RunRowAction(int key) {
    const auto it = m_data.displayedRows.find(key);
    if (it == m_data.displayedRows.end()) {
        return;
    }
    const ContactFieldRow& row = *it->second;
    switch (row.kind) {
        case field_phone:
            // The texts are first kept in members because the messages carry bare pointers to
            // them: strings local to this function would be gone once it returns.
            KeepRequestText(m_strSmsName, m_data.displayName);
            KeepRequestText(m_strSmsNumber, row.value);
            PostToPage(m_nSendSmsMsg, reinterpret_cast<WPARAM>(m_strSmsName.c_str()),
                       reinterpret_cast<LPARAM>(m_strSmsNumber.c_str()));
            break;
        case field_email:
            KeepRequestText(m_strMailAddress, row.value);
            PostToPage(m_nSendMailMsg, reinterpret_cast<WPARAM>(m_strMailAddress.c_str()));
            break;
        case field_web:
            // An empty result means the value gives no address to open, and the click then has no
            // effect.
            if (const std::wstring address = WebAddressToOpen(row.value); !address.empty()) {
                ShellOpenAddress(address);
            }
            break;
        default:
            break;
    }
}

// ---- clicks

LRESULT CContactEditCtrl::OnRowsClick(IPlugin*, int, int) {
    IPlugin* list = Node(skin::kRows);
    IPlugin* item = list ? list->GetCurrentItem() : nullptr;
    IPlugin* focus = GetFocusPlugin(GetSafeHwnd());
    if (!item) {
        return 0;
    }
    for (const auto& [kind, header] : m_headerOfKind) {
        if (header == item) {
            if (NameStartsWith(focus, skin::kHeaderAdd)) {
                AddRowOfKind(kind);
            }
            // The return also ends the loop, which must not go on after AddRowOfKind: that
            // rebuilds the rows and so alters the map being walked.
            return 0;
        }
    }
    int key = -1;
    for (const auto& [rowKey, node] : m_nodeOfRow) {
        if (node == item) {
            key = rowKey;
        }
    }
    if (key < 0) {
        return 0;
    }
    if (NameStartsWith(focus, skin::kRowRemove)) {
        // Another row's edit is committed before its box is lost to the redraw. If the removed row
        // is itself under edit, its text is not wanted and DeleteRow drops it.
        if (key != m_nEditingRowKey) {
            CommitInlineEdit();
        }
        DeleteRow(key);
        NoteChange();
        return 0;
    }
    // Both answers are worked out now, because the commit and the new edit below rebuild the nodes
    // and the focused one may be gone by then.
    const bool onType = NameStartsWith(focus, skin::kRowType);
    const bool onValue = NameStartsWith(focus, skin::kRowValue);
    if (m_bEditStyle || key == m_nEditingRowKey) {
        if (key != m_nEditingRowKey) {
            if (!onType && !onValue) {
                return 0;
            }
            CommitInlineEdit();
            // This already opens the value box of a row that is not an address, so the value
            // branch below finds a visible box and does not start it twice. For an address it goes
            // on to the dialog.
            BeginRowEdit(key);
        }
        if (onType) {
            // Saves the typed value and hides the box before the type list opens. The edit starts
            // again afterwards, on the nodes rebuilt by then, whether or not a type was chosen.
            CommitRowEdit();
            ChooseRowType(key);
            BeginRowEdit(key);
        } else if (onValue) {
            if (m_data.displayedRows.at(key)->kind == field_address) {
                EditAddressRow(key);
            } else if (!m_edit.IsWindowVisible() && !m_date.IsWindowVisible()) {
                StartRowValueEditor(key);
            }
        } else {
            // Reached just for the row under edit, as other rows have returned above: a click
            // beside its type and value ends the edit.
            CommitInlineEdit();
        }
        return 0;
    }
    // In the preview, the action part runs at once, while a click on the text turns the row into
    // its edit look.
    if (NameStartsWith(focus, skin::kRowAction)) {
        RunRowAction(key);
    } else if (NameStartsWith(focus, skin::kRowText)) {
        CommitInlineEdit();
        BeginRowEdit(key);
    }
    return 0;
}

LRESULT CContactEditCtrl::OnRowsScroll(IPlugin*, int, int) {
    // The value being edited would scroll away from its box: it is taken first.
    if (m_bRowEdit && (m_edit.IsWindowVisible() || m_date.IsWindowVisible())) {
        CommitInlineEdit();
    }
    return 0;
}

LRESULT CContactEditCtrl::OnAddMoreClick(IPlugin*, int, int) {
    // The list is filled from this copy and the result is read as a position in it. With kinds 8,
    // 10 and 11 on offer, a result of 1 adds a birthday row.
    const std::vector<int> kinds = HiddenKinds();
    IPlugin* button = Node(skin::kAddMore);
    if (kinds.empty() || !button) {
        return 0;
    }
    CVexaComboPopupList list;
    for (const int kind : kinds) {
        list.AddItem(LoadResString(FieldKindCaptionId(kind)), kind);
    }
    list.m_nMaxRows = static_cast<int>(kinds.size());
    RECT rect{};
    button->GetRect(&rect);
    ClientToScreen(&rect);
    // The list opens under the button and is a little wider than it: a button of 100 gives a width
    // of 106.
    const int width = rect.Width() + kAddListExtraWidth;
    list.m_nMinWidth = width;
    const int chosen = list.TrackPopup(rect.left, width, rect.bottom, FALSE);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < kinds.size()) {
        AddRowOfKind(kinds[static_cast<std::size_t>(chosen)]);
    }
    return 0;
}

/*
 * The code keeps three records in step: the painted row list, m_rows that ties each row id to its
 * contact, and m_checked with the ticked rows. Fills append through AddContactRow or
 * AddSearchRows. Clicks arrive as skin events, and star and check clicks are turned into posted
 * messages whose handlers change the rows and report to the page. Contacts are looked up through
 * ContactOfRow, which first tests the phone connection and may empty the whole list. Row ids must
 * therefore be added in rising order, because lookups are binary searches, and a held row id must
 * be checked again after any call that can drop or refill the rows.
 */
#include "app/contacts/pb_list_wnd.h"

#include <algorithm>
#include <cwctype>
#include <unordered_set>

#include "app/contacts/contact_search_index.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "pinyin/KW.h"
#include "platform/ui/tray_icon.h"

namespace skin = vexa::app::pb_list_skin;

namespace {

constexpr UINT kNoNameText = 563;
constexpr UINT kSelectAllText = 1150;
constexpr int kLetterCount = 26;
constexpr int kPinyinBuffer = 100;
constexpr int kLetterJumpEvent = 194;

}  // namespace

const PluginEventEntry<CPbListWnd> CPbListWnd::kEvents[] = {
    {skin::kRows, PLUGIN_EVENT_ITEM_CLICK, &CPbListWnd::OnRowClick},
    {skin::kAllSelect, PLUGIN_EVENT_CHECK, &CPbListWnd::OnAllSelect},
    {skin::kScrollBar, PLUGIN_EVENT_SCROLL, &CPbListWnd::OnScroll},
    {skin::kLetterButtons, PLUGIN_EVENT_CLICK, &CPbListWnd::OnLetter},
    {skin::kRows, PLUGIN_EVENT_ROW_CLICK, &CPbListWnd::OnContextMenu},
    {nullptr, 0, nullptr},
};

CPbListWnd::CPbListWnd() : m_uiCall(this, kUiCall) {}

// The window is destroyed here, while the object is still a CPbListWnd, so that the OnDestroy
// below is reached. From a base destructor the virtual call would no longer get to it.
CPbListWnd::~CPbListWnd() {
    DestroyWindow();
}

int CPbListWnd::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pRows = m_pRoot->FindChild(skin::kRows);
    m_pLetters = m_pRoot->FindChild(skin::kLetters);
    m_pLetterTemplate = m_pRoot->FindChild(skin::kLetterTemplate);
    // The row list keeps `this` for its callback, so OnDestroy has to take the filler away again.
    RowList_SetFiller(m_pRows, &CPbListWnd::FillSearchRow, this);
    MakeLetterButtons();
    return 0;
}

void CPbListWnd::OnDestroy() {
    KillTimer(kLetterTimer);
    // The filler goes first, so the row list cannot call back into search rows that are being
    // cleared.
    RowList_SetFiller(m_pRows, nullptr, nullptr);
    m_searchRows.clear();
    m_rows.clear();
    m_checked.clear();
    m_current = 0;
    CSkinWnd::OnDestroy();
}

// Clones the template once per letter. m_nLetters counts only the clones that succeed, so the
// indexes passed on stay without gaps: if the clone for C fails, D gets index 2 but still carries
// the text "D".
void CPbListWnd::MakeLetterButtons() {
    if (!m_pLetters || !m_pLetterTemplate) {
        return;
    }
    for (int i = 0; i < kLetterCount; ++i) {
        IPlugin* letter =
            Plugin_Clone(m_pLetterTemplate, m_pLetters, m_pLetters->GetLastChild(), m_nLetters);
        if (!letter) {
            continue;
        }
        // This text is more than a label: OnLetter reads it back to learn which letter to jump to.
        const wchar_t text[2] = {static_cast<wchar_t>(L'A' + i), 0};
        if (IPlugin* button = letter->GetFirstChild()) {
            button->SetText(text);
        }
        Plugin_SetClonedVisible(letter, 1);
        ++m_nLetters;
    }
    m_pLetters->RelayoutItems();
    Plugin_Redraw(m_pLetters, 0);
}

const MessageMap* CPbListWnd::GetMessageMap() const {
    // The map is built on the first call and shared by all instances, so it must hold nothing that
    // belongs to a single window.
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {
                                    OnMessage(kChecksChanged, &CPbListWnd::OnChecksChanged),
                                    OnMessage(kCheckClicked, &CPbListWnd::OnCheckClicked),
                                    OnMessage(kAddFavorite, &CPbListWnd::OnAddFavorite),
                                    OnMessage(kRemoveFavorite, &CPbListWnd::OnRemoveFavorite),
                                    OnMessage(kCheckAll, &CPbListWnd::OnCheckAllMessage),
                                    OnMessage(kUiCall, &CPbListWnd::OnUiCall),
                                    OnMessage(WM_MOUSEMOVE, &CPbListWnd::OnMouseMove),
                                    OnMessage(WM_MOUSEWHEEL, &CPbListWnd::OnMouseWheel),
                                }};
    return &map;
}

LRESULT CPbListWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CPbListWnd>(*this, kEvents, node, args);
}

// Rows

std::wstring CPbListWnd::NameText(const std::wstring& fullName) {
    return fullName.empty() ? LoadResString(kNoNameText) : fullName;
}

std::wstring CPbListWnd::NameText(vexa::Contact& contact) {
    return NameText(contact.GetFullName());
}

// Joins the numbers with commas. The first one is recognised by its address, not by its text, so
// equal or empty numbers keep their separators: {"", "123"} becomes ", 123".
std::wstring CPbListWnd::NumbersText(const std::vector<std::wstring>& numbers) {
    std::wstring text;
    for (const std::wstring& number : numbers) {
        if (&number != &numbers.front()) {
            text += L", ";
        }
        text += number;
    }
    return text;
}

std::wstring CPbListWnd::NumbersText(vexa::Contact& contact) {
    std::vector<std::wstring> numbers;
    for (int i = 0; i < contact.GetPhoneCount(); ++i) {
        const vexa::PhoneItem* phone = contact.GetPhone(i);
        const wchar_t* number = phone ? phone->GetNumber() : nullptr;
        // A missing phone or number still takes a place as an empty text, so "1", null, "3" shows
        // as "1, , 3".
        numbers.emplace_back(number ? number : L"");
    }
    return NumbersText(numbers);
}

// Writes all the texts and marks of one row. One of the two star parts is shown and the other
// hidden; OnRowClick and ChangeFavorite read the favourite state from that pair, so both must be
// changed together.
void CPbListWnd::SetRowParts(PbRow row, const std::wstring& name, const std::wstring& numbers,
                             bool favorite) {
    RowList_SetPartText(m_pRows, row, skin::kName, name.c_str());
    RowList_SetPartText(m_pRows, row, skin::kNumbers, numbers.c_str());
    RowList_SetPartVisible(m_pRows, row, skin::kFavorite, favorite ? 1 : 0);
    RowList_SetPartVisible(m_pRows, row, skin::kNotFavorite, favorite ? 0 : 1);
    RowList_SetPartCheck(m_pRows, row, skin::kCheck, 0);
}

PbRow CPbListWnd::AddContactRow(vexa::Contact* contact) {
    if (!contact) {
        return 0;
    }
    PbRow row = RowList_AddRow(m_pRows);
    // A failed row is tried once more before the contact is given up with a log entry and a 0.
    if (!row) {
        row = RowList_AddRow(m_pRows);
    }
    if (!row) {
        LOG_Error("Clone plugin failed %s:%d", "PbListWnd", __LINE__);
        return 0;
    }
    SetRowParts(row, NameText(*contact), NumbersText(*contact), contact->IsFavorite());
    // Appending keeps m_rows sorted by id, which FindRow depends on.
    m_rows.emplace_back(row, contact);
    ++m_nRowCount;
    return row;
}

// Adds one block of rows whose ids run on from the first: three hits with first = 41 become rows
// 41, 42 and 43. Only the contacts are recorded now; FillSearchRow writes the texts later, from
// the index that the block keeps alive through its shared pointer.
void CPbListWnd::AddSearchRows(std::shared_ptr<const ContactSearchIndex> index,
                               std::vector<ContactSearchHit> hits) {
    if (!index || hits.empty()) {
        return;
    }
    const PbRow first = RowList_AddRows(m_pRows, static_cast<int>(hits.size()));
    if (!first) {
        LOG_Error("Clone plugin failed %s:%d", "PbListWnd", __LINE__);
        return;
    }
    m_rows.reserve(m_rows.size() + hits.size());
    PbRow row = first;
    for (const ContactSearchHit& hit : hits) {
        m_rows.emplace_back(row++, index->Entries()[hit.entry].contact);
    }
    m_nRowCount += static_cast<int>(hits.size());
    // The moves come last because the loop and the count above still need the index and the hits.
    m_searchRows.push_back(SearchRows{first, std::move(index), std::move(hits)});
}

// Row list callback that finds the block a row id falls in and takes the hit at its offset. With
// first = 41 and three hits, row 43 is hit 2, while row 44 gives offset 3 and is passed over. Rows
// from AddContactRow belong to no block and are left as they are. Removing rows does not shorten a
// block, so the offsets of the others stay right.
void CPbListWnd::FillSearchRow(void* list, IPlugin*, int row) {
    auto* self = static_cast<CPbListWnd*>(list);
    for (const SearchRows& rows : self->m_searchRows) {
        if (row < rows.first || row - rows.first >= static_cast<int>(rows.hits.size())) {
            continue;
        }
        const ContactSearchHit& hit = rows.hits[static_cast<std::size_t>(row - rows.first)];
        const ContactSearchEntry& entry = rows.index->Entries()[hit.entry];
        self->SetRowParts(row, NameText(entry.name.name), NumbersText(entry.numbers), hit.favorite);
        return;
    }
}

void CPbListWnd::RemoveRow(PbRow row) {
    if (row == m_current) {
        m_current = 0;
    }
    RowList_DeleteRow(m_pRows, row);
    if (const auto found = FindRow(row); found != m_rows.end()) {
        m_rows.erase(found);
    }
    std::erase(m_checked, row);
}

// Copies the ids into a set so that each record is filtered in one pass, which also keeps m_rows
// sorted. `rows` may be the list returned by CheckedRows(): it is read for the last time in
// RowList_DeleteRows, before m_checked changes.
void CPbListWnd::RemoveRows(const std::vector<PbRow>& rows) {
    const std::unordered_set<PbRow> removed(rows.begin(), rows.end());
    if (removed.contains(m_current)) {
        m_current = 0;
    }
    RowList_DeleteRows(m_pRows, rows.data(), static_cast<int>(rows.size()));
    std::erase_if(m_rows, [&removed](const PbRowContacts::value_type& each) {
        return removed.contains(each.first);
    });
    std::erase_if(m_checked, [&removed](PbRow row) { return removed.contains(row); });
}

// An empty list passes without a connection, since it holds no contact pointers that could go
// stale. Otherwise a lost connection clears everything, so callers must not hold iterators into
// m_rows or m_checked across this call.
bool CPbListWnd::SessionStands() {
    if (m_rows.empty() || IsDeviceConnected()) {
        return true;
    }
    DropRows();
    return false;
}

vexa::Contact* CPbListWnd::ContactOfRow(PbRow row) {
    // This test has to precede FindRow, because dropping the rows would invalidate the iterator
    // found.
    if (!SessionStands()) {
        return nullptr;
    }
    const auto found = FindRow(row);
    return found == m_rows.end() ? nullptr : found->second;
}

// Binary search for the first id not below `row`. A removed id lands on its greater neighbour or
// on the end, hence the equality test before the result is used.
PbRowContacts::iterator CPbListWnd::FindRow(PbRow row) {
    const auto found = std::lower_bound(
        m_rows.begin(), m_rows.end(), row,
        [](const PbRowContacts::value_type& each, PbRow id) { return each.first < id; });
    return found != m_rows.end() && found->first == row ? found : m_rows.end();
}

void CPbListWnd::Clear() {
    RowList_DeleteAllRows(m_pRows);
    m_rows.clear();
    m_searchRows.clear();
    // RefreshRows is virtual: an override called from here finds m_rows already empty, but
    // m_checked and m_current not yet reset.
    RefreshRows();
    m_checked.clear();
    m_current = 0;
    SetCaption(nullptr);
    SetScrollPosition(0);
    m_nRowCount = 0;
    if (m_pRows) {
        Plugin_SetVisible(m_pRows, 1);
    }
}

void CPbListWnd::DropRows() {
    Clear();
}

// Changes the caption and also unticks the select-all box, so a new caption starts with nothing
// selected as a whole. A null or empty text brings back the select-all wording.
void CPbListWnd::SetCaption(const wchar_t* text) {
    if (IPlugin* all = GetPluginByName(GetSafeHwnd(), skin::kAllSelect)) {
        all->SetCheck(0);
        Plugin_Redraw(all, 0);
    }
    if (!m_pCaption) {
        m_pCaption = GetPluginByName(GetSafeHwnd(), skin::kCaption);
    }
    if (m_pCaption) {
        const std::wstring shown = text && *text ? text : LoadResString(kSelectAllText);
        m_pCaption->SetText(shown.c_str());
        Plugin_Redraw(m_pCaption, 0);
    }
}

// Rebuilds m_checked in row order along with the painted boxes. It neither touches the select-all
// box nor tells the page; OnCheckAllMessage does both around it.
void CPbListWnd::CheckAll(bool check) {
    m_checked.clear();
    for (const auto& [row, contact] : m_rows) {
        RowList_SetPartCheck(m_pRows, row, skin::kCheck, check ? 1 : 0);
        if (check) {
            m_checked.push_back(row);
        }
    }
    Plugin_Redraw(m_pRows, 0);
}

// Visits only the rows recorded in m_checked and leaves the redraw to the caller, as in
// OnContextMenu.
void CPbListWnd::UncheckAll() {
    for (PbRow row : m_checked) {
        RowList_SetPartCheck(m_pRows, row, skin::kCheck, 0);
    }
    m_checked.clear();
}

void CPbListWnd::SetCurrentAfterFill(PbRow row) {
    if (row) {
        ShowPart(row, skin::kSelectionMark, true);
        // The row is stored before its contact is looked up. If the session is gone, ContactOfRow
        // clears the list and sets m_current to 0; the other order would then bring back the id of
        // a dropped row.
        m_current = row;
        PostCurrentContact(ContactOfRow(row), 1);
        return;
    }
    // The marks are hidden while m_checked still names the rows, since UncheckAll empties it.
    for (PbRow checked : m_checked) {
        ShowPart(checked, skin::kSelectionMark, false);
    }
    UncheckAll();
    m_current = 0;
    PostMessage(kChecksChanged, 0, 0);
}

// Reports the current row again without a click. A known row goes out with flag 0, whereas no
// current row is sent as a null contact with flag 1.
void CPbListWnd::AnnounceCurrent() {
    if (m_current) {
        PostCurrentContact(ContactOfRow(m_current), 0);
    } else {
        PostToPage(m_targets.currentContact, 0, 1);
    }
}

void CPbListWnd::RefreshRows() {
    if (m_pRows) {
        m_pRows->RelayoutItems();
        Plugin_Redraw(m_pRows, 0);
    }
}

void CPbListWnd::SetScrollPosition(int position) {
    if (IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar)) {
        bar->SetPos(position);
    }
}

int CPbListWnd::ScrollPosition() const {
    IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar);
    return bar ? bar->GetPos() : 0;
}

bool CPbListWnd::IsPartShown(PbRow row, const wchar_t* part) const {
    return RowList_IsPartVisible(m_pRows, row, part) != 0;
}

// Redraws on each call, so code that changes several parts calls RowList_SetPartVisible directly
// and redraws once at the end.
void CPbListWnd::ShowPart(PbRow row, const wchar_t* part, bool shown) {
    RowList_SetPartVisible(m_pRows, row, part, shown ? 1 : 0);
    Plugin_Redraw(m_pRows, 0);
}

std::wstring CPbListWnd::NameOfRow(PbRow row) const {
    const wchar_t* name = RowList_GetPartText(m_pRows, row, skin::kName);
    return name ? name : L"";
}

void CPbListWnd::PostToPage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_targets.page && ::IsWindow(m_targets.page)) {
        ::PostMessage(m_targets.page, message, wParam, lParam);
    }
}

// The page receives a bare pointer that it does not own, or null when there is no contact to
// report.
void CPbListWnd::PostCurrentContact(vexa::Contact* contact, int flag) {
    PostToPage(m_targets.currentContact, reinterpret_cast<WPARAM>(contact), flag);
}

// Messages

LRESULT CPbListWnd::OnChecksChanged(WPARAM, LPARAM) {
    // The painted boxes are the source here and m_checked is rebuilt from them, so a click on a
    // box needs no bookkeeping of its own.
    m_checked.clear();
    for (const auto& [row, contact] : m_rows) {
        if (RowList_GetPartCheck(m_pRows, row, skin::kCheck)) {
            m_checked.push_back(row);
        }
    }
    if (IPlugin* all = GetPluginByName(GetSafeHwnd(), skin::kAllSelect)) {
        // The empty test matters: with no rows, 0 == 0 would tick the select-all box.
        all->SetCheck(!m_checked.empty() && m_checked.size() == m_rows.size() ? 1 : 0);
        Plugin_Redraw(all, 0);
    }
    PostCurrentContact(m_current ? ContactOfRow(m_current) : nullptr, 0);
    return 0;
}

LRESULT CPbListWnd::OnCheckClicked(WPARAM, LPARAM) {
    // The clicked row in the message is not needed, because OnChecksChanged reads every row again.
    PostMessage(kChecksChanged, 0, 0);
    return 0;
}

LRESULT CPbListWnd::OnAddFavorite(WPARAM wParam, LPARAM) {
    ChangeFavorite(static_cast<PbRow>(wParam), true);
    return 0;
}

LRESULT CPbListWnd::OnRemoveFavorite(WPARAM wParam, LPARAM) {
    ChangeFavorite(static_cast<PbRow>(wParam), false);
    return 0;
}

// The page is asked only while it exists and the star really shows the opposite state. Without a
// page the marks flip unasked, and with the star already as wanted the flip changes nothing.
void CPbListWnd::ChangeFavorite(PbRow row, bool add) {
    const wchar_t* shownNow = add ? skin::kNotFavorite : skin::kFavorite;
    const wchar_t* hiddenNow = add ? skin::kFavorite : skin::kNotFavorite;
    if (m_targets.page && ::IsWindow(m_targets.page) && !IsPartShown(row, hiddenNow) &&
        IsPartShown(row, shownNow)) {
        vexa::Contact* contact = ContactOfRow(row);
        if (!contact) {
            return;
        }
        const UINT ask = add ? m_targets.addFavorite : m_targets.removeFavorite;
        // Sent, not posted, since the answer decides: 0 means the page refused and the star stays
        // as it is.
        if (::SendMessage(m_targets.page, ask, reinterpret_cast<WPARAM>(contact), 0) == 0) {
            return;
        }
    }
    // The page may have refilled the list while it answered.
    if (!HasRow(row)) {
        return;
    }
    RowList_SetPartVisible(m_pRows, row, hiddenNow, 1);
    RowList_SetPartVisible(m_pRows, row, shownNow, 0);
    Plugin_Redraw(m_pRows, 0);
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // Another part now lies under a cursor that has not moved, so a mouse move is sent at its
    // present place to have the hover handled again.
    SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
}

LRESULT CPbListWnd::OnCheckAllMessage(WPARAM wParam, LPARAM) {
    if (IPlugin* all = GetPluginByName(GetSafeHwnd(), skin::kAllSelect)) {
        all->SetCheck(static_cast<int>(wParam));
    }
    CheckAll(wParam != 0);
    PostCurrentContact(m_current ? ContactOfRow(m_current) : nullptr, 0);
    return 0;
}

LRESULT CPbListWnd::OnUiCall(WPARAM wParam, LPARAM lParam) {
    // Receiving end of m_uiCall. A window's messages are handled on the thread that created it,
    // which is what brings a worker's step onto this thread.
    return UiThreadCall::Serve(wParam, lParam);
}

LRESULT CPbListWnd::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    PostToPage(m_targets.mouseMoved, 0, 0);
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CPbListWnd::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar);
    // The scroll bar gets the focus before the default handling below sees the wheel message.
    if (bar && GetFocusPlugin(GetSafeHwnd()) != bar) {
        SetFocusPlugin(GetSafeHwnd(), bar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

void CPbListWnd::OnTimer(UINT_PTR id) {
    if (id != kLetterTimer) {
        CSkinWnd::OnTimer(id);
        return;
    }
    IPlugin* show = GetPluginByName(GetSafeHwnd(), skin::kFirstLetterShow);
    if (show && Plugin_IsVisible(show)) {
        Plugin_SetVisible(show, 0);
        Invalidate();
    }
    // Windows timers repeat, so the timer is stopped after its first tick; the next scroll starts
    // it again.
    KillTimer(kLetterTimer);
}

// Translates a menu command into the page's message, which names no contact. The menu's target is
// the set of checked rows, which OnContextMenu has arranged beforehand.
BOOL CPbListWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT message = 0;
    switch (LOWORD(wParam)) {
        case kMenuSendSms:
            message = m_targets.sendSms;
            break;
        case kMenuDelete:
            message = m_targets.deleteContacts;
            break;
        case kMenuGroups:
            message = m_targets.changeGroups;
            break;
        case kMenuSendCard:
            message = m_targets.sendCard;
            break;
        default:
            return CSkinWnd::OnCommand(wParam, lParam);
    }
    PostToPage(message, 0, 0);
    return TRUE;
}

// Node events

LRESULT CPbListWnd::OnRowClick(IPlugin*, int, int) {
    const PbRow row = RowList_GetEventRow(m_pRows);
    if (!row || !HasRow(row)) {
        return 0;
    }
    const std::wstring part = RowList_GetEventPart(m_pRows);
    // A star click is posted instead of handled here: ChangeFavorite waits for the page, which may
    // refill the list, and that must not happen inside the row list's own event.
    if (part == skin::kFavorite) {
        if (IsPartShown(row, skin::kFavorite)) {
            PostMessage(kRemoveFavorite, static_cast<WPARAM>(row), 0);
        }
    } else if (part == skin::kNotFavorite) {
        if (IsPartShown(row, skin::kNotFavorite)) {
            PostMessage(kAddFavorite, static_cast<WPARAM>(row), 0);
        }
    } else if (part == skin::kCheck) {
        PostMessage(kCheckClicked, 0, static_cast<LPARAM>(row));
    } else {
        // The old mark goes off before the new one goes on, so a click on the current row leaves
        // it marked.
        if (m_current) {
            RowList_SetPartVisible(m_pRows, m_current, skin::kSelectionMark, 0);
        }
        RowList_SetPartVisible(m_pRows, row, skin::kSelectionMark, 1);
        m_current = row;
        Plugin_Redraw(m_pRows, 0);
        PostCurrentContact(ContactOfRow(row), 1);
    }
    return 0;
}

LRESULT CPbListWnd::OnAllSelect(IPlugin*, int check, int) {
    PostMessage(kCheckAll, static_cast<WPARAM>(check), 0);
    return 0;
}

// Only the first character counts. A reading that is missing, empty or a lone "?" is ignored and
// the character itself is used, so "bob" without a reading gives B. An empty name gives 0.
wchar_t CPbListWnd::FirstLetterOf(const std::wstring& name) {
    if (name.empty()) {
        return 0;
    }
    const wchar_t first[2] = {name[0], 0};
    wchar_t reading[kPinyinBuffer] = {};
    wchar_t letter = name[0];
    if (LKW_GetStringPinYin(first, reading, kPinyinBuffer) && reading[0] &&
        !(reading[0] == L'?' && reading[1] == 0)) {
        letter = reading[0];
    }
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(letter)));
}

LRESULT CPbListWnd::OnScroll(IPlugin*, int position, int) {
    // Index of the row passing the top edge: the position divided by the row height, rounded up,
    // less one. Positions 0 and 50 give 0, 51 to 100 give 1, and 120 gives 2. The max covers
    // position 0, which would come out as -1.
    const int k = std::max(0, (position + kRowHeight - 1) / kRowHeight - 1);
    const PbRow row = RowList_GetRowAt(m_pRows, k);
    const wchar_t letter = row ? FirstLetterOf(NameOfRow(row)) : 0;
    if (IPlugin* show = GetPluginByName(GetSafeHwnd(), skin::kFirstLetterShow)) {
        const wchar_t text[2] = {letter, 0};
        show->SetText(text);
        Plugin_SetVisible(show, 1);
        Plugin_Redraw(show, 0);
    }
    // Setting a timer under the same id restarts it, so the letter vanishes 500 ms after the last
    // scroll step, not the first.
    SetTimer(kLetterTimer, kLetterShowMs);
    return 0;
}

LRESULT CPbListWnd::OnLetter(IPlugin* button, int, int) {
    tlyo_record(kLetterJumpEvent);
    const wchar_t* text = button ? button->GetText() : nullptr;
    if (!text || !*text) {
        return 0;
    }
    const wchar_t letter = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[0])));
    // Walks the rows by position, not by id, and stops at the first match. When no row has the
    // letter, the list stays where it is.
    for (int i = 0; i < RowList_GetRowCount(m_pRows); ++i) {
        const PbRow row = RowList_GetRowAt(m_pRows, i);
        if (FirstLetterOf(NameOfRow(row)) == letter) {
            RowList_EnsureVisible(m_pRows, row);
            RowList_SetFocusRow(m_pRows, row);
            Plugin_Redraw(m_pRows, 0);
            Invalidate();
            return 0;
        }
    }
    return 0;
}

LRESULT CPbListWnd::OnContextMenu(IPlugin*, int, int) {
    const PbRow row = RowList_GetEventRow(m_pRows);
    if (!row || !HasRow(row)) {
        return 0;
    }
    // Clicking an unchecked row makes it the only checked one, while a click on a checked row
    // keeps the whole selection, so the menu can act on several contacts.
    if (!RowList_GetPartCheck(m_pRows, row, skin::kCheck)) {
        UncheckAll();
        RowList_SetPartCheck(m_pRows, row, skin::kCheck, 1);
        m_checked.push_back(row);
        Plugin_Redraw(m_pRows, 0);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    TrackPopupMenu({{kMenuSendSms, L"发送短信"},
                    {kMenuDelete, L"删除"},
                    {kMenuGroups, L"选择群组"},
                    {kMenuSendCard, L"发送名片"}},
                   cursor, GetSafeHwnd());
    return 1;
}

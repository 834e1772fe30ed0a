// The contact list of the contacts page: one painted row per contact (check box, selection
// mark, star, name, numbers) in the order the rows are added, the checked rows and the
// current row, the 26 letter buttons that jump to the first contact of a letter, the letter
// of the rows passing by while the list scrolls, a context menu on a row, and the star that
// asks the page to add or remove a favourite. The rows point at contacts of the session's
// cache; the list never frees them, and drops its rows once the session is gone rather than
// hand out a contact it may have freed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/skinned_window.h"
#include "app/ui/ui_thread_call.h"

class ContactSearchIndex;
struct ContactSearchHit;

namespace vexa {
class Contact;
}

namespace vexa::app::pb_list_skin {
inline constexpr wchar_t kLayout[] = L"pb_list_ctrl";
inline constexpr wchar_t kRows[] = L"listboxex_pblist_ctrl";
inline constexpr wchar_t kCaption[] = L"static_classify";
inline constexpr wchar_t kAllSelect[] = L"all_sel_btn";
inline constexpr wchar_t kLetters[] = L"all_first_letter_list_ctrl";
inline constexpr wchar_t kLetterTemplate[] = L"letter_list_item_template";
inline constexpr wchar_t kLetterButtons[] = L"letter_button*";
inline constexpr wchar_t kScrollBar[] = L"vertical_scrollbar";
inline constexpr wchar_t kFirstLetterShow[] = L"first_letter_show";
// The parts of a row.
inline constexpr wchar_t kCheck[] = L"pb_item_check";
inline constexpr wchar_t kSelectionMark[] = L"pb_item_sel_mark";
inline constexpr wchar_t kFavorite[] = L"pb_item_favorite";
inline constexpr wchar_t kNotFavorite[] = L"pb_item_not_favorite";
inline constexpr wchar_t kName[] = L"pb_item_name";
inline constexpr wchar_t kNumbers[] = L"pb_item_numbers";
}  // namespace vexa::app::pb_list_skin

// A row of the list: its id in the painted row list, 0 for none.
using PbRow = int;
// The rows with their contacts, in row order (rows get ever greater ids).
using PbRowContacts = std::vector<std::pair<PbRow, vexa::Contact*>>;

class CPbListWnd : public CSkinWnd {
  public:
    static constexpr int kRowHeight = 50;
    static constexpr UINT kChecksChanged = WM_USER + 1;   // 1025
    static constexpr UINT kCheckClicked = WM_USER + 2;    // 1026 (0, row)
    static constexpr UINT kAddFavorite = WM_USER + 3;     // 1027 (row, 0)
    static constexpr UINT kRemoveFavorite = WM_USER + 4;  // 1028 (row, 0)
    static constexpr UINT kCheckAll = WM_USER + 5;        // 1029 (check state)
    static constexpr UINT kUiCall = WM_USER + 6;          // 1030
    static constexpr UINT_PTR kLetterTimer = 1;
    static constexpr UINT kLetterShowMs = 500;
    // The context menu's commands.
    static constexpr UINT kMenuSendSms = 32895;
    static constexpr UINT kMenuDelete = 32896;
    static constexpr UINT kMenuGroups = 32897;
    static constexpr UINT kMenuSendCard = 32899;

    // Where the list reports to: the page's window and its messages.
    struct Targets {
        HWND page = nullptr;
        UINT currentContact = WM_USER + 3;   // 1027 (contact or 0, 1 current / 0 checks)
        UINT mouseMoved = WM_USER + 21;      // 1045
        UINT sendSms = WM_USER + 10;         // 1034
        UINT deleteContacts = WM_USER + 9;   // 1033
        UINT changeGroups = WM_USER + 11;    // 1035
        UINT sendCard = WM_USER + 13;        // 1037
        UINT addFavorite = WM_USER + 14;     // 1038 (sent)
        UINT removeFavorite = WM_USER + 15;  // 1039 (sent)
    };

    CPbListWnd();
    ~CPbListWnd() override;

    void SetTargets(const Targets& targets) { m_targets = targets; }

    // A row for the contact at the end of the list; 0 when the skin cannot make one.
    PbRow AddContactRow(vexa::Contact* contact);
    // Rows for the hits of a search at the end of the list, in the order given, in one step:
    // a row takes its name and numbers from the search's index (kept while the rows are there)
    // only when it is first shown.
    void AddSearchRows(std::shared_ptr<const ContactSearchIndex> index,
                       std::vector<ContactSearchHit> hits);
    // Also drops the row from the checked rows.
    void RemoveRow(PbRow row);
    // RemoveRow of each row, in one pass over the list.
    void RemoveRows(const std::vector<PbRow>& rows);
    // Unchecks every checked row.
    void EmptySelection() { UncheckAll(); }
    // The row's contact; null for an unknown row, and once the session is gone (the rows are
    // then dropped first).
    vexa::Contact* ContactOfRow(PbRow row);
    void Clear();
    void SetCaption(const wchar_t* text);
    void CheckAll(bool check);
    void SetCurrentAfterFill(PbRow row);
    void AnnounceCurrent();
    // Relayouts and redraws the rows.
    virtual void RefreshRows();
    // The scroll position of the rows, in pixels.
    void SetScrollPosition(int position);
    int ScrollPosition() const;
    // Drops every row with the contacts it points at (the session is going).
    void DropRows();

    // Workers change the rows through this.
    UiThreadCall& UiCall() { return m_uiCall; }

    // The letter a row is indexed by: the first letter of the first reading of the name's
    // first character, else that character itself, upper-cased.
    static wchar_t FirstLetterOf(const std::wstring& name);
    // The numbers of a contact as a row shows them.
    static std::wstring NumbersText(vexa::Contact& contact);
    // The name a row shows.
    static std::wstring NameText(vexa::Contact& contact);
    static std::wstring NameText(const std::wstring& fullName);
    static std::wstring NumbersText(const std::vector<std::wstring>& numbers);

    PbRow CurrentRow() const { return m_current; }
    const std::vector<PbRow>& CheckedRows() const { return m_checked; }
    const PbRowContacts& RowMap() const { return m_rows; }
    IPlugin* RowList() const { return m_pRows; }
    int RowCount() const { return m_nRowCount; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CPbListWnd> kEvents[];
    LRESULT OnRowClick(IPlugin*, int, int);
    LRESULT OnAllSelect(IPlugin*, int check, int);
    LRESULT OnScroll(IPlugin*, int position, int);
    LRESULT OnLetter(IPlugin* button, int, int);
    LRESULT OnContextMenu(IPlugin*, int, int);
    LRESULT OnChecksChanged(WPARAM, LPARAM);
    LRESULT OnCheckClicked(WPARAM, LPARAM);
    LRESULT OnAddFavorite(WPARAM wParam, LPARAM);
    LRESULT OnRemoveFavorite(WPARAM wParam, LPARAM);
    LRESULT OnCheckAllMessage(WPARAM wParam, LPARAM);
    LRESULT OnUiCall(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    // Search rows whose texts are still in their index.
    struct SearchRows {
        PbRow first = 0;
        std::shared_ptr<const ContactSearchIndex> index;
        std::vector<ContactSearchHit> hits;
    };
    static void FillSearchRow(void* list, IPlugin*, int row);
    void SetRowParts(PbRow row, const std::wstring& name, const std::wstring& numbers,
                     bool favorite);

    void MakeLetterButtons();
    bool IsPartShown(PbRow row, const wchar_t* part) const;
    void ShowPart(PbRow row, const wchar_t* part, bool shown);
    std::wstring NameOfRow(PbRow row) const;
    // Asks the page, then flips the marks; `add` picks the direction.
    void ChangeFavorite(PbRow row, bool add);
    PbRowContacts::iterator FindRow(PbRow row);
    bool HasRow(PbRow row) { return FindRow(row) != m_rows.end(); }
    void PostToPage(UINT message, WPARAM wParam, LPARAM lParam);
    void PostCurrentContact(vexa::Contact* contact, int flag);
    // False, with the rows dropped, once the session the rows came from is gone.
    bool SessionStands();
    void UncheckAll();

    UiThreadCall m_uiCall;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pRows = nullptr;
    IPlugin* m_pCaption = nullptr;
    IPlugin* m_pLetters = nullptr;
    IPlugin* m_pLetterTemplate = nullptr;
    PbRow m_current = 0;
    std::vector<PbRow> m_checked;
    int m_nRowCount = 0;
    PbRowContacts m_rows;
    std::vector<SearchRows> m_searchRows;
    Targets m_targets;
    int m_nLetters = 0;
};

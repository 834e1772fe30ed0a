// The drop-down check list: a skinned pop-up under a button with one row per record, each a
// check box, a tick mark and a text. It runs its own pop-up loop: the user ticks rows, and a
// click anywhere outside the list (or Enter) closes it and applies the ticks to the records;
// Esc, or another window or program becoming active, closes it and leaves them unchanged.
#pragma once

#include <vector>

#include "app/ui/multi_selection_dlg.h"
#include "app/ui/skinned_window.h"

namespace vexa::app::check_list_skin {
inline constexpr wchar_t kLayout[] = L"multiselect_popup_list_wnd";
inline constexpr wchar_t kList[] = L"multiselect_popup_listbox";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kScrollBar[] = L"vertical_scrollbar";
inline constexpr wchar_t kBox[] = L"sel_checkbox";
inline constexpr wchar_t kMark[] = L"sel_checkmark";
inline constexpr wchar_t kText[] = L"sel_text";
}  // namespace vexa::app::check_list_skin

class CMultiSelectPopupList : public CSkinWnd {
  public:
    static constexpr int kRowHeight = 30;
    static constexpr int kMaxRowsHeight = 330;

    CMultiSelectPopupList() = default;
    ~CMultiSelectPopupList() override;

    // Appends a copy of the record.
    void AddItem(const MultiSelectItem& item);
    // Opens the list with its top-left corner at (x, y), screen coordinates (the bottom-left
    // corner of the button), as wide as the button, and runs until it closes. 1 when the
    // user closed it by clicking outside it (or with Enter): the records then hold the new
    // ticks; 0 otherwise, the records unchanged.
    int TrackPopup(int x, int y, int width);
    // The window rectangle for a list of `count` rows opened at (x, y).
    static RECT PopupRect(int x, int y, int width, int count);

    std::vector<MultiSelectItem> m_items;
    RECT m_rcWindow{};
    BOOL m_bDone = FALSE;
    int m_nResult = 0;

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CMultiSelectPopupList> kEvents[];
    LRESULT OnRowClick(IPlugin*, int, int);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    // Takes the ticks into the records and closes with result 1.
    void Apply();

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    IPlugin* m_pScrollBar = nullptr;
};

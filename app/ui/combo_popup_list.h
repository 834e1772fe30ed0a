// The drop-down list of the skinned combo boxes: the owner adds the entries, opens the list
// under (or above) its combo node and gets back the index of the entry the user chose, or -1
// when the user clicked outside the list, pressed Esc or switched to another window. The
// list is a topmost pop-up that runs its own pop-up loop, so that the owner's window stays
// the active one.
#pragma once

#include <string>
#include <vector>

#include "app/ui/skinned_window.h"

namespace vexa::app::combo_list_skin {
inline constexpr wchar_t kLayout[] = L"vexa_popup_list_wnd";
inline constexpr wchar_t kList[] = L"list_ctrl";
inline constexpr wchar_t kItemStyle[] = L"style_combo_popup_listbox_item";
// The hidden node that texts are measured with.
inline constexpr wchar_t kMeasure[] = L"calibrate_ctrl_text";
}  // namespace vexa::app::combo_list_skin

class CVexaComboPopupList : public CSkinWnd {
  public:
    static constexpr int kRowHeight = 21;
    static constexpr int kMinRowLimit = 5;

    struct Entry {
        std::wstring text;
        int data = 0;
    };

    CVexaComboPopupList() = default;
    ~CVexaComboPopupList() override;

    // Appends an entry; its index.
    int AddItem(const std::wstring& text, int data);
    // Shows the list with its top-left corner at (x, y) in screen coordinates, or its
    // bottom-left corner there when `dropUp` is set, runs until it closes, destroys it and
    // returns m_nSelected.
    int TrackPopup(int x, int width, int y, BOOL dropUp);
    // The list's rectangle before it is fitted to its entries.
    static RECT PopupRect(int x, int width, int y, BOOL dropUp, int count, int maxRows);

    BOOL PreTranslateMessage(MSG* msg) override;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    BOOL m_bDone = FALSE;
    std::vector<Entry> m_items;
    int m_nSelected = -1;
    // Rows shown before the list scrolls; up to 5 counts as 5.
    int m_nMaxRows = -1;
    RECT m_rcWindow{};
    int m_nItemsWidth = 0;
    // When set, the list is as wide as its widest entry, and at least m_nMinWidth.
    BOOL m_bFitWidth = FALSE;
    int m_nMinWidth = 0;

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CVexaComboPopupList> kEvents[];
    LRESULT OnSelect(IPlugin*, int, int index);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
};

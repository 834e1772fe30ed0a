// The number list of the call log: one painted row per phone number (check box, current
// mark, the icon, duration and time of the number's latest call of the shown class, and the
// name), the checked rows and the current row, select-all, the class title, and a context
// menu on a row whose commands go to the contacts page. Every change is posted to the view.
// The groups belong to whoever made them (the view or the contact search).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/ui/skinned_window.h"
#include "platform/ui/tray_icon.h"

class CRecordOfSpecialNumber;

namespace vexa::app::call_record_list_skin {
inline constexpr wchar_t kLayout[] = L"callrecord_list_wnd";
inline constexpr wchar_t kRows[] = L"callrecord_listbox";
inline constexpr wchar_t kSelectAll[] = L"record_check_sel_all";
inline constexpr wchar_t kClassTitle[] = L"record_classify";
inline constexpr wchar_t kScrollBar[] = L"vertical_scrollbar";
// The parts of a row.
inline constexpr wchar_t kCheck[] = L"record_item_check";
inline constexpr wchar_t kMark[] = L"record_item_sel_mark";
inline constexpr wchar_t kIncoming[] = L"record_item_in";
inline constexpr wchar_t kOutgoing[] = L"record_item_out";
inline constexpr wchar_t kMissed[] = L"record_item_miss";
inline constexpr wchar_t kDuration[] = L"record_item_duration";
inline constexpr wchar_t kTime[] = L"record_item_time";
inline constexpr wchar_t kName[] = L"record_item_name";
}  // namespace vexa::app::call_record_list_skin

// A row of the list: its id in the painted row list, 0 for none.
using CallRow = int;

class CCallRecordListWnd : public CSkinWnd {
  public:
    static constexpr UINT kCheckBoxClicked = WM_USER + 1;  // 1025 (0, row)
    static constexpr UINT kChecksChanged = WM_USER + 2;    // 1026
    static constexpr UINT kMenuResource = 1109;
    static constexpr UINT kMenuAddToContacts = 32910;
    static constexpr UINT kMenuSendSms = 32911;
    static constexpr UINT kMenuDelete = 32912;

    // Where the list reports to: the view (current row, checked rows) and the page (menu).
    struct Targets {
        HWND view = nullptr;
        UINT currentRow = WM_USER + 1;  // 1025 (row or 0)
        UINT checks = WM_USER + 2;      // 1026
        HWND page = nullptr;
        UINT addToContacts = WM_USER + 34;  // 1058
        UINT sendSms = WM_USER + 35;        // 1059
        UINT deleteRecords = WM_USER + 36;  // 1060
    };

    CCallRecordListWnd() = default;
    ~CCallRecordListWnd() override;

    void SetReportTarget(HWND view, UINT currentRow, UINT checks);
    void SetCommandTarget(HWND page, UINT addToContacts, UINT sendSms, UINT deleteRecords);

    // A row for the group showing its latest call of the class; `name` is shown when not
    // empty, else the contact name, else the number. 0 when the skin cannot make a row.
    CallRow AddRow(CRecordOfSpecialNumber* group, int callClass, const std::wstring& name);
    void RemoveRow(CallRow row);
    void Clear();
    void ShowClassTitle(bool anyRows, int callClass);
    void SetClassTitle(const std::wstring& text);
    void SetCurrentRow(CallRow row);
    void UpdateSelectAll();
    // The select-all box unchecked and shown, enabled only with rows.
    void ResetSelectAll(bool enabled);
    void UpdateRowName(CRecordOfSpecialNumber* group);
    CRecordOfSpecialNumber* GroupOfRow(CallRow row) const;
    CallRow RowOfGroup(const CRecordOfSpecialNumber* group) const;
    void Relayout();

    // The context menu of the rows as it would open now (32910 greyed with two or more
    // rows checked).
    std::vector<MenuCommand> RowMenu() const;

    CallRow CurrentRow() const { return m_current; }
    const std::vector<CallRow>& CheckedRows() const { return m_checked; }
    const std::map<CallRow, CRecordOfSpecialNumber*>& RowMap() const { return m_rows; }
    IPlugin* RowList() const { return m_pRows; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CCallRecordListWnd> kEvents[];
    LRESULT OnItemClick(IPlugin*, int, int);
    LRESULT OnSelectAll(IPlugin*, int check, int);
    LRESULT OnRowMenu(IPlugin*, int, int);
    LRESULT OnCheckBoxClicked(WPARAM, LPARAM);
    LRESULT OnChecksChanged(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    void SetTypeIcon(CallRow row, int callType);
    void RebuildChecked();
    void Report(UINT message, WPARAM wParam);
    void Redraw();

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pRows = nullptr;
    std::map<CallRow, CRecordOfSpecialNumber*> m_rows;
    std::vector<CallRow> m_checked;
    CallRow m_current = 0;
    int m_nRowCounter = 0;
    Targets m_targets;
};

// The call detail pane of the call log: for the current number the contact's photo (or the
// default head) and name ("未知" for an unknown number), the number with its type and place,
// how many calls of the shown class it has, and one row per call (direction, duration, time,
// date), newest first. It only displays; the view switches it to its empty state.
#pragma once

#include <string>
#include <vector>

#include "app/ui/image_player.h"
#include "app/ui/skinned_window.h"

class CRecordOfSpecialNumber;
namespace vexa {
class CallRecord;
class Contact;
}  // namespace vexa

namespace vexa::app::call_detail_skin {
inline constexpr wchar_t kLayout[] = L"callrecord_detail_wnd";
inline constexpr wchar_t kName[] = L"record_name";
inline constexpr wchar_t kNumberType[] = L"record_number_type";
inline constexpr wchar_t kNumber[] = L"record_number";
inline constexpr wchar_t kLocation[] = L"record_number_location";
inline constexpr wchar_t kCount[] = L"record_number_count";
inline constexpr wchar_t kCalls[] = L"callrecord_detail_listbox";
inline constexpr wchar_t kRowTemplate[] = L"callrecord_detail_list_item_layout";
inline constexpr wchar_t kDefaultHead[] = L"head_modify_image";
inline constexpr wchar_t kPhotoHost[] = L"head_image_player";
inline constexpr wchar_t kNoRecord[] = L"preview_when_no_record";
inline constexpr wchar_t kHaveRecord[] = L"preview_when_have_record";
inline constexpr wchar_t kScrollBar[] = L"vertical_scrollbar";
// The parts of a call row (a clone names them with its index appended).
inline constexpr wchar_t kRowType[] = L"detail_item_type";
inline constexpr wchar_t kRowDuration[] = L"detail_item_duration";
inline constexpr wchar_t kRowTime[] = L"detail_item_time";
inline constexpr wchar_t kRowDate[] = L"detail_item_date";
}  // namespace vexa::app::call_detail_skin

class CCallDetailOfNum : public CSkinWnd {
  public:
    static constexpr UINT kPhotoPlayerId = 2001;

    CCallDetailOfNum() = default;
    ~CCallDetailOfNum() override;

    // Shows the group's calls of the class; returns their number (0 leaves the pane's
    // content as it was).
    int Show(CRecordOfSpecialNumber* group, int callClass);
    // The empty state ("preview_when_no_record") or the filled one.
    void ShowEmpty(bool empty);

    // The tip of the place: the place when longer than four characters, else empty.
    const std::wstring& LocationTip() const { return m_strLocationTip; }
    const std::vector<IPlugin*>& CallRows() const { return m_rows; }
    CImagePlayer& PhotoPlayer() { return m_photo; }
    IPlugin* Root() const { return m_pRoot; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void ShowContactPhoto(vexa::Contact* contact);
    void AddDetailRow(const vexa::CallRecord* call);
    void ClearRows();
    void SetNodeText(const wchar_t* name, const std::wstring& text);
    IPlugin* Node(const wchar_t* name) const;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pCalls = nullptr;
    IPlugin* m_pRowTemplate = nullptr;
    CImagePlayer m_photo;
    std::vector<IPlugin*> m_rows;
    int m_nCloneIndex = 0;
    std::wstring m_strLocationTip;
};

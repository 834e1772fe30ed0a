// The organisation popup of the contact editor: a borderless window with three edits for
// company, department and title. It holds the mouse capture while shown, so that a click
// outside closes it; closing with a changed text posts the owner's message, after which the
// owner reads the stored texts.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

namespace vexa::app::edit_org_skin {
inline constexpr wchar_t kLayout[] = L"edit_org_wnd";
inline constexpr wchar_t kCompany[] = L"edit_company_name";
inline constexpr wchar_t kDepartment[] = L"edit_department_name";
inline constexpr wchar_t kTitle[] = L"edit_title_name";
}  // namespace vexa::app::edit_org_skin

class CEditOrgPopupWnd;

// An edit of the popup: a drag that started in it and ends outside the popup gives the
// capture back to the popup, so that the next click outside closes it.
class CEditOfOrg : public CEdit {
  public:
    CEditOrgPopupWnd* m_pPopup = nullptr;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CEditOrgPopupWnd : public CSkinWnd {
  public:
    static constexpr UINT kCompanyId = 100;
    static constexpr UINT kDepartmentId = 101;
    static constexpr UINT kTitleId = 102;
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 130;
    static constexpr int kMaxText = 200;

    ~CEditOrgPopupWnd() override;

    // Makes the hidden popup; a change is told to the owner with the message.
    BOOL CreatePopup(CWnd* owner, UINT message);
    void LimitTexts();
    // Shows the popup at a screen point with the texts, which become the stored ones.
    void ShowAt(int x, int y, const std::wstring& title, const std::wstring& company,
                const std::wstring& department);
    // Takes the edits' texts (posting the owner's message when one differs), releases the
    // capture and hides.
    void CommitAndHide();
    // The pointer (screen coordinates) lies inside the popup.
    bool Contains(POINT screen) const;

    const std::wstring& Company() const { return m_strCompany; }
    const std::wstring& Department() const { return m_strDepartment; }
    const std::wstring& Title() const { return m_strTitle; }

    CEditOfOrg m_company;
    CEditOfOrg m_department;
    CEditOfOrg m_title;

  protected:
    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    bool OverAnEdit(POINT screen) const;
    // Takes the capture back once the pointer has left the edits: the skin's nodes keep the
    // moves over them to themselves, so the popup looks where the pointer is.
    static constexpr UINT_PTR kRecaptureTimer = 1;
    static constexpr UINT kRecaptureMs = 50;

    IPlugin* m_pRoot = nullptr;
    HWND m_hOwner = nullptr;
    UINT m_nMessage = 0;
    std::wstring m_strCompany;
    std::wstring m_strDepartment;
    std::wstring m_strTitle;
};

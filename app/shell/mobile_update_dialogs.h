// The dialogs of the firmware area: the offer of a newer firmware (version, date, size and
// release notes, with download, back-up-first and cancel buttons) and the tip that points to
// other ways of updating.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

namespace vexa::shell::mobile_update_skin {
inline constexpr wchar_t kInfoLayout[] = L"mobile_update_info_dialog";
inline constexpr wchar_t kNotesHost[] = L"UpdateDescribe";
inline constexpr wchar_t kVersion[] = L"mobile_new_version";
inline constexpr wchar_t kDate[] = L"mobile_version_date";
inline constexpr wchar_t kSize[] = L"mobile_version_size";
inline constexpr wchar_t kClose[] = L"close_btn";
inline constexpr wchar_t kOk[] = L"ok_btn";
inline constexpr wchar_t kCancel[] = L"cancle_btn";
inline constexpr wchar_t kBackupAndUpdate[] = L"backup_and_update_btn";
inline constexpr wchar_t kSigningKeyNote[] = L"signing_key_note";

inline constexpr wchar_t kTipLayout[] = L"mobile_update_tip_dlg";
inline constexpr wchar_t kMoreWays[] = L"more_update_method";
inline constexpr wchar_t kTipClose[] = L"close_button";
inline constexpr wchar_t kTipOk[] = L"btn_ok";
}  // namespace vexa::shell::mobile_update_skin

class CMobileUpdateInfoDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 130;
    static constexpr UINT kNotesEditId = 101;
    // Posted to itself once open: the notes scroll to their start.
    static constexpr UINT kScrollToTopMessage = WM_USER + 1;
    // The string numbers of the two titles it can take.
    static constexpr UINT kSwitchedTitleId = 1142;
    static constexpr UINT kWebOfferTitleId = 1162;

    explicit CMobileUpdateInfoDlg(CWnd* parent = nullptr);

    std::wstring m_strVersion;
    std::wstring m_strDate;
    std::wstring m_strSize;  // shown as given, e.g. "300MB"
    std::wstring m_strDescription;
    UINT m_nTitleId = 0;  // 0: the skin's title
    // Set by "backup_and_update_btn": back the phone up before the update.
    int m_bBackupFirst = 0;
    // No downloaded firmware could be flashed: the dialog says why and offers no update.
    bool m_bSigningKeyMissing = false;

    // The notes as the edit shows them, for tests.
    std::wstring NotesText() const { return m_edit.GetWindowText(); }
    IPlugin* Root() const { return m_pRoot; }

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CMobileUpdateInfoDlg> kEvents[];

    LRESULT OnOkNode(IPlugin*, int, int);
    LRESULT OnBackupAndUpdateNode(IPlugin*, int, int);
    LRESULT OnScrollToTop(WPARAM, LPARAM);
    void ShowSigningKeyMissing();
    void AppendToNode(const wchar_t* name, const std::wstring& value);

    IPlugin* m_pRoot = nullptr;
    CEdit m_edit;
};

class CMobileUpdateTipDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 111;
    // The string that holds the address of the help page on other ways of updating.
    static constexpr UINT kMoreWaysAddressId = 801;

    explicit CMobileUpdateTipDlg(CWnd* parent = nullptr);

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CMobileUpdateTipDlg> kEvents[];

    LRESULT OnMoreWays(IPlugin*, int, int);

    IPlugin* m_pRoot = nullptr;
};

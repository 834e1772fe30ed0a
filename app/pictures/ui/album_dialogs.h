// The two small dialogs of the pictures page: the new-album dialog (a name and the storage
// it goes on) and the crop bar that the preview shows while the user crops a picture.
#pragma once

#include <string>

#include "app/ui/edit_wnd.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"

namespace vexa::pictures::album_dialog_skin {
inline constexpr wchar_t kLayout[] = L"add_new_photo_album_wnd";
inline constexpr wchar_t kCombo[] = L"combo_box";
inline constexpr wchar_t kEditHost[] = L"edit_obj";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kCancel[] = L"button_cancel";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
}  // namespace vexa::pictures::album_dialog_skin

namespace vexa::pictures::crop_bar_skin {
inline constexpr wchar_t kLayout[] = L"cut_wnd_of_picture";
inline constexpr wchar_t kCancel[] = L"button_picture_cut_cancel";
inline constexpr wchar_t kSave[] = L"button_picture_cut_ok";
}  // namespace vexa::pictures::crop_bar_skin

// The modal new-album dialog. On IDOK m_strName holds the trimmed name and m_bToSdCard the
// storage choice.
class CAddPhotoAlbumDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 130;
    static constexpr int kMaxNameLength = 50;

    CAddPhotoAlbumDlg();

    // The storage list: "手机存储" (item data 0) when the phone storage is mounted, then
    // "存储卡" (item data 1) when the SD card is; empty when the mount state is unknown.
    void FillStorageCombo();
    // The name check after the name rule: a blank or empty name is refused with its
    // message; else the trimmed name and the storage choice are kept.
    BOOL Validate();

    std::wstring m_strName;
    BOOL m_bToSdCard = FALSE;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pCombo = nullptr;
    CEditWnd m_wndEdit;

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CAddPhotoAlbumDlg> kEvents[];
    LRESULT OnOkButton(IPlugin*, int, int);
    std::wstring EditText();
};

// The crop bar: cancel and save. The pressed button's message goes to the notify window
// (when both are set and the window still exists), then the bar closes and, once its window
// is gone, deletes itself. Owners keep its handle, never the object, past its life.
class CCutToolDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 648;
    static constexpr UINT kDestroyMessage = WM_USER + 1;

    explicit CCutToolDlg(CWnd* parent);

    // The same as the cancel button.
    void Close();
    // Shows the cancel or save tip for the node under the point (client coordinates).
    void ShowTipAt(POINT point);

    HWND m_hNotifyWnd = nullptr;
    UINT m_nCancelMessage = 0;
    UINT m_nSaveMessage = 0;
    bool m_bClosed = false;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pCancel = nullptr;
    IPlugin* m_pSave = nullptr;
    CVexaRemindTextPopupWnd m_tip;

  protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CCutToolDlg> kEvents[];
    LRESULT OnCancelButton(IPlugin*, int, int);
    LRESULT OnSaveButton(IPlugin*, int, int);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroySelf(WPARAM, LPARAM);
    void Report(UINT message);
};

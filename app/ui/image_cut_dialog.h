// The image crop dialog: the contact editor hands it a picture file; the user moves and sizes
// a square crop frame over it, turns and flips it and watches the cut-out in a preview. OK
// saves the cut-out as a 63 x 63 PNG file of the user's own in the temporary folder and
// leaves its path in m_strResultPath; without a picture, or when the file cannot be saved,
// the dialog ends with IDCANCEL and no path.
#pragma once

#include <string>

#include "app/ui/image_player.h"
#include "app/ui/picture_ctrl.h"
#include "app/ui/skinned_window.h"

namespace vexa::app::image_cut_skin {
inline constexpr wchar_t kLayout[] = L"image_cut_dialog";
inline constexpr wchar_t kPictureHost[] = L"Image_CutCtrl";
inline constexpr wchar_t kPreviewHost[] = L"Image_Preview";
inline constexpr wchar_t kOk[] = L"ok_button";
inline constexpr wchar_t kCancel[] = L"cancel_button";
inline constexpr wchar_t kFlipX[] = L"FlipX_button";
inline constexpr wchar_t kFlipY[] = L"FlipY_button";
inline constexpr wchar_t kRotate[] = L"Rotate_button";
}  // namespace vexa::app::image_cut_skin

class CVexaImageCutDialog : public CSkinDialog {
  public:
    static constexpr UINT kPictureId = 101;
    static constexpr UINT kPreviewId = 102;
    // Posted to itself once open: load the picture.
    static constexpr UINT kLoadMessage = WM_USER + 1;
    // The picture control's notice of a new cut-out.
    static constexpr UINT kCutOutMessage = WM_USER + 2;

    explicit CVexaImageCutDialog(CWnd* parent = nullptr);

    BOOL PreTranslateMessage(MSG* msg) override;

    IPlugin* m_pRoot = nullptr;
    CPictureCtrl m_wndPicture;
    CImagePlayer m_wndPreview;
    // The picture to crop; set before DoModal.
    std::wstring m_strImagePath;
    // The path of the saved cut-out after IDOK; empty otherwise.
    std::wstring m_strResultPath;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CVexaImageCutDialog> kEvents[];

    LRESULT OnOkButton(IPlugin*, int, int);
    LRESULT OnFlipX(IPlugin*, int, int);
    LRESULT OnFlipY(IPlugin*, int, int);
    LRESULT OnRotate(IPlugin*, int, int);
    LRESULT OnLoadPicture(WPARAM, LPARAM);
    LRESULT OnCutOut(WPARAM, LPARAM lParam);

    bool HasPictureWindow() const { return m_wndPicture.GetSafeHwnd() != nullptr; }
    // Writes the cut-out into a new private temporary file; its path, or empty when there is
    // no cut-out or it cannot be written (no file is left behind then).
    std::wstring SaveCutOut();
};

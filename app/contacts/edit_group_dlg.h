// The group dialog of the contacts page: the user names a new group or renames one and may
// pick its picture, cut to 63 x 63 pixels in the crop dialog. It talks to no phone: the
// caller checks the name and stores the group. On IDOK the caller reads m_strName and, when a
// picture was chosen, m_pNewIcon and m_nNewIconSize (null and 0 otherwise, so that an edited
// group keeps its icon).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui/contact_edit_box.h"
#include "app/ui/image_player.h"
#include "app/ui/skinned_window.h"

namespace vexa::app::edit_group_skin {
inline constexpr wchar_t kLayout[] = L"edit_group_dialog";
inline constexpr wchar_t kNameBox[] = L"edit_name";
inline constexpr wchar_t kImage[] = L"image_player";
inline constexpr wchar_t kModifyImage[] = L"modify_image";
inline constexpr wchar_t kOk[] = L"ok_button";
inline constexpr wchar_t kCancel[] = L"cancel_button";
inline constexpr wchar_t kClose[] = L"cancel_sys_btn";
inline constexpr wchar_t kDefaultImage[] = L"default_group_image.png";
}  // namespace vexa::app::edit_group_skin

class CEditGroupDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 120;
    static constexpr UINT kNameId = 100;
    static constexpr UINT kImageId = 101;
    static constexpr int kNameMax = 200;

    explicit CEditGroupDlg(CWnd* parent = nullptr);

    std::wstring m_strTitle;
    std::wstring m_strInitialName;
    std::wstring m_strName;
    // The edited group's icon, not owned; null and 0 for a new group.
    const unsigned char* m_pOldIcon = nullptr;
    unsigned m_nOldIconSize = 0;
    // The picture chosen here; null and 0 until one is chosen. Valid as long as the dialog.
    const unsigned char* m_pNewIcon = nullptr;
    unsigned m_nNewIconSize = 0;

    // The file picker; the desktop's open dialog unless a test sets another. True with a
    // path when the user chose a file.
    std::function<bool(std::wstring& path)> m_pickPictureFile;

    CContactEditBox& NameBox() { return m_nameBox; }
    CImagePlayer& ImageView() { return m_imageView; }
    // The picture file the view shows; empty when it shows bytes.
    const std::wstring& ShownPictureFile() const { return m_strShownFile; }

    // Chooses a picture: the picker, the exclusive-open check, the crop dialog.
    void OnChooseImage();

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CEditGroupDlg> kEvents[];

    LRESULT OnModifyImage(IPlugin*, int, int);
    LRESULT OnOkButton(IPlugin*, int, int);
    bool CreateOver(CWnd& child, const wchar_t* node, UINT id, DWORD style);
    // Reads the crop dialog's private result file into the new icon bytes and removes it.
    void TakeCroppedPicture(const std::wstring& path);

    IPlugin* m_pRoot = nullptr;
    CContactEditBox m_nameBox;
    CImagePlayer m_imageView;
    std::vector<unsigned char> m_newIcon;
    std::wstring m_strShownFile;
};

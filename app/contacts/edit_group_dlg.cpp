/*
 * Runs the dialog in which a group's name and picture are edited. OnInitDialog binds the skin
 * layout and lays native child windows over its nodes, while clicks on the nodes reach the
 * handlers through the kEvents table. A new picture passes through a file choice and the crop
 * dialog before its bytes are kept in memory. The results stay in members of the dialog for its
 * caller to read.
 */
#include "app/contacts/edit_group_dlg.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/ui/center_on_main_window.h"
#include "app/ui/common_util.h"
#include "app/ui/image_cut_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_convert.h"
#include "platform/ui/file_dialog.h"

namespace skin = vexa::app::edit_group_skin;

namespace {

constexpr UINT kPictureTitle = 302;
constexpr UINT kFileInUseText = 276;
constexpr int kUsageChooseImage = 184;
constexpr COLORREF kImageBackground = RGB(246, 246, 240);

// Returns false on cancel and leaves the path untouched.
bool PickPictureWithDesktopDialog(std::wstring& path) {
    const std::vector<FileDialogFilter> filters{
        {L"All Image Files(*.bmp;*.jpg;*.jpeg;*.png)", L"*.bmp;*.jpg;*.jpeg;*.png"}};
    std::vector<std::wstring> paths;
    if (!GetOpenFileNames(LoadResString(kPictureTitle), filters, false, paths) || paths.empty()) {
        return false;
    }
    path = paths.front();
    return true;
}

std::wstring SkinFile(const wchar_t* name) {
    return vexa::app::AppSkinFolder() + L"/" + name;
}

}  // namespace

// Cancel and close share one handler; the entry with a null name ends the table.
const PluginEventEntry<CEditGroupDlg> CEditGroupDlg::kEvents[] = {
    {skin::kModifyImage, PLUGIN_EVENT_CLICK, &CEditGroupDlg::OnModifyImage},
    {skin::kOk, PLUGIN_EVENT_CLICK, &CEditGroupDlg::OnOkButton},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CEditGroupDlg::EndCancelNode},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CEditGroupDlg::EndCancelNode},
    {nullptr, 0, nullptr},
};

CEditGroupDlg::CEditGroupDlg(CWnd* parent) : CSkinDialog(kTemplateId, parent) {}

LRESULT CEditGroupDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CEditGroupDlg>(*this, kEvents, node, args);
}

// The child takes the rectangle of the named node. If there is no such node, it is still created,
// with an empty rectangle.
bool CEditGroupDlg::CreateOver(CWnd& child, const wchar_t* name, UINT id, DWORD style) {
    IPlugin* node = FindNode(name);
    RECT rect{};
    if (node) {
        node->GetRect(&rect);
    }
    if (!child.CreateEx(0, L"AfxWnd", L"", WS_CHILD | style, rect, GetSafeHwnd(), id)) {
        LOG_Error("[CEditGroupDlg] The child over %ls cannot be made.%s:%d", name, __FILE__,
                  __LINE__);
        return false;
    }
    return true;
}

BOOL CEditGroupDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    if (IPlugin* box = FindNode(skin::kNameBox)) {
        RECT rect{};
        box->GetRect(&rect);
        // The edit lies inside the framed node.
        rect.left += 5;
        rect.right -= 5;
        // Centres an edit 16 units high in the frame: a box 30 high moves the top down by 7.
        rect.top += (rect.Height() - 16) / 2;
        rect.bottom = rect.top + 16;
        m_nameBox.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, this, kNameId);
        ApplySkinFont(m_nameBox);
    }
    m_nameBox.m_nInputMode = InputAny;
    m_nameBox.m_nMaxLength = kNameMax;
    m_nameBox.m_strForbiddenChars.clear();
    m_nameBox.LimitText(kNameMax);
    m_nameBox.SetWindowText(m_strInitialName.c_str());

    if (CreateOver(m_imageView, skin::kImage, kImageId, WS_VISIBLE)) {
        m_imageView.m_clrBackground = kImageBackground;
        m_imageView.m_bNoEnlarge = TRUE;
        // The picture only displays; with window and node both disabled, changes go through the
        // separate button.
        m_imageView.EnableWindow(FALSE);
        if (IPlugin* node = FindNode(skin::kImage)) {
            node->SetDisabled(1);
        }
        if (m_pOldIcon || m_nOldIconSize != 0) {
            m_imageView.LoadMemory(m_nOldIconSize, m_pOldIcon, TRUE);
        } else {
            // The file name is remembered only for the default picture, not for one loaded from
            // memory.
            m_strShownFile = SkinFile(skin::kDefaultImage);
            m_imageView.LoadFile(m_strShownFile);
        }
    }
    m_pRoot->SetText(m_strTitle.c_str());
    CenterOnMainWindow(*this, m_pRoot);
    AttachShadow();
    return TRUE;
}

LRESULT CEditGroupDlg::OnModifyImage(IPlugin*, int, int) {
    OnChooseImage();
    return 0;
}

void CEditGroupDlg::OnChooseImage() {
    tlyo_record(kUsageChooseImage);
    std::wstring path;
    // A picker that has been set replaces the desktop dialog, so the choice can be made without
    // showing one.
    const std::function<bool(std::wstring&)> pick =
        m_pickPictureFile ? m_pickPictureFile : PickPictureWithDesktopDialog;
    if (!pick(path)) {
        return;
    }
    // The file is checked before the crop dialog opens; a missing file and one in use give the
    // same message.
    if (!CCommonUtil::FileExists(path) || CCommonUtil::IsFileInUse(path)) {
        ShowMessageBox(nullptr, LoadResString(kFileInUseText).c_str(), MB_OK, this);
        return;
    }
    CVexaImageCutDialog crop(this);
    crop.m_strImagePath = path;
    // Leaving the crop dialog, or getting no result file from it, keeps the current picture.
    if (crop.DoModal() != IDOK || crop.m_strResultPath.empty()) {
        return;
    }
    TakeCroppedPicture(crop.m_strResultPath);
}

// The order matters: the view loads the file and the bytes are read before the file is deleted.
void CEditGroupDlg::TakeCroppedPicture(const std::wstring& path) {
    m_imageView.LoadFile(path);
    // Cleared because the file shown is about to disappear.
    m_strShownFile.clear();
    m_imageView.Invalidate();
    const std::filesystem::path file(vexa::text::WideToUtf8(path));
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    // A file that could not be opened sets the fail bit alone, so both tests are false.
    const bool read = in.good() || in.eof();
    in.close();
    // The crop dialog's file is private to this user; it is not left behind.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    // Without bytes, the icon members keep their previous values.
    if (!read || bytes.empty()) {
        return;
    }
    m_newIcon = std::move(bytes);
    // The pointer and size below describe this vector's buffer, so they must be set again whenever
    // it is replaced.
    m_pNewIcon = m_newIcon.data();
    m_nNewIconSize = static_cast<unsigned>(m_newIcon.size());
}

LRESULT CEditGroupDlg::OnOkButton(IPlugin*, int, int) {
    OnOK();
    return 0;
}

void CEditGroupDlg::OnOK() {
    // Without an edit window there is no text to read, so the initial name is returned.
    m_strName = m_nameBox.GetSafeHwnd() ? m_nameBox.GetWindowText() : m_strInitialName;
    EndDialog(IDOK);
}

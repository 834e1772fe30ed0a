/*
 * Drives two skinned windows: a dialog that asks for an album's name and storage, and a small bar
 * that reports whether a crop is saved or cancelled. Both bind their layout in OnInitDialog and
 * send clicks through an event table to member handlers. The dialog checks the typed name and
 * leaves the name and the storage choice in members before it ends with IDOK. The bar posts a
 * message number to a notify window, then closes and deletes itself, so it must be created with
 * new.
 */
#include "app/pictures/ui/album_dialogs.h"

#include "app/pictures/ui/picture_name_rule.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "platform/base/text_trim.h"

namespace albumSkin = vexa::pictures::album_dialog_skin;
namespace cropSkin = vexa::pictures::crop_bar_skin;
using vexa::pictures::BreaksPictureNameRule;

namespace {

constexpr UINT kTextPhoneStorage = 836;
constexpr UINT kTextSdCard = 837;
constexpr UINT kTextBadName = 166;
constexpr UINT kTextEnterName = 835;
constexpr UINT kTextBlankName = 854;
constexpr UINT kTextCancelCrop = 797;
constexpr UINT kTextSaveCrop = 799;
constexpr UINT kTipId = 105;

// A missing node, a hidden one or one without a rectangle counts as not containing the point.
bool Contains(IPlugin* node, POINT point) {
    RECT rect{};
    return node && Plugin_IsVisible(node) && node->GetRect(&rect) && rect.Contains(point);
}

}  // namespace

// The cross and the cancel button share one handler. The null entry marks the end of the table.
const PluginEventEntry<CAddPhotoAlbumDlg> CAddPhotoAlbumDlg::kEvents[] = {
    {albumSkin::kOk, PLUGIN_EVENT_CLICK, &CAddPhotoAlbumDlg::OnOkButton},
    {albumSkin::kCancel, PLUGIN_EVENT_CLICK, &CAddPhotoAlbumDlg::PostCancelNode},
    {albumSkin::kClose, PLUGIN_EVENT_CLICK, &CAddPhotoAlbumDlg::PostCancelNode},
    {nullptr, 0, nullptr},
};

CAddPhotoAlbumDlg::CAddPhotoAlbumDlg() : CSkinDialog(kTemplateId, nullptr) {}

BOOL CAddPhotoAlbumDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(albumSkin::kLayout);
    // Without a layout the dialog stays without an edit field and a storage list; EditText and
    // Validate allow for both being absent.
    if (!m_pRoot) {
        return TRUE;
    }
    m_pCombo = FindNode(albumSkin::kCombo);
    FillStorageCombo();
    if (m_wndEdit.Create(L"", L"", WS_CHILD | WS_VISIBLE, RECT{}, this, CEditWnd::kEditId)) {
        m_wndEdit.GetEdit().m_nMaxLength = kMaxNameLength;
        if (IPlugin* host = m_pRoot->FindChild(albumSkin::kEditHost)) {
            host->AttachWindow(m_wndEdit.GetSafeHwnd());
        }
        m_wndEdit.GetEdit().SetFocus();
    }
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    // FALSE tells the dialog manager to leave the focus where it was put above, in the edit field.
    return FALSE;
}

void CAddPhotoAlbumDlg::FillStorageCombo() {
    if (!m_pCombo) {
        return;
    }
    m_pCombo->DeleteAllItems();
    bool phone = false;
    bool sdCard = false;
    // If the state cannot be read the list stays empty, and Validate then falls back to phone
    // storage.
    if (!GetStorageMountState(phone, sdCard)) {
        return;
    }
    if (phone) {
        m_pCombo->InsertItem(0, LoadResString(kTextPhoneStorage).c_str(), 0);
    }
    if (sdCard) {
        // The item data, not the position, tells the storages apart: 0 is the phone and 1 the
        // card. With just a card mounted its item sits at index 0 but still carries 1.
        m_pCombo->InsertItem(phone ? 1 : 0, LoadResString(kTextSdCard).c_str(), 1);
    }
    if (m_pCombo->GetItemCount() > 0) {
        m_pCombo->SetSelectedItem(0);
    }
}

std::wstring CAddPhotoAlbumDlg::EditText() {
    return m_wndEdit.GetSafeHwnd() ? m_wndEdit.GetEdit().GetWindowText() : std::wstring();
}

BOOL CAddPhotoAlbumDlg::Validate() {
    const std::wstring text = EditText();
    const std::wstring trimmed = vexa::text::TrimWhitespace(text);
    // Two texts for two cases: nothing typed asks for a name, while a field with nothing but
    // spaces gets the blank-name text. In both cases the members keep their former values.
    if (trimmed.empty()) {
        ShowMessageBoxById(0, text.empty() ? kTextEnterName : kTextBlankName, MB_OK, this);
        return FALSE;
    }
    m_strName = trimmed;
    int selected = m_pCombo ? m_pCombo->GetSelectedItem() : -1;
    // A selection of 0 or more implies that the combo exists, so the pointer is not used when it
    // is null.
    m_bToSdCard = selected >= 0 && m_pCombo->GetItemData(selected) != 0;
    return TRUE;
}

void CAddPhotoAlbumDlg::OnOK() {
    // The rule sees the text as typed, spaces included.
    if (BreaksPictureNameRule(EditText())) {
        ShowMessageBox(L"", LoadResString(kTextBadName).c_str(), MB_OK, this);
        return;
    }
    // After a refusal the dialog stays open, so the user can correct the name.
    if (Validate()) {
        EndDialog(IDOK);
    }
}

LRESULT CAddPhotoAlbumDlg::OnOkButton(IPlugin*, int, int) {
    // Posted rather than called, so the click handler returns before the dialog starts to end.
    PostMessage(WM_COMMAND, IDOK, 0);
    return 0;
}

LRESULT CAddPhotoAlbumDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CAddPhotoAlbumDlg>(*this, kEvents, node, args);
}

const PluginEventEntry<CCutToolDlg> CCutToolDlg::kEvents[] = {
    {cropSkin::kCancel, PLUGIN_EVENT_CLICK, &CCutToolDlg::OnCancelButton},
    {cropSkin::kSave, PLUGIN_EVENT_CLICK, &CCutToolDlg::OnSaveButton},
    {nullptr, 0, nullptr},
};

CCutToolDlg::CCutToolDlg(CWnd* parent) : CSkinDialog(kTemplateId, parent) {}

const MessageMap* CCutToolDlg::GetMessageMap() const {
    // Built once and chained to the base class's map, so messages not listed here still reach the
    // base.
    static const MessageMap map{CSkinDialog::GetMessageMap(),
                                {OnMessage(WM_MOUSEMOVE, &CCutToolDlg::OnMouseMove),
                                 OnMessage(kDestroyMessage, &CCutToolDlg::OnDestroySelf)}};
    return &map;
}

BOOL CCutToolDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(cropSkin::kLayout);
    if (m_pRoot) {
        m_pCancel = m_pRoot->FindChild(cropSkin::kCancel);
        m_pSave = m_pRoot->FindChild(cropSkin::kSave);
        // Takes the size from the layout and leaves the position to the owner.
        SetWindowPos(nullptr, 0, 0, m_pRoot->GetWidth(), m_pRoot->GetHeight(),
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    m_tip.Create(kTipId);
    return TRUE;
}

void CCutToolDlg::Report(UINT message) {
    // A message number of 0 means that no notice is wanted, and a notify window that has since
    // been destroyed is skipped. The notice is posted, so its receiver runs after this handler
    // rather than inside it.
    if (message != 0 && m_hNotifyWnd && IsWindow(m_hNotifyWnd)) {
        ::PostMessage(m_hNotifyWnd, message, 0, 0);
    }
    m_bClosed = true;
    OnCancel();
}

LRESULT CCutToolDlg::OnCancelButton(IPlugin*, int, int) {
    Report(m_nCancelMessage);
    return 0;
}

LRESULT CCutToolDlg::OnSaveButton(IPlugin*, int, int) {
    Report(m_nSaveMessage);
    return 0;
}

void CCutToolDlg::Close() {
    // Closing from outside counts as a cancel. After a button has already reported, this does
    // nothing, so the owner gets no cancel following a save.
    if (!m_bClosed) {
        Report(m_nCancelMessage);
    }
}

void CCutToolDlg::OnCancel() {
    CSkinDialog::OnCancel();
    // A modeless bar goes away once the running handler has returned.
    if (GetSafeHwnd() && !IsRunningModal()) {
        PostMessage(kDestroyMessage);
    }
}

LRESULT CCutToolDlg::OnDestroySelf(WPARAM, LPARAM) {
    DestroyWindow();
    return 0;
}

void CCutToolDlg::PostNcDestroy() {
    // Runs when the window is already gone. Nothing may touch a member after this, and an owner's
    // pointer to the bar is no longer valid.
    delete this;
}

void CCutToolDlg::ShowTipAt(POINT point) {
    // Mouse moves arrive in quick succession, so a tip already on screen is left alone instead of
    // being shown again.
    if (!IsDeviceConnected() || m_tip.IsWindowVisible()) {
        return;
    }
    if (Contains(m_pCancel, point)) {
        ShowRemindPopupByValue(m_pCancel, this, &m_tip, LoadResString(kTextCancelCrop));
    } else if (Contains(m_pSave, point)) {
        ShowRemindPopupByValue(m_pSave, this, &m_tip, LoadResString(kTextSaveCrop));
    }
}

LRESULT CCutToolDlg::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // The macros keep the sign, so coordinates left of or above the window come out negative
    // rather than as large positive values.
    ShowTipAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CCutToolDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CCutToolDlg>(*this, kEvents, node, args);
}

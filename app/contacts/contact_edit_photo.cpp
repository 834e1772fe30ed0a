// The contact editor's photo: the picture shown (the contact's photo, or the skin's default
// head or SIM card), and the set and delete choices behind the photo button.
#include "app/contacts/contact_edit_ctrl.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/image_cut_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "outside/tallyo/tallyo.h"
#include "platform/ui/file_dialog.h"

namespace skin = vexa::app::contact_edit_skin;

namespace {

constexpr wchar_t kSourceName[] = L"ContactEditPhoto";
constexpr UINT kPickTitle = 227;
constexpr UINT kOpenFailedText = 228;
constexpr UINT kDeletePhotoText = 229;
constexpr UINT kSetPhotoText = 230;
constexpr int kUsagePhoto = 185;
constexpr int kSetChoice = 0;
constexpr int kDeleteChoice = 1;

std::wstring SkinPicture(const wchar_t* name) {
    return vexa::app::AppSkinFolder() + L"/contact_edit_ctrl/" + name;
}

// Gives false when the dialog fails or returns no file; path is written on success alone. If
// several paths come back, the first one is taken.
bool PickPictureWithDesktopDialog(std::wstring& path) {
    const std::vector<FileDialogFilter> filters{
        {L"All Image Files(*.bmp;*.jpg;*.jpeg;*.png)", L"*.bmp;*.jpg;*.jpeg;*.png"}};
    std::vector<std::wstring> paths;
    if (!GetOpenFileNames(LoadResString(kPickTitle), filters, false, paths) || paths.empty()) {
        return false;
    }
    path = paths.front();
    return true;
}

}  // namespace

// Picks the picture by storage. A SIM contact gets a card picture, and with two SIMs storage 1
// gets the first card and any other non-zero value the second.
void CContactEditCtrl::ShowPhoto() {
    if (!m_photoView.GetSafeHwnd()) {
        return;
    }
    bool shown = false;
    if (m_data.storage == 0) {
        if (!m_data.photo.empty() &&
            m_photoView.LoadMemoryFill(m_data.photo.size(), m_data.photo.data())) {
            // An empty m_strShownPicture marks that the contact's own photo is shown. When the
            // bytes are empty or cannot be loaded, the default head is used instead and its path
            // is kept here.
            m_strShownPicture.clear();
            shown = true;
        } else {
            m_strShownPicture = SkinPicture(L"default_contact_image.png");
        }
    } else if (!m_bDualSim) {
        m_strShownPicture = SkinPicture(L"sim_contact_icon.PNG");
    } else {
        m_strShownPicture =
            SkinPicture(m_data.storage == 1 ? L"sim1_contact_icon.PNG" : L"sim2_contact_icon.PNG");
    }
    if (!shown) {
        m_photoView.LoadFileFill(m_strShownPicture);
    }
    m_photoView.ShowWindow(SW_SHOW);
    m_photoView.Invalidate();
}

LRESULT CContactEditCtrl::OnImageClick(IPlugin*, int, int) {
    ModifyPhoto();
    return 0;
}

// Without a photo there is nothing to delete, so no menu appears and the picture choice starts
// directly. The usage count is recorded before that, so it includes visits that end in a cancel.
void CContactEditCtrl::ModifyPhoto() {
    if (m_data.storage != 0) {
        return;
    }
    tlyo_record(kUsagePhoto);
    CommitInlineEdit();
    int choice = kSetChoice;
    if (!m_data.photo.empty()) {
        CVexaComboPopupList menu;
        // The choice values equal the positions in the menu, 0 and 1. Other callers of TrackPopup
        // in the editor read its result as a position, so keep values and order in step when
        // adding an entry.
        menu.AddItem(LoadResString(kSetPhotoText), kSetChoice);
        menu.AddItem(LoadResString(kDeletePhotoText), kDeleteChoice);
        menu.m_nMaxRows = 2;
        const RECT button = ScreenRectOf(skin::kImage);
        menu.m_nMinWidth = button.Width();
        POINT pointer{};
        GetCursorPos(&pointer);
        choice = menu.TrackPopup(pointer.x, button.Width(), pointer.y, FALSE);
    }
    if (choice == kDeleteChoice) {
        m_transfer.SetPhoto(0, nullptr);
    } else if (choice != kSetChoice || !ChoosePhoto()) {
        return;
    }
    ShowPhoto();
    NoteChange();
}

// Gets a picture path, checks the file, has it cropped and loads the cropped result. Returns false
// at the first step that fails or is cancelled, before the photo is touched. The operation scope
// stays held until the function returns, so across the dialogs too.
bool CContactEditCtrl::ChoosePhoto() {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return false;
    }
    std::wstring path;
    // A picker set in m_pickPictureFile takes the place of the desktop dialog. The conditional
    // makes a temporary function object, which the const reference keeps alive to the end of the
    // function.
    const std::function<bool(std::wstring&)> pick =
        m_pickPictureFile ? m_pickPictureFile : PickPictureWithDesktopDialog;
    if (!pick(path)) {
        return false;
    }
    if (!CCommonUtil::FileExists(path) || CCommonUtil::IsFileInUse(path)) {
        ShowMessageBox(nullptr, LoadResString(kOpenFailedText).c_str(), MB_OK, this);
        return false;
    }
    CVexaImageCutDialog crop(this);
    crop.m_strImagePath = path;
    if (crop.DoModal() != IDOK || crop.m_strResultPath.empty()) {
        return false;
    }
    m_transfer.LoadPhotoFile(crop.m_strResultPath);
    return true;
}

// Puts the pop-up look on the save, cancel and add-more buttons; a button that the skin lacks is
// skipped.
void CContactEditCtrl::SetPopupButtonStyle() {
    for (const wchar_t* name : {skin::kSave, skin::kCancel, skin::kAddMore}) {
        if (IPlugin* node = Node(name)) {
            node->SetStyle(L"style_popup_button");
        }
    }
}

/*
 * Hosts a picture control and a preview inside a skinned dialog and turns the cut-out into a PNG
 * file. OnInitDialog creates both child windows, attaches them to layout nodes and posts
 * kLoadMessage, whose handler loads the picture. The picture control announces a cut-out with
 * kCutOutMessage, and OnCutOut hands a copy to the preview. The OK button runs SaveCutOut and ends
 * with IDOK only when a path came back.
 */
#include "app/ui/image_cut_dialog.h"

#include <QFile>

#include <unistd.h>

#include "outside/jotter/jotter.h"
#include "platform/base/temp_file.h"
#include "platform/base/text_convert.h"

namespace skin = vexa::app::image_cut_skin;

namespace {

constexpr UINT kTemplateId = 121;
constexpr COLORREF kPreviewBackground = RGB(239, 239, 239);

// Writes the cut-out through the descriptor; false when any part of it failed.
bool WriteCutOut(const CPictureCtrl& picture, vexa::platform::ExclusiveTempFile& target) {
    QFile file;
    // DontCloseHandle leaves the descriptor with target, so closing the QFile does not close it
    // and target.fd.Close() below does so once.
    if (!file.open(target.fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        return false;
    }
    // The flush pushes Qt's buffered bytes to the descriptor while a write error can still be
    // counted as a failure.
    const bool written = picture.WriteResultPng(file) && file.flush();
    file.close();
    // Close() stands first because && would skip it after a failed write. Its own failure counts
    // too, since some write errors only surface on closing.
    return target.fd.Close() && written;
}

}  // namespace

const PluginEventEntry<CVexaImageCutDialog> CVexaImageCutDialog::kEvents[] = {
    {skin::kOk, PLUGIN_EVENT_CLICK, &CVexaImageCutDialog::OnOkButton},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CVexaImageCutDialog::CancelNode},
    {skin::kFlipX, PLUGIN_EVENT_CLICK, &CVexaImageCutDialog::OnFlipX},
    {skin::kFlipY, PLUGIN_EVENT_CLICK, &CVexaImageCutDialog::OnFlipY},
    {skin::kRotate, PLUGIN_EVENT_CLICK, &CVexaImageCutDialog::OnRotate},
    {nullptr, 0, nullptr},
};

CVexaImageCutDialog::CVexaImageCutDialog(CWnd* parent) : CSkinDialog(kTemplateId, parent) {}

// The map is static because the caller gets a pointer to it. It links to the base class's map, so
// messages not listed here can still be looked up there.
const MessageMap* CVexaImageCutDialog::GetMessageMap() const {
    static const MessageMap map{CSkinDialog::GetMessageMap(),
                                {OnMessage(kLoadMessage, &CVexaImageCutDialog::OnLoadPicture),
                                 OnMessage(kCutOutMessage, &CVexaImageCutDialog::OnCutOut)}};
    return &map;
}

BOOL CVexaImageCutDialog::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return TRUE;
    }
    if (m_wndPreview.Create(L"", L"", WS_CHILD | WS_VISIBLE, RECT{}, this, kPreviewId)) {
        if (IPlugin* host = m_pRoot->FindChild(skin::kPreviewHost)) {
            host->AttachWindow(m_wndPreview.GetSafeHwnd());
            // The preview only displays: its layout node is disabled here and the window itself
            // below.
            host->SetDisabled(1);
        }
        m_wndPreview.EnableWindow(FALSE);
        m_wndPreview.m_clrBackground = kPreviewBackground;
        // This flag is read when a bitmap is placed, not when it is painted, so it has to be set
        // before the first cut-out arrives.
        m_wndPreview.m_bNoEnlarge = TRUE;
    }
    if (m_wndPicture.Create(WS_CHILD | WS_VISIBLE, RECT{}, this, kPictureId)) {
        if (IPlugin* host = m_pRoot->FindChild(skin::kPictureHost)) {
            host->AttachWindow(m_wndPicture.GetSafeHwnd());
        }
        // Set before the posted load runs, so that a cut-out made while loading is announced with
        // the right message.
        m_wndPicture.m_nNotifyMessage = kCutOutMessage;
    }
    PlaceOver(m_pRoot, ReferenceRect(AfxGetMainWnd()));
    AttachShadow();
    // Posting lets OnInitDialog finish first; the picture is then loaded with both child windows
    // created and the dialog placed.
    PostMessage(kLoadMessage);
    return TRUE;
}

LRESULT CVexaImageCutDialog::OnLoadPicture(WPARAM, LPARAM) {
    if (!HasPictureWindow()) {
        return 0;
    }
    m_wndPicture.LoadImage(m_strImagePath);
    m_wndPicture.SetAspect(1.0);
    m_wndPicture.Invalidate(TRUE);
    // UpdateWindow paints the invalidated control at once instead of waiting for the message queue
    // to run empty.
    m_wndPicture.UpdateWindow();
    return 0;
}

LRESULT CVexaImageCutDialog::OnCutOut(WPARAM, LPARAM lParam) {
    const auto* cutOut = reinterpret_cast<const QImage*>(lParam);
    if (m_wndPreview.GetSafeHwnd() && cutOut) {
        // The message carries a pointer to the sender's image. The deep copy gives the preview its
        // own pixels, whatever the sender later does with that image.
        m_wndPreview.AttachBitmap(cutOut->copy());
    }
    return 0;
}

LRESULT CVexaImageCutDialog::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CVexaImageCutDialog>(*this, kEvents, node, args);
}

std::wstring CVexaImageCutDialog::SaveCutOut() {
    if (!HasPictureWindow() || !m_wndPicture.HasPicture()) {
        return std::wstring();
    }
    std::optional<vexa::platform::ExclusiveTempFile> target =
        vexa::platform::CreateExclusiveTempFile("edit_result", ".png");
    if (!target) {
        LOG_Error("[CVexaImageCutDialog] no temporary file for the cut-out.%s:%d", __FILE__,
                  __LINE__);
        return std::wstring();
    }
    // The file already exists once target has been created, so a failed write has to remove it by
    // name.
    if (!WriteCutOut(m_wndPicture, *target)) {
        LOG_Error("[CVexaImageCutDialog] the cut-out cannot be saved.%s:%d", __FILE__, __LINE__);
        ::unlink(target->path.c_str());
        return std::wstring();
    }
    return vexa::text::Utf8ToWide(target->path);
}

LRESULT CVexaImageCutDialog::OnOkButton(IPlugin*, int, int) {
    m_strResultPath = SaveCutOut();
    EndDialog(m_strResultPath.empty() ? IDCANCEL : IDOK);
    return 0;
}

LRESULT CVexaImageCutDialog::OnFlipX(IPlugin*, int, int) {
    // The dialog stays open even when the picture control could not be created, so the button
    // handlers check for its window first.
    if (HasPictureWindow()) {
        m_wndPicture.FlipHorizontal();
    }
    return 0;
}

LRESULT CVexaImageCutDialog::OnFlipY(IPlugin*, int, int) {
    if (HasPictureWindow()) {
        m_wndPicture.FlipVertical();
    }
    return 0;
}

LRESULT CVexaImageCutDialog::OnRotate(IPlugin*, int, int) {
    if (HasPictureWindow()) {
        m_wndPicture.Rotate90();
    }
    return 0;
}

BOOL CVexaImageCutDialog::PreTranslateMessage(MSG* msg) {
    // Enter, Esc and Space would end the dialog or press a button behind the user's back:
    // only the dialog's own buttons end it.
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_SPACE)) {
        return TRUE;
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

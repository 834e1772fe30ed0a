/*
 * Runs the button bar and the five-slot thumbnail strip under the preview. It keeps its own copy
 * of the picture handles and the current index; buttons, slots and keys change that index, redraw
 * the strip through ShowStrip and then send the configured message to the receiver, which does the
 * actual work. SetReceiver has to come first, because stepping and deleting do nothing without a
 * live receiver. StripFor decides which pictures fill which slots, and the highlighted slot it
 * returns is what SelectSlot later counts from.
 */
#include "app/pictures/ui/preview_tool_bar.h"

#include <QImage>
#include <QWidget>

#include <algorithm>

#include <cwchar>
#include <iterator>

#include "app/pictures/picture_model.h"
#include "app/pictures/ui/picture_decode.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"

namespace skin = vexa::pictures::tool_bar_skin;
using vexa::pictures::PhotoHandle;
using vexa::pictures::PictureModel;

namespace {

// Both tables run in slot order: entry k belongs to slot k + 1 and to players_[k]. Reordering one
// of them would make a click select the wrong picture.
constexpr const wchar_t* kSlotHosts[] = {L"picture_preview_wnd_one", L"picture_preview_wnd_two",
                                         L"picture_preview_wnd_three", L"picture_preview_wnd_four",
                                         L"picture_preview_wnd_five"};
constexpr const wchar_t* kSlotButtons[] = {L"button_preview_wnd_one", L"button_preview_wnd_two",
                                           L"button_preview_wnd_three", L"button_preview_wnd_four",
                                           L"button_preview_wnd_five"};

struct Tip {
    const wchar_t* node;
    UINT text;
};
// Pairs a button with the string number of its tip. TipAt and OnMouseMove walk the table from the
// front, so the first button under the cursor wins.
constexpr Tip kTips[] = {{skin::kCut, 791},        {skin::kPrev, 792},        {skin::kNext, 793},
                         {skin::kRotateLeft, 816}, {skin::kRotateRight, 817}, {skin::kDelete, 1147},
                         {skin::kLarge, 805},      {skin::kLittle, 806},      {skin::kScale, 807},
                         {skin::kExport, 814},     {skin::kWallpaper, 798}};
constexpr UINT kTextActualSize = 807;
constexpr UINT kTextWindowSize = 808;
constexpr UINT kTextDelete = 1147;
constexpr UINT kTextConfirmDelete = 809;

std::wstring PlaceholderPath() {
    return vexa::app::AppSkinFolder() + L"/PicturePage/photo_thumb.png";
}

}  // namespace

// Computes the slots in use, the highlighted slot and the picture in the first used slot, for n
// pictures with i current. Slots count from 1, pictures from 0. Where there are pictures,
// firstPhoto + highlighted - firstSlot equals i, and SelectSlot depends on that. Without pictures
// the former highlight is kept.
StripSlots StripFor(int n, int i, int highlightedBefore) {
    StripSlots s;
    s.highlighted = highlightedBefore;
    if (n <= 0) {
        return s;
    }
    switch (n) {
        case 1:
            return {3, 3, 3, 0};
        case 2:
            return {1, 2, i + 1, 0};
        case 3:
            return {2, 4, i + 2, 0};
        case 4:
            return {1, 4, i + 1, 0};
        default:
            break;
    }
    // From five pictures on the strip is full. At the start it stands still and the highlight
    // moves: picture 0 is in slot 1, picture 1 in slot 2.
    if (i < 2) {
        return {1, 5, i + 1, 0};
    }
    // With two or more pictures following, the current one sits in the middle; nearer the end the
    // strip stops and the highlight moves on. For n = 10, i = 6 gives slot 3 with pictures 4 to 8,
    // i = 8 gives slot 4 and i = 9 slot 5, both with pictures 5 to 9.
    const int after = n - 1 - i;
    if (after >= 2) {
        return {1, 5, 3, i - 2};
    }
    return {1, 5, after == 1 ? 4 : 5, n - 5};
}

// Clicks are routed by name pattern, so the handlers tell the buttons apart by their full names.
// The null entry closes the table and has to stay last.
const PluginEventEntry<CToolBarOfPicPreviewWnd> CToolBarOfPicPreviewWnd::kEvents[] = {
    {L"button_picture_*", PLUGIN_EVENT_CLICK, &CToolBarOfPicPreviewWnd::OnButton},
    {L"button_preview_wnd_*", PLUGIN_EVENT_CLICK, &CToolBarOfPicPreviewWnd::OnSlotButton},
    {nullptr, 0, nullptr},
};

CToolBarOfPicPreviewWnd::~CToolBarOfPicPreviewWnd() {
    // Destroying the window here still reaches this class's OnDestroy, which uses tip_ and
    // photos_; both members are alive until this body ends.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

// Created without WS_VISIBLE and at a nominal 10 x 10, so placing and showing the bar is up to the
// owner.
BOOL CToolBarOfPicPreviewWnd::Create(CWnd* parent, UINT id) {
    return CreateEx(0, L"PicPreviewToolBar", L"", WS_CHILD, RECT{0, 0, 10, 10},
                    parent ? parent->GetSafeHwnd() : nullptr, id);
}

const MessageMap* CToolBarOfPicPreviewWnd::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(PVB_SET_PHOTOS, &CToolBarOfPicPreviewWnd::OnSetPhotos),
                                 OnMessage(WM_MOUSEMOVE, &CToolBarOfPicPreviewWnd::OnMouseMove)}};
    return &map;
}

int CToolBarOfPicPreviewWnd::OnCreate() {
    // The layout has to be bound before the lookups by name below can find its nodes. Returning -1
    // makes the creation fail.
    if (CSkinWnd::OnCreate() == -1 || !BindLayout(skin::kLayout)) {
        return -1;
    }
    if (IPlugin* exportButton = Button(skin::kExport)) {
        Plugin_SetVisible(exportButton, 1);
    }
    tip_.Create(kTipId);
    // Each slot gets a player window hosted in its layout node. Host and player are both disabled
    // because they only display; the clicks are handled by the slot buttons. The players stay
    // hidden until ShowStrip uses them.
    for (int k = 0; k < kSlots; ++k) {
        CImagePlayer& player = players_[k];
        player.m_clrBackground = RGB(0x2b, 0x2f, 0x36);
        if (player.Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE, RECT{}, this, 102 + k)) {
            if (IPlugin* host = Button(kSlotHosts[k])) {
                host->AttachWindow(player.GetSafeHwnd());
                host->SetDisabled(1);
            }
            player.ShowWindow(SW_HIDE);
            player.EnableWindow(FALSE);
        }
    }
    // Tips appear on a plain hover, and Qt reports moves without a pressed button only with
    // tracking on.
    GetWidget()->setMouseTracking(true);
    return 0;
}

void CToolBarOfPicPreviewWnd::OnDestroy() {
    photos_.clear();
    if (tip_.GetSafeHwnd()) {
        tip_.ShowWindow(SW_HIDE);
        tip_.KillTimer(1);
        tip_.DestroyWindow();
    }
    CSkinWnd::OnDestroy();
}

IPlugin* CToolBarOfPicPreviewWnd::Button(const wchar_t* name) const {
    return GetPluginByName(GetSafeHwnd(), name);
}

// Sets where the messages go and which number stands for each action. A number of 0 switches its
// message off, as Send and the stepping methods test for it.
void CToolBarOfPicPreviewWnd::SetReceiver(HWND receiver, const Messages& messages) {
    receiver_ = receiver;
    messages_ = messages;
}

// Sends rather than posts, so the receiver has dealt with the action before the calling method
// goes on.
void CToolBarOfPicPreviewWnd::Send(UINT message, WPARAM wParam) {
    if (message != 0 && IsWindow(receiver_)) {
        ::SendMessage(receiver_, message, wParam, 0);
    }
}

void CToolBarOfPicPreviewWnd::Enable(const wchar_t* name, bool enabled) {
    if (IPlugin* button = Button(name)) {
        button->SetDisabled(enabled ? 0 : 1);
        Plugin_Redraw(button, 0);
    }
}

// Locks or frees the buttons for the time of a crop; busy_ also stops the keyboard shortcuts in
// PreTranslateMessage.
void CToolBarOfPicPreviewWnd::SetBusy(bool busy) {
    busy_ = busy;
    for (const wchar_t* name :
         {skin::kCut, skin::kPrev, skin::kNext, skin::kRotateLeft, skin::kRotateRight,
          skin::kDelete, skin::kLarge, skin::kLittle, skin::kScale, skin::kExport, skin::kWallpaper,
          kSlotButtons[0], kSlotButtons[1], kSlotButtons[3], kSlotButtons[4]}) {
        Enable(name, !busy);
    }
    Invalidate(FALSE);
    // Replays a mouse move at the cursor's present place, so the hover handling runs again
    // although the mouse itself did not move.
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
}

bool CToolBarOfPicPreviewWnd::SlotFramed(int slot) const {
    return players_[slot - 1].IsCropFrameEnabled() != FALSE;
}

// Looks the handle up in the model each time, so a picture that is gone, has no thumbnail or
// cannot be decoded ends in the placeholder image, and placeholder_ records it. A decoded
// thumbnail is scaled to cover the slot: 200 x 100 in a 50 x 50 slot becomes 100 x 50. In a slot
// without a size it is attached unscaled.
void CToolBarOfPicPreviewWnd::LoadSlot(int slot, PhotoHandle handle) {
    CImagePlayer& player = players_[slot - 1];
    slotPhotos_[slot - 1] = handle;
    placeholder_[slot - 1] = false;
    const auto model = PictureModel::Existing();
    const auto photo = model ? model->FindPhoto(handle) : nullptr;
    const auto bytes = photo ? photo->GetThumbnail() : nullptr;
    QImage thumb;
    if (bytes) {
        thumb = vexa::pictures::DecodeThumbnail(
            reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
    }
    if (!thumb.isNull()) {
        RECT client{};
        player.GetClientRect(&client);
        player.AttachBitmap(client.IsEmpty() ? thumb
                                             : thumb.scaled(client.Width(), client.Height(),
                                                            Qt::KeepAspectRatioByExpanding,
                                                            Qt::SmoothTransformation));
    } else {
        placeholder_[slot - 1] = true;
        player.LoadFileFill(PlaceholderPath());
    }
}

void CToolBarOfPicPreviewWnd::ShowStrip(int index) {
    // All slots are first cleared, hidden and disabled, so nothing of a longer list remains when
    // fewer slots are used now.
    for (int k = 1; k <= kSlots; ++k) {
        players_[k - 1].EnableCropFrame(FALSE);
        Enable(kSlotButtons[k - 1], false);
        players_[k - 1].ShowWindow(SW_HIDE);
        slotPhotos_[k - 1] = 0;
    }
    const int n = static_cast<int>(photos_.size());
    const StripSlots strip = StripFor(n, index, highlighted_);
    highlighted_ = strip.highlighted;
    // The test for k >= 1 guards the subscripts below. Picture numbers follow the slots: with
    // firstSlot 2 and firstPhoto 0, slot 4 shows picture 2.
    for (int k = strip.firstSlot; k >= 1 && k <= strip.lastSlot; ++k) {
        const int photo = strip.firstPhoto + (k - strip.firstSlot);
        if (photo < 0 || photo >= n) {
            continue;
        }
        Enable(kSlotButtons[k - 1], true);
        players_[k - 1].ShowWindow(SW_SHOW);
        players_[k - 1].EnableCropFrame(k == highlighted_ ? TRUE : FALSE);
        LoadSlot(k, photos_[photo]);
        players_[k - 1].Invalidate(FALSE);
    }
}

// Takes a copy of the list and trusts the index as given. Stepping back needs a picture before the
// current one, stepping on needs one after it.
void CToolBarOfPicPreviewWnd::SetPhotos(const std::vector<PhotoHandle>& photos, int index) {
    photos_ = photos;
    index_ = index;
    const int n = static_cast<int>(photos_.size());
    Enable(skin::kPrev, n > 1 && index_ > 0);
    Enable(skin::kNext, n > 1 && index_ < n - 1);
    ShowStrip(index_);
}

// wParam is the address of the sender's vector, which has to live until the list is copied here; a
// sender with a local vector must therefore send this message, not post it.
LRESULT CToolBarOfPicPreviewWnd::OnSetPhotos(WPARAM wParam, LPARAM lParam) {
    if (const auto* photos = reinterpret_cast<const std::vector<PhotoHandle>*>(wParam)) {
        SetPhotos(*photos, static_cast<int>(lParam));
    }
    return 0;
}

// Sends the new index, not a direction. The button is switched off at index 1 because this step
// lands on 0, the first picture.
void CToolBarOfPicPreviewWnd::GoPrev() {
    if (messages_.previous == 0 || !IsWindow(receiver_)) {
        return;
    }
    Enable(skin::kNext, true);
    if (index_ == 1) {
        Enable(skin::kPrev, false);
    }
    if (index_ > 0) {
        --index_;
        ShowStrip(index_);
        Send(messages_.previous, static_cast<WPARAM>(index_));
    }
}

void CToolBarOfPicPreviewWnd::GoNext() {
    const int n = static_cast<int>(photos_.size());
    if (messages_.showAt == 0 || !IsWindow(receiver_)) {
        return;
    }
    Enable(skin::kPrev, true);
    // The step from n - 2 lands on the last picture: with five pictures, the one from 3 to 4.
    if (index_ == n - 2) {
        Enable(skin::kNext, false);
    }
    if (index_ < n - 1) {
        ++index_;
        ShowStrip(index_);
        Send(messages_.showAt, static_cast<WPARAM>(index_));
    }
}

// Jumps straight to index 0 and reports it with the same message as a single step back.
void CToolBarOfPicPreviewWnd::GoFirst() {
    if (messages_.previous == 0 || !IsWindow(receiver_) || photos_.empty()) {
        return;
    }
    Enable(skin::kNext, true);
    Enable(skin::kPrev, false);
    index_ = 0;
    ShowStrip(index_);
    Send(messages_.previous, 0);
}

void CToolBarOfPicPreviewWnd::GoLast() {
    if (messages_.showAt == 0 || !IsWindow(receiver_) || photos_.empty()) {
        return;
    }
    Enable(skin::kPrev, true);
    Enable(skin::kNext, false);
    index_ = static_cast<int>(photos_.size()) - 1;
    ShowStrip(index_);
    Send(messages_.showAt, static_cast<WPARAM>(index_));
}

void CToolBarOfPicPreviewWnd::SelectSlot(int slot) {
    const int n = static_cast<int>(photos_.size());
    if (messages_.showAt == 0 || !IsWindow(receiver_) || n == 0) {
        return;
    }
    Enable(skin::kPrev, true);
    Enable(skin::kNext, true);
    // The distance between the clicked and the highlighted slot is the distance in the list: at
    // picture 6 in slot 3, a click on slot 5 gives 6 + 5 - 3 = 8. The clamp keeps the result
    // inside the list.
    index_ = std::clamp(index_ + slot - highlighted_, 0, n - 1);
    if (index_ == n - 1) {
        Enable(skin::kNext, false);
    }
    if (index_ == 0) {
        Enable(skin::kPrev, false);
    }
    ShowStrip(index_);
    Send(messages_.showAt, static_cast<WPARAM>(index_));
}

// Asks first, then removes the picture from the bar's own list and leaves the real deletion to the
// receiver.
void CToolBarOfPicPreviewWnd::DeleteCurrent() {
    if (messages_.remove == 0 || !IsWindow(receiver_) || photos_.empty()) {
        return;
    }
    wchar_t question[256];
    // The string resource serves as the format here, so its placeholder has to accept the int 1.
    std::swprintf(question, std::size(question), LoadResString(kTextConfirmDelete).c_str(), 1);
    if (ShowMessageBox(LoadResString(kTextDelete).c_str(), question, MB_OKCANCEL, this) != IDOK) {
        return;
    }
    const int old = index_;
    if (index_ >= 0 && index_ < static_cast<int>(photos_.size())) {
        photos_.erase(photos_.begin() + index_);
    }
    // Equality means the last picture was removed, so the index steps back: of four pictures,
    // deleting 3 leaves three and selects 2. Deleting 1 keeps the index, which now means the
    // following picture.
    if (old == static_cast<int>(photos_.size())) {
        --index_;
    }
    if (!photos_.empty()) {
        ShowStrip(index_);
    }
    // The receiver gets the index from before the removal, since that is the picture to delete.
    Send(messages_.remove, static_cast<WPARAM>(old));
}

// scale_ picks the button's style here and the tip's text in TipAt. The message carries no state,
// so a receiver has to keep its own.
void CToolBarOfPicPreviewWnd::ToggleScale() {
    scale_ = scale_ ? 0 : 1;
    if (IPlugin* button = Button(skin::kScale)) {
        button->SetStyle(scale_ ? L"style_picture_scale_button"
                                : L"style_picture_fact_scale_button");
        Plugin_Redraw(button, 0);
    }
    Send(messages_.scale);
}

LRESULT CToolBarOfPicPreviewWnd::OnButton(IPlugin* node, int, int) {
    const std::wstring name = node && node->GetName() ? node->GetName() : L"";
    if (name == skin::kRotateLeft) {
        Send(messages_.rotateLeft);
    } else if (name == skin::kRotateRight) {
        Send(messages_.rotateRight);
    } else if (name == skin::kCut) {
        // Busy is set before the message goes out, so a receiver that ends it while handling the
        // crop is not overruled afterwards.
        SetBusy(true);
        Send(messages_.crop);
    } else if (name == skin::kPrev) {
        GoPrev();
    } else if (name == skin::kNext) {
        GoNext();
    } else if (name == skin::kDelete) {
        DeleteCurrent();
    } else if (name == skin::kLarge) {
        Send(messages_.zoomIn);
    } else if (name == skin::kLittle) {
        Send(messages_.zoomOut);
    } else if (name == skin::kScale) {
        ToggleScale();
    } else if (name == skin::kExport) {
        Send(messages_.exportTo);
    } else if (name == skin::kWallpaper) {
        Send(messages_.wallpaper);
    }
    return 0;
}

LRESULT CToolBarOfPicPreviewWnd::OnSlotButton(IPlugin* node, int, int) {
    const std::wstring name = node && node->GetName() ? node->GetName() : L"";
    for (int k = 0; k < kSlots; ++k) {
        if (name == kSlotButtons[k]) {
            // Slots are numbered from 1, the table from 0.
            SelectSlot(k + 1);
        }
    }
    return 0;
}

// The shortcuts call the same methods as the buttons, so the same bounds and receiver checks
// apply. While busy, the message goes on unhandled and the base class does not see it here.
BOOL CToolBarOfPicPreviewWnd::PreTranslateMessage(MSG* msg) {
    if (busy_) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_END:
                GoLast();
                return TRUE;
            case VK_HOME:
                GoFirst();
                return TRUE;
            case VK_LEFT:
                GoPrev();
                return TRUE;
            case VK_RIGHT:
                GoNext();
                return TRUE;
            case VK_DELETE:
                DeleteCurrent();
                return TRUE;
            default:
                break;
        }
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

std::wstring CToolBarOfPicPreviewWnd::TipAt(POINT point) const {
    for (const Tip& tip : kTips) {
        IPlugin* node = Button(tip.node);
        RECT rect{};
        if (node && Plugin_IsVisible(node) && node->GetRect(&rect) && rect.Contains(point)) {
            // The scale button alone has two texts, and scale_ chooses between them. Its entry is
            // recognised by its string number, so no other tip may use 807.
            const UINT text = tip.text == kTextActualSize && scale_ ? kTextWindowSize : tip.text;
            return LoadResString(text);
        }
    }
    return std::wstring();
}

// A new tip is opened only with a phone connected and while none is visible; otherwise the move
// takes the default path.
LRESULT CToolBarOfPicPreviewWnd::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    if (IsDeviceConnected() && !tip_.IsWindowVisible()) {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (const Tip& tip : kTips) {
            IPlugin* node = Button(tip.node);
            RECT rect{};
            if (node && Plugin_IsVisible(node) && node->GetRect(&rect) && rect.Contains(point)) {
                ShowRemindPopupByValue(node, this, &tip_, TipAt(point));
                return 0;
            }
        }
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CToolBarOfPicPreviewWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CToolBarOfPicPreviewWnd>(*this, kEvents, node, args);
}

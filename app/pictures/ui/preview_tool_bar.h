// The bar under the picture preview: eleven tool buttons with hover tips, keyboard stepping,
// and a strip of up to five thumbnails around the current picture. It keeps its own copy of
// the preview's picture list (the model's handles) and current index, steps through them
// itself and tells the preview by sent messages what the user chose.
#pragma once

#include <array>
#include <vector>

#include "app/pictures/picture_types.h"
#include "app/ui/image_player.h"
#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"

namespace vexa::pictures::tool_bar_skin {
inline constexpr wchar_t kLayout[] = L"bottom_bar_of_picture_demonstrate";
inline constexpr wchar_t kCut[] = L"button_picture_cut";
inline constexpr wchar_t kRotateLeft[] = L"button_picture_rotate_left";
inline constexpr wchar_t kRotateRight[] = L"button_picture_rotate_right";
inline constexpr wchar_t kPrev[] = L"button_picture_prev";
inline constexpr wchar_t kNext[] = L"button_picture_next";
inline constexpr wchar_t kLarge[] = L"button_picture_large";
inline constexpr wchar_t kLittle[] = L"button_picture_little";
inline constexpr wchar_t kDelete[] = L"button_picture_delete";
inline constexpr wchar_t kScale[] = L"button_picture_scale";
inline constexpr wchar_t kExport[] = L"button_picture_export";
inline constexpr wchar_t kWallpaper[] = L"button_picture_wallpaper";
}  // namespace vexa::pictures::tool_bar_skin

// Which slots of the strip show photos, which is highlighted and which photo the first shown
// slot holds, for n photos with the current index (slots count 1 to 5).
struct StripSlots {
    int firstSlot = 0;  // 0: none shown
    int lastSlot = -1;
    int highlighted = 3;
    int firstPhoto = 0;
};
StripSlots StripFor(int count, int index, int highlightedBefore);

class CToolBarOfPicPreviewWnd : public CSkinWnd {
  public:
    static constexpr UINT PVB_SET_PHOTOS = 1039;
    static constexpr int kSlots = 5;
    static constexpr UINT kTipId = 101;

    // The message numbers, in this order: rotate right, rotate left, crop, previous, show at,
    // zoom in, zoom out, delete, scale, export, wallpaper. 0 is never sent.
    struct Messages {
        UINT rotateRight = 0, rotateLeft = 0, crop = 0, previous = 0, showAt = 0, zoomIn = 0,
             zoomOut = 0, remove = 0, scale = 0, exportTo = 0, wallpaper = 0;
    };

    CToolBarOfPicPreviewWnd() = default;
    ~CToolBarOfPicPreviewWnd() override;

    BOOL Create(CWnd* parent, UINT id);
    void SetReceiver(HWND receiver, const Messages& messages);
    void SetBusy(bool busy);
    void SetPhotos(const std::vector<vexa::pictures::PhotoHandle>& photos, int index);

    void GoPrev();
    void GoNext();
    void GoFirst();
    void GoLast();
    void SelectSlot(int slot);
    void DeleteCurrent();
    void ToggleScale();
    void Send(UINT message, WPARAM wParam = 0);

    BOOL PreTranslateMessage(MSG* msg) override;

    // What tests read.
    int CurrentIndex() const { return index_; }
    int Highlighted() const { return highlighted_; }
    bool IsBusy() const { return busy_; }
    int ScaleFlag() const { return scale_; }
    const std::vector<vexa::pictures::PhotoHandle>& Photos() const { return photos_; }
    // The photo a slot shows (0 when the slot is hidden).
    vexa::pictures::PhotoHandle SlotPhoto(int slot) const { return slotPhotos_[slot - 1]; }
    bool SlotShowsPlaceholder(int slot) const { return placeholder_[slot - 1]; }
    bool SlotFramed(int slot) const;
    IPlugin* Button(const wchar_t* name) const;
    // The tip for the point (client coordinates); empty where none.
    std::wstring TipAt(POINT point) const;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CToolBarOfPicPreviewWnd> kEvents[];
    LRESULT OnSetPhotos(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnButton(IPlugin* node, int, int);
    LRESULT OnSlotButton(IPlugin* node, int, int);

    void ShowStrip(int index);
    void Enable(const wchar_t* name, bool enabled);
    void LoadSlot(int slot, vexa::pictures::PhotoHandle photo);

    HWND receiver_ = nullptr;
    Messages messages_;
    bool busy_ = false;
    int index_ = 0;
    int scale_ = 0;
    int highlighted_ = 3;
    std::vector<vexa::pictures::PhotoHandle> photos_;
    std::array<CImagePlayer, kSlots> players_;
    std::array<vexa::pictures::PhotoHandle, kSlots> slotPhotos_{};
    std::array<bool, kSlots> placeholder_{};
    CVexaRemindTextPopupWnd tip_;
};

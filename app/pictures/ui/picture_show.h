// The picture view of the preview window: one picture file drawn from a working bitmap of at
// most 1024 pixels on its longer side, with zoom (buttons and wheel), quarter turns,
// panning, a zoom percentage that stays about a second after a wheel step, and a crop mode
// with a movable and resizable frame whose contents can be saved as a picture file.
// Turning and zooming change only the view; the picture file is never written.
//
// CRenameEdit is the in-place rename edit of the thumbnail grid.
#pragma once

#include <QImage>

#include <string>

#include "app/ui/crop_frame.h"
#include "platform/ui/edit.h"
#include "platform/ui/wnd.h"

// Notifications of the view to its message receiver.
inline constexpr UINT PVM_CROP_BAR_MOVE = 3026;   // right, bottom of the crop frame
inline constexpr UINT PVM_CROP_SIZE = 3027;       // width, height of the crop frame
inline constexpr UINT PVM_CROP_LABEL_POS = 3028;  // left of the shown picture
inline constexpr UINT PVM_CROP_BAR_HIDE = 3030;
inline constexpr UINT PVM_CROP_DBLCLICK = 3031;

class CPictureShow : public CWnd {
  public:
    static constexpr UINT_PTR kPercentTimer = 1;
    static constexpr int kPercentTicks = 10;

    CPictureShow() = default;
    ~CPictureShow() override;

    // Creates the view as a child window without border.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // False (the old picture kept) without a window or when the file cannot be read;
    // otherwise the picture replaces the old one and is fitted. The caller repaints.
    BOOL LoadPicture(const std::wstring& path);
    // Drops the picture; only white is painted afterwards.
    void Clear();
    void FitToWindow();
    void RotateLeft();
    void RotateRight();
    void ZoomStep(bool zoomIn);
    void ShowActualOrFit(bool actual);
    void InitCropFrame();
    // The cut-out under the frame, at working resolution, saved in the format of the path's
    // extension; false without a cut-out or when the file was not written.
    bool SaveCrop(const std::wstring& path);
    // One turn of the wheel (the signed delta), as WM_MOUSEWHEEL does it.
    void WheelZoom(int delta);

    bool HasPicture() const { return !working_.isNull(); }
    const QImage& Working() const { return working_; }
    const QImage& CropBitmap() const { return crop_; }
    const RECT& DisplayRect() const { return display_; }
    double DisplayScale() const { return scale_; }
    const CropFrame& Frame() const { return frame_; }
    const std::wstring& PercentText() const { return percent_; }
    SIZE FileSize() const { return SIZE{fileWidth_, fileHeight_}; }

    BOOL m_bCropMode = FALSE;
    HWND m_hReceiver = nullptr;

  protected:
    int OnCreate() override;
    void OnPaint(QPainter& painter) override;
    void OnTimer(UINT_PTR id) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    void MakeCropBitmap();
    RECT ResizedFrame(int dx, int dy) const;
    void TakeFrame(const RECT& candidate);
    void Notify(UINT message, WPARAM wParam, LPARAM lParam, bool send);
    void ShowCursorOf(int hitCode);
    RECT Client() const;

    QImage working_;
    QImage crop_;
    int fileWidth_ = 0;
    int fileHeight_ = 0;
    RECT display_{};
    CropFrame frame_;
    double scale_ = 1.0;
    double cropAspect_ = 1.0;
    double aspect_ = 1.0;
    int dragMode_ = 0;
    int hitCode_ = CropFrame::kOutside;
    POINT last_{};
    bool panning_ = false;
    std::wstring percent_;
    int timerCount_ = 0;
};

// The in-place rename edit: Enter tells the parent (message 1434) instead of reaching the
// edit.
class CRenameEdit : public CEdit {
  public:
    static constexpr UINT kCommitMessage = 1434;

    void BeginEdit(const std::wstring& text, int left, int top, int right, int bottom);
    BOOL PreTranslateMessage(MSG* msg) override;
};

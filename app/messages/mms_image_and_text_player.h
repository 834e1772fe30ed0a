// The picture area of the MMS preview: the slide's picture (animated GIFs frame by frame),
// fitted to the window's width but never enlarged, and optionally a text below it broken
// into lines at the window's width. Content taller than the window scrolls by an offset the
// owner sets; after every layout the owner is told the client and content heights.
#pragma once

#include <QFont>

#include <string>
#include <vector>

#include "app/ui/animated_image.h"
#include "platform/ui/wnd.h"

class CMmsImageAndTextPlayer : public CWnd {
  public:
    // Sent to the owner after each layout: wParam client height, lParam content height (at
    // least the client height).
    static constexpr UINT kLayoutMessage = WM_USER + 1;

    CMmsImageAndTextPlayer();

    void SetOwner(HWND owner) { owner_ = owner; }
    // Shows the picture file (none for an empty path or a file that does not load) and no
    // text; scroll offset 0.
    void SetSlide(const std::wstring& picturePath);
    void SetText(const std::wstring& text);
    // The next frame of an animated picture, wrapping to the first.
    void NextFrame();
    void SetScrollOffset(int offset);
    int GetScrollOffset() const { return scroll_; }

    bool HasPicture() const { return picture_.IsLoaded(); }
    UINT FrameIndex() const { return frame_; }
    UINT FrameCount() const { return picture_.FrameCount(); }
    // The delay of a frame in 1/100 s (0 when unknown).
    int FrameDelay(UINT index) const;
    const RECT& PictureRect() const { return pictureRect_; }
    const RECT& TextRect() const { return textRect_; }
    const std::vector<std::wstring>& Lines() const { return lines_; }

  protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint(QPainter& painter) override;

  private:
    void Layout();

    AnimatedImage picture_;
    std::wstring path_;
    std::vector<int> delays_;
    UINT frame_ = 0;
    RECT pictureRect_{};
    RECT textRect_{};
    std::wstring text_;
    std::vector<std::wstring> lines_;
    std::vector<int> lineHeights_;
    QFont font_;
    int scroll_ = 0;
    HWND owner_ = nullptr;
};

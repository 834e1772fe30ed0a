// The picture control of the image crop dialog: shows a picture scaled into its area and lets
// the user drag and resize a crop frame over it, rotate the picture by 90 degrees and flip it.
// It works on a copy of the picture at most 1024 pixels on its longer side (the working copy)
// and keeps the cut-out under the frame current at that scale; the cut-out is saved as a
// small PNG for a contact photo. The parent learns of each new cut-out by a message.
#pragma once

#include <QByteArray>
#include <QImage>

#include <string>

#include "app/ui/crop_frame.h"
#include "platform/ui/wnd.h"

class QIODevice;

// The image format name of the PNG encoder ("png") in `format`; FALSE when the platform
// cannot write PNG files.
BOOL GetPngEncoderClsid(QByteArray* format);

class CPictureCtrl : public CWnd {
  public:
    // What a drag does.
    static constexpr int kDragNone = 0;
    static constexpr int kDragMove = 1;
    static constexpr int kDragResize = 2;
    // The working copy's longest side.
    static constexpr int kMaxWorkingSide = 1024;
    // The cut-out never gets smaller than this many working-copy pixels a side.
    static constexpr int kMinCutSide = 63;
    // The side of the saved picture.
    static constexpr int kSavedSide = 63;

    CPictureCtrl() = default;
    ~CPictureCtrl() override;

    // Creates the control as a child window; a border style is dropped (the control draws
    // its whole area itself).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Loads the picture file into a new working copy and lays the frame out; FALSE (and
    // everything as it was) without a window or when the file is no readable picture.
    BOOL LoadImage(const std::wstring& path);
    // The frame's height divided by its width; 0 or below frees the frame's shape. A ratio
    // within 0.01 of the present one changes nothing.
    void SetAspect(double ratio);
    // Each does nothing without a picture; rotating lays the frame out again, flipping keeps
    // it.
    void Rotate90();
    void FlipHorizontal();
    void FlipVertical();
    // Saves the cut-out as a 63 x 63 PNG file; FALSE without a cut-out, without a PNG
    // encoder or when the file cannot be written.
    BOOL SaveResult(const std::wstring& path);
    // The same into an open device.
    bool WriteResultPng(QIODevice& device) const;

    bool HasPicture() const { return !m_hSource.isNull(); }
    // The working copy and the cut-out at its scale (null images when there are none).
    const QImage& Source() const { return m_hSource; }
    const QImage& Result() const { return m_hResult; }
    // Where the working copy is drawn, in client coordinates.
    const RECT& ImageRect() const { return m_rcImage; }
    const CropFrame& Frame() const { return m_frame; }
    // Displayed pixels per working-copy pixel.
    double Scale() const { return m_dScale; }
    double Aspect() const { return m_dAspect; }
    int DragMode() const { return m_nDragMode; }

    // When 0 the control only shows the picture.
    BOOL m_bCropEnabled = TRUE;
    // Sent (or posted) to the parent when the cut-out changes: wParam 0, lParam a
    // const QImage* to the cut-out, valid while the message is handled.
    UINT m_nNotifyMessage = 0;

  protected:
    int OnCreate() override;
    void OnPaint(QPainter& painter) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);

    // Scales the picture into the client area and puts the frame at its top-left corner.
    void Layout();
    // Copies the pixels under the frame out of the working copy.
    void UpdateResult();
    // The frame after a resize step by (dx, dy) with the handle under the pointer.
    RECT ResizedFrame(int dx, int dy) const;
    // Takes the candidate as the frame when it stays on the picture and large enough.
    void ApplyCandidate(const RECT& candidate);
    // A working copy changed by rotating or flipping replaces the old one.
    void ReplaceSource(const QImage& changed, bool layOutAgain);
    void NotifyParent(bool post);
    void ShowCursorOf(int hitCode);

    QImage m_hSource;
    QImage m_hResult;
    int m_nSourceWidth = 0;
    int m_nSourceHeight = 0;
    RECT m_rcImage{};
    CropFrame m_frame;
    double m_dScale = 1.0;
    double m_dAspect = 4.0 / 3.0;
    int m_nDragMode = kDragNone;
    int m_nHitCode = CropFrame::kOutside;
    POINT m_ptLast{};
};

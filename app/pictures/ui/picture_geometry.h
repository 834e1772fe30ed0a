// The arithmetic of the picture view, kept apart from its window so that every rule can be
// checked with plain numbers: the working size of a picture, fitting it into the view, the
// zoom steps of the buttons and the wheel, the quarter turn of the shown rectangle, and the
// crop frame (its first place, which frames are taken, which working pixels it covers).
// Rectangles are in the view's client coordinates; divisions truncate toward zero.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace vexa::pictures {

// The working bitmap's longer side is never above this.
inline constexpr int kMaxWorkingSide = 1024;
// A crop frame must cover at least this many working pixels each way.
inline constexpr int kMinCropSide = 60;

// The working size of a w x h picture: its own when the longer side is at most 1024, else
// the longer side becomes 1024 and the other follows in integer arithmetic.
SIZE WorkingSizeOf(int width, int height);

// Where a working bitmap goes in a cw x ch view: shrunk to the view's width (then height)
// when it reaches either edge, else at its own size; centred. `scale` receives the display
// width over the working width.
RECT FitToView(int workWidth, int workHeight, int cw, int ch, double& scale);

// The next width of a zoom-in step: small widths grow by at least one pixel.
int GrowSmallWidth(int width);

// One zoom step of the buttons about the rectangle's centre; false when the step would
// pass ten times (in) or a tenth (out) of the working width.
bool ZoomStepRect(const RECT& display, int workWidth, double aspect, bool zoomIn, RECT& result);

// One turn of the wheel: a delta above 50 zooms in, below 50 out, exactly 50 keeps the size.
struct WheelZoom {
    bool dropped = false;  // the step would move the picture out of sight: nothing changes
    bool applied = false;  // the rectangle below replaces the shown one
    RECT rect{};
    std::wstring percent;  // the percentage to show (empty when dropped)
};
WheelZoom WheelZoomStep(const RECT& display, int workWidth, double aspect, int delta,
                        const RECT& client);

// The shown rectangle after a quarter turn about its centre.
RECT TurnAboutCentre(const RECT& display);

// The rectangle at working size centred where the shown one is centred.
RECT ActualSizeRect(const RECT& display, int workWidth, int workHeight);

// Whether a move by (dx, dy) keeps at least 5 pixels of the picture inside the client area.
bool KeepsPictureInView(const RECT& moved, const RECT& client);

// The largest frame of the crop aspect (height / width) centred in the shown picture.
RECT InitialCropFrame(const RECT& display, int cw, int ch, double cropAspect);

// A frame is taken when it lies inside the shown picture and covers at least 60 working
// pixels each way.
bool IsCropFrameAcceptable(const RECT& frame, const RECT& display, double scale);

// The working pixels under the frame: left, top, width and height packed as a RECT whose
// right and bottom hold width and height.
RECT CropSourceOf(const RECT& frame, const RECT& display, double scale);

}  // namespace vexa::pictures

/*
 * Computes the picture view's rectangles without keeping any state. WorkingSizeOf bounds the
 * bitmap, FitToView places it and yields the scale, and the zoom and turn functions derive a new
 * rectangle from the shown one. The crop functions use that rectangle and scale to get back to
 * working pixels.
 */
#include "app/pictures/ui/picture_geometry.h"

#include <algorithm>

#include "app/ui/common_util.h"

namespace vexa::pictures {
namespace {

LONG Trunc(double value) {
    return static_cast<LONG>(value);
}

RECT Sized(LONG left, LONG top, LONG width, LONG height) {
    return RECT{left, top, left + width, top + height};
}

// A new width and height about the old rectangle's centre.
RECT AboutCentre(const RECT& old, LONG width, LONG height, bool grow) {
    const LONG w = old.Width();
    const LONG h = old.Height();
    // Half the change in width goes to the left edge, truncated, so an odd pixel ends up on the
    // right: going from 100 to 111 wide at left 50 gives left 45 and right 156.
    const LONG left = grow ? old.left - (width - w) / 2 : old.left + (w - width) / 2;
    const LONG top = grow ? old.top - (height - h) / 2 : old.top + (h - height) / 2;
    return Sized(left, top, width, height);
}

LONG ShrunkWidth(LONG width) {
    const LONG shrunk = Trunc(width / 1.1);
    return shrunk < 0 ? 1 : shrunk;
}

// The aspect here is width over height, the inverse of the crop aspect. An aspect of 0 or less
// gives a square.
LONG HeightFor(LONG width, double aspect) {
    const LONG height = aspect > 0 ? Trunc(width / aspect) : width;
    return height < 0 ? 1 : height;
}

}  // namespace

SIZE WorkingSizeOf(int width, int height) {
    if (std::max(width, height) <= kMaxWorkingSide) {
        return SIZE{width, height};
    }
    if (width >= height) {
        // The product is formed in 64 bits so that a large side cannot overflow. 3000 x 2000 gives
        // 2000 * 1024 / 3000 = 682, so 1024 x 682.
        return SIZE{kMaxWorkingSide,
                    static_cast<LONG>(static_cast<long long>(height) * kMaxWorkingSide / width)};
    }
    return SIZE{static_cast<LONG>(static_cast<long long>(width) * kMaxWorkingSide / height),
                kMaxWorkingSide};
}

RECT FitToView(int workWidth, int workHeight, int cw, int ch, double& scale) {
    LONG w = workWidth;
    LONG h = workHeight;
    if (workWidth > 0 && (workWidth >= cw || workHeight >= ch)) {
        const double r = static_cast<double>(workHeight) / workWidth;
        w = cw;
        h = Trunc(cw * r);
        // A 1024 x 768 bitmap in an 800 x 500 view first becomes 800 x 600. That is too high, so
        // it becomes 666 x 500 at left 67, with a scale of about 0.65.
        if (h > ch) {
            h = ch;
            w = Trunc(ch / r);
        }
    }
    scale = workWidth > 0 ? static_cast<double>(w) / workWidth : 1.0;
    return Sized((cw - w) / 2, (ch - h) / 2, w, h);
}

// A plain factor of 1.1 would leave widths 1 to 9 unchanged after truncation. With these factors 1
// becomes 2, 4 becomes 5 and 9 becomes 10.
int GrowSmallWidth(int width) {
    double factor = 1.1;
    if (width == 1) {
        factor = 2.0;
    } else if (width == 2) {
        factor = 1.5;
    } else if (width == 3) {
        factor = 1.4;
    } else if (width == 4) {
        factor = 1.3;
    } else if (width >= 5 && width <= 9) {
        factor = 1.2;
    }
    return static_cast<int>(width * factor);
}

bool ZoomStepRect(const RECT& display, int workWidth, double aspect, bool zoomIn, RECT& result) {
    if (workWidth <= 0) {
        return false;
    }
    const LONG w = display.Width();
    const LONG stepped = zoomIn ? (w < 10 ? GrowSmallWidth(w) : Trunc(w * 1.1)) : ShrunkWidth(w);
    const double ratio = static_cast<double>(stepped) / workWidth;
    // With a working width of 1000, a step from 9500 to 10450 is refused, and so is one from 105
    // to 95. result is then left as it was.
    if ((zoomIn && ratio > 10) || (!zoomIn && ratio < 0.1)) {
        return false;
    }
    result = AboutCentre(display, stepped, HeightFor(stepped, aspect), zoomIn);
    return true;
}

WheelZoom WheelZoomStep(const RECT& display, int workWidth, double aspect, int delta,
                        const RECT& client) {
    WheelZoom zoom;
    const LONG w = display.Width();
    RECT candidate = display;
    if (delta > 50) {
        const LONG stepped = w < 10 ? GrowSmallWidth(w) : Trunc(w * 1.1);
        candidate = AboutCentre(display, stepped, HeightFor(stepped, aspect), true);
    } else if (delta < 50) {
        const LONG stepped = ShrunkWidth(w);
        candidate = AboutCentre(display, stepped, HeightFor(stepped, aspect), false);
        // Only zooming out is tested, since shrinking about the centre can pull the last visible
        // edge out of the client area.
        if (candidate.right < client.left + 5 || candidate.left > client.right - 5 ||
            candidate.top > client.bottom - 5 || candidate.bottom < client.top + 5) {
            zoom.dropped = true;
            return zoom;
        }
    }
    const double ratio = workWidth > 0 ? static_cast<double>(candidate.Width()) / workWidth : 1.0;
    // The percentage is clamped even when the step is refused: a ratio of 10.45 shows as ten times
    // while the rectangle stays the same.
    zoom.percent = CCommonUtil::FormatPercent(std::clamp(ratio, 0.1, 10.0));
    zoom.applied = ratio >= 0.1 && ratio <= 10;
    zoom.rect = zoom.applied ? candidate : display;
    return zoom;
}

RECT TurnAboutCentre(const RECT& display) {
    const LONG w = display.Width();
    const LONG h = display.Height();
    // Width and height swap about the same centre: 400 x 300 at (0, 0) becomes 300 x 400 at (50,
    // -50).
    return Sized(display.left + w / 2 - h / 2, display.top + h / 2 - w / 2, h, w);
}

RECT ActualSizeRect(const RECT& display, int workWidth, int workHeight) {
    // This is left minus half the change in width: edges 100 and 300 with a working width of 400
    // give 0 and 400.
    const LONG left = display.left - (display.left + workWidth - display.right) / 2;
    const LONG top = display.top - (display.top + workHeight - display.bottom) / 2;
    return Sized(left, top, workWidth, workHeight);
}

bool KeepsPictureInView(const RECT& moved, const RECT& client) {
    // The same 5 pixel rule as in WheelZoomStep; the two must stay in step.
    return !(moved.right < client.left + 5 || moved.left > client.right - 5 ||
             moved.top > client.bottom - 5 || moved.bottom < client.top + 5);
}

// cropAspect is height over width and must be above 0. The frame is centred by cw and ch, so it
// fits over the picture when that is centred in the view, as FitToView leaves it.
RECT InitialCropFrame(const RECT& display, int cw, int ch, double cropAspect) {
    const LONG w = display.Width();
    const LONG h = display.Height();
    // An 800 x 600 picture with aspect 0.5 keeps its width and gets a frame 400 high; with aspect
    // 1 it keeps its height and the frame is 600 wide.
    if (w > 0 && static_cast<double>(h) / w > cropAspect) {
        const LONG frameHeight = Trunc(w * cropAspect);
        return Sized((cw - w) / 2, (ch - frameHeight) / 2, w, frameHeight);
    }
    const LONG frameWidth = Trunc(h / cropAspect);
    return Sized((cw - frameWidth) / 2, (ch - h) / 2, frameWidth, h);
}

bool IsCropFrameAcceptable(const RECT& frame, const RECT& display, double scale) {
    if (frame.left < display.left || frame.right > display.right || frame.top < display.top ||
        frame.bottom > display.bottom || scale <= 0) {
        return false;
    }
    // The minimum is measured in working pixels: at scale 0.5 a frame 30 pixels wide covers 60 and
    // passes, while 29 covers 58 and fails.
    return Trunc(frame.Width() / scale) >= kMinCropSide &&
           Trunc(frame.Height() / scale) >= kMinCropSide;
}

RECT CropSourceOf(const RECT& frame, const RECT& display, double scale) {
    if (scale <= 0) {
        return RECT{};
    }
    // At scale 0.5, a frame 200 wide that starts 50 pixels inside the picture gives left 100 and
    // width 400. Width() and Height() must not be used on this result, as right and bottom are not
    // edges.
    return RECT{Trunc((frame.left - display.left) / scale),
                Trunc((frame.top - display.top) / scale), Trunc(frame.Width() / scale),
                Trunc(frame.Height() / scale)};
}

}  // namespace vexa::pictures

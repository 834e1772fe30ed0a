// Whether windows with per-pixel transparency show as such on this display.
#pragma once

namespace vexa::ui {

// False on an X11 display without a compositing manager, where a translucent window would
// show as an opaque black block; true elsewhere (Wayland, offscreen, an X11 compositor).
bool PlatformSupportsTranslucency();

}  // namespace vexa::ui

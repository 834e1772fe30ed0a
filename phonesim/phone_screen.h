// The simulated phone's screen as a picture: a clock, a frame counter and a bar that moves
// from frame to frame, so that a live view of the screen shows motion.
#pragma once

#include <cstdint>
#include <string>

#include "phonesim/png_writer.h"

namespace vexa::phonesim {

inline constexpr int kPhoneScreenWidth = 180;
inline constexpr int kPhoneScreenHeight = 320;

struct ScreenContent {
    std::string clock;  // for example "09:41:07"; digits, ':' and ' ' are drawn
    std::uint32_t frame = 0;
};

RgbImage PaintPhoneScreen(const ScreenContent& content);
// The painted screen as PNG bytes.
std::string RenderPhoneScreen(const ScreenContent& content);

}  // namespace vexa::phonesim

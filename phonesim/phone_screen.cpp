/*
 * Paints a small phone screen from a clock text and a frame number, and can hand it on as PNG
 * bytes. The painter lays down the background first and then the bar, the texts and the moving
 * block, each over what is there, so the order of the calls decides what stays visible. Everything
 * is drawn through FillRect, whose pixels outside the image are dropped by RgbImage::Set. Nothing
 * is kept between calls, so equal content gives an equal picture.
 */
#include "phonesim/phone_screen.h"

#include <array>

namespace vexa::phonesim {
namespace {

// 5 x 7 glyphs, one row per byte, the leftmost pixel in bit 4.
using Glyph = std::array<std::uint8_t, 7>;

// Indexed by the digit's value, so the entries must stay in the order 0 to 9.
constexpr std::array<Glyph, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};
constexpr Glyph kColon = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
constexpr Glyph kHash = {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A};
constexpr Glyph kBlank = {};

const Glyph& GlyphOf(char c) {
    if (c >= '0' && c <= '9') {
        return kDigits[c - '0'];
    }
    // Any other character, a space included, is blank but still takes up its place in the text.
    return c == ':' ? kColon : c == '#' ? kHash : kBlank;
}

struct Colour {
    std::uint8_t r, g, b;
};

void FillRect(RgbImage& image, int x, int y, int w, int h, Colour c) {
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            image.Set(column, row, c.r, c.g, c.b);
        }
    }
}

// Draws the text with each glyph pixel `scale` pixels wide, centred on the screen.
void DrawText(RgbImage& image, const std::string& text, int top, int scale, Colour c) {
    const int advance = 6 * scale;
    // Five columns and a gap make one advance; adding scale back leaves out the gap after the last
    // glyph. Eight characters at scale 3 on 180 pixels start at (180 - 144 + 3) / 2 = 19.
    int x = (image.width - static_cast<int>(text.size()) * advance + scale) / 2;
    for (const char ch : text) {
        const Glyph& glyph = GlyphOf(ch);
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                // Column 0 tests bit 4 and column 4 tests bit 0.
                if (glyph[row] & (0x10 >> column)) {
                    FillRect(image, x + column * scale, top + row * scale, scale, scale, c);
                }
            }
        }
        x += advance;
    }
}

}  // namespace

RgbImage PaintPhoneScreen(const ScreenContent& content) {
    RgbImage image(kPhoneScreenWidth, kPhoneScreenHeight);
    // A background whose tint drifts with the frames.
    const int tint = static_cast<int>(content.frame * 3 % 64);
    for (int y = 0; y < image.height; ++y) {
        // Runs from 30 in the top row to 119 in the bottom row of 320. With a tint of at most 63,
        // red reaches 122 and blue 179, so the casts to a byte lose nothing.
        const auto shade = static_cast<std::uint8_t>(30 + y * 90 / image.height);
        FillRect(image, 0, y, image.width, 1,
                 {static_cast<std::uint8_t>(shade / 2 + tint), static_cast<std::uint8_t>(shade),
                  static_cast<std::uint8_t>(shade + 60)});
    }
    FillRect(image, 0, 0, image.width, 16, {10, 10, 20});  // status bar
    DrawText(image, content.clock, 80, 3, {250, 250, 250});
    DrawText(image, "#" + std::to_string(content.frame), 140, 2, {255, 210, 90});
    // A block that runs along a track, one step per frame.
    const int track = image.width - 40;
    // The track is 140 pixels long and a step is 7, so the block is back at the start after 20
    // frames: frame 21 gives 147 % 140 = 7.
    const int position = static_cast<int>(content.frame * 7 % static_cast<std::uint32_t>(track));
    FillRect(image, 20, 200, track, 6, {60, 60, 80});
    FillRect(image, 20 + position - 4, 194, 8, 18, {90, 220, 120});
    return image;
}

std::string RenderPhoneScreen(const ScreenContent& content) {
    return EncodePng(PaintPhoneScreen(content));
}

}  // namespace vexa::phonesim

// A small PNG encoder for the simulated phone's screen pictures: 8-bit RGB, no filtering,
// the pixels deflated with zlib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::phonesim {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3 bytes, rows from the top

    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {}
    void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
        pixel[0] = r;
        pixel[1] = g;
        pixel[2] = b;
    }
};

// The PNG file's bytes; empty when the image is empty or cannot be compressed.
std::string EncodePng(const RgbImage& image);

}  // namespace vexa::phonesim

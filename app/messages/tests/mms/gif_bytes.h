// A small animated GIF made in memory: `frames` frames of width x height, frame f filled with
// colour f % 4 (red, green, blue, black), each shown for `delayCs` hundredths of a second.
// The pixels are coded as LZW with a clear code before each one, which keeps every code 3
// bits wide: valid for any decoder, if not small.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::messages::test {

inline std::string GifBytes(int width, int height, int frames, int delayCs) {
    std::string out = "GIF89a";
    auto le16 = [&out](int v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    le16(width);
    le16(height);
    out += std::string("\xF1\x00\x00", 3);  // global table of 4 colours
    out += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00", 12);
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop forever
    for (int f = 0; f < frames; ++f) {
        out += std::string("\x21\xF9\x04\x00", 4);
        le16(delayCs);
        out += std::string("\x00\x00", 2);
        out.push_back('\x2C');
        le16(0);
        le16(0);
        le16(width);
        le16(height);
        out.push_back('\x00');
        out.push_back('\x02');  // minimum code size
        std::string data;
        std::uint32_t bits = 0;
        int count = 0;
        auto code = [&](std::uint32_t c) {
            bits |= c << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<char>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (int p = 0; p < width * height; ++p) {
            code(4);  // clear
            code(static_cast<std::uint32_t>(f % 4));
        }
        code(5);  // end of information
        if (count > 0) {
            data.push_back(static_cast<char>(bits & 0xFF));
        }
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            out.push_back(static_cast<char>(block.size()));
            out += block;
        }
        out.push_back('\x00');
    }
    out.push_back('\x3B');
    return out;
}

}  // namespace vexa::messages::test

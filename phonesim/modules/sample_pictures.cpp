#include "phonesim/modules/sample_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "phonesim/jpeg_codec.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {
namespace {

constexpr int kQuality = 80;

struct Album {
    std::string_view folder;
    std::string_view pattern;  // the file name, printf style, of one picture number
    std::uint32_t least;       // pictures at least
    std::uint32_t spread;      // and up to this many more
    int width;
    int height;
};

// Camera names carry the time a picture was taken, which moves on by a few hours each.
constexpr std::array<Album, 6> kAlbums = {{
    {"/sdcard/DCIM/Camera", "IMG_%s.jpg", 110, 40, 200, 150},
    {"/sdcard/DCIM/Screenshots", "Screenshot_%s.jpg", 25, 15, 126, 224},
    {"/sdcard/Pictures/WeiXin", "mmexport%u.jpg", 50, 30, 160, 160},
    {"/sdcard/Pictures/旅行", "杭州_%03u.jpg", 30, 20, 210, 140},
    {"/sdcard/Download", "image_%u.jpg", 8, 8, 160, 120},
    {"/storage/sdcard1/DCIM/Camera", "IMG_%s.jpg", 40, 20, 150, 200},
}};

struct Rgb {
    int r, g, b;
};

// Mixes a into b by t/256.
Rgb Mix(Rgb a, Rgb b, int t) {
    const auto channel = [t](int from, int to) { return from + (to - from) * t / 256; };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Rgb RandomColour(SampleValues& sample) {
    return {8 + static_cast<int>(sample.Below(240)), 8 + static_cast<int>(sample.Below(240)),
            8 + static_cast<int>(sample.Below(240))};
}

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Grain of -8..8 by pixel position: a table, because the pictures are drawn in every test
// process and unoptimised sanitizer builds draw slowly.
struct Grain {
    std::array<std::int8_t, 1024> values{};
    explicit Grain(std::uint32_t seed) {
        SampleValues sample(seed);
        for (std::int8_t& value : values) {
            value = static_cast<std::int8_t>(static_cast<int>(sample.Below(17)) - 8);
        }
    }
    int At(int x, int y, int offset) const { return values[(x * 7 + y * 131 + offset) & 1023]; }
};

// A sky that darkens upwards, a sun, two rows of hills and a little grain, over every pixel
// of the canvas.
void DrawLandscape(RgbImage& canvas, SampleValues& sample, const Grain& grain) {
    const int width = canvas.width;
    const int height = canvas.height;
    const Rgb skyTop = RandomColour(sample);
    const Rgb skyLow = Mix(skyTop, Rgb{255, 240, 220}, 150);
    const Rgb sun = Mix(RandomColour(sample), Rgb{255, 230, 120}, 180);
    const Rgb farHills = Mix(Mix(RandomColour(sample), Rgb{90, 110, 140}, 128), skyLow, 50);
    const Rgb nearHills = Mix(RandomColour(sample), Rgb{40, 100, 40}, 150);
    const int sunX = width * (15 + static_cast<int>(sample.Below(70))) / 100;
    const int sunY = height * (10 + static_cast<int>(sample.Below(30))) / 100;
    const int sunRadius = std::min(width, height) * (6 + static_cast<int>(sample.Below(8))) / 100;
    const double phase = sample.Below(628) / 100.0;
    const double waves = 1.0 + sample.Below(4);
    const int offset = static_cast<int>(sample.Below(1024));
    // The hill lines depend on the column alone.
    std::vector<int> farLine(static_cast<std::size_t>(width));
    std::vector<int> nearLine(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        farLine[x] = static_cast<int>(height * (0.55 + 0.08 * std::sin(u * waves * 3.1 + phase)));
        nearLine[x] = static_cast<int>(height * (0.72 + 0.1 * std::sin(u * waves * 5.3 - phase)));
    }
    std::uint8_t* out = canvas.pixels.data();
    for (int y = 0; y < height; ++y) {
        const Rgb sky = Mix(skyTop, skyLow, y * 256 / height);
        // The columns where this row crosses the sun.
        const int dy = y - sunY;
        const int half = dy * dy < sunRadius * sunRadius
                             ? static_cast<int>(std::sqrt(sunRadius * sunRadius - dy * dy))
                             : -1;
        for (int x = 0; x < width; ++x, out += 3) {
            Rgb colour = sky;
            if (y > nearLine[x]) {
                const int shade = 256 - (y - nearLine[x]) * 256 / height;
                colour = {nearHills.r * shade / 256, nearHills.g * shade / 256,
                          nearHills.b * shade / 256};
            } else if (y > farLine[x]) {
                colour = farHills;
            } else if (half >= 0 && x >= sunX - half && x <= sunX + half) {
                colour = sun;
            }
            const int noise = grain.At(x, y, offset);
            out[0] = Byte(colour.r + noise);
            out[1] = Byte(colour.g + noise);
            out[2] = Byte(colour.b + noise);
        }
    }
}

// "20240301_080000" for a time in milliseconds since 1970 UTC.
std::string TakenAt(std::int64_t milliseconds, bool screenshot) {
    const time_t seconds = static_cast<time_t>(milliseconds / 1000);
    tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, screenshot ? "%Y-%m-%d-%H-%M-%S" : "%Y%m%d_%H%M%S", &parts);
    return text;
}

std::string FileName(const Album& album, std::uint32_t number, std::int64_t taken) {
    char name[96];
    if (album.pattern.find("%s") != std::string_view::npos) {
        const bool screenshot = album.pattern.starts_with("Screenshot");
        std::snprintf(name, sizeof name, album.pattern.data(), TakenAt(taken, screenshot).c_str());
    } else {
        std::snprintf(name, sizeof name, album.pattern.data(), number);
    }
    return name;
}

std::vector<SamplePicture> Draw(std::uint32_t seed) {
    SampleValues sample(seed);
    const Grain grain(seed);
    std::vector<SamplePicture> pictures;
    std::int64_t taken = kSampleEpochMs;
    for (const Album& album : kAlbums) {
        // One canvas for each way round, drawn over for every picture.
        RgbImage upright(album.width, album.height);
        RgbImage turned(album.height, album.width);
        const std::uint32_t count = album.least + sample.Below(album.spread + 1);
        for (std::uint32_t i = 1; i <= count; ++i) {
            taken += 60'000 * static_cast<std::int64_t>(30 + sample.Below(300));
            // Some pictures of an album are turned the other way.
            RgbImage& canvas =
                album.width != album.height && sample.Below(5) == 0 ? turned : upright;
            SamplePicture picture;
            picture.width = canvas.width;
            picture.height = canvas.height;
            const std::uint32_t number = album.pattern.starts_with("mmexport")
                                             ? static_cast<std::uint32_t>(taken / 1000)
                                             : i;
            picture.path = std::string(album.folder) + "/" + FileName(album, number, taken);
            DrawLandscape(canvas, sample, grain);
            picture.jpeg = EncodeJpeg(canvas, kQuality);
            pictures.push_back(std::move(picture));
        }
    }
    return pictures;
}

}  // namespace

std::vector<SamplePicture> DrawSamplePictures(std::uint32_t seed) {
    // Tests start many sample phones: each seed's pictures are drawn once per process.
    static std::mutex mutex;
    static std::map<std::uint32_t, std::vector<SamplePicture>> drawn;
    std::lock_guard lock(mutex);
    auto found = drawn.find(seed);
    if (found == drawn.end()) {
        found = drawn.emplace(seed, Draw(seed)).first;
    }
    return found->second;
}

}  // namespace vexa::phonesim

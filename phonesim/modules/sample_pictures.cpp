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
    {"/sdcard/DCIM/Camera", "IMG_%s.jpg", 110, 40, 240, 180},
    {"/sdcard/DCIM/Screenshots", "Screenshot_%s.jpg", 25, 15, 144, 256},
    {"/sdcard/Pictures/WeiXin", "mmexport%u.jpg", 50, 30, 200, 200},
    {"/sdcard/Pictures/旅行", "杭州_%03u.jpg", 30, 20, 240, 160},
    {"/sdcard/Download", "image_%u.jpg", 8, 8, 160, 120},
    {"/storage/sdcard1/DCIM/Camera", "IMG_%s.jpg", 40, 20, 180, 240},
}};

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb RandomColour(SampleValues& sample) {
    return {static_cast<double>(sample.Below(256)), static_cast<double>(sample.Below(256)),
            static_cast<double>(sample.Below(256))};
}

std::uint8_t Channel(double value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

// A sky that darkens upwards, a sun, two rows of hills and a little grain.
RgbImage DrawLandscape(int width, int height, SampleValues& sample) {
    const Rgb skyTop = RandomColour(sample);
    const Rgb skyLow = Mix(skyTop, Rgb{255, 240, 220}, 0.6);
    const Rgb sun = Mix(RandomColour(sample), Rgb{255, 230, 120}, 0.7);
    const Rgb farHills = Mix(RandomColour(sample), Rgb{90, 110, 140}, 0.5);
    const Rgb nearHills = Mix(RandomColour(sample), Rgb{40, 100, 40}, 0.6);
    const double sunX = width * (0.15 + sample.Below(70) / 100.0);
    const double sunY = height * (0.1 + sample.Below(30) / 100.0);
    const double sunRadius = std::min(width, height) * (0.06 + sample.Below(8) / 100.0);
    const double phase = sample.Below(628) / 100.0;
    const double waves = 1.0 + sample.Below(4);
    // The hill lines depend on the column alone.
    std::vector<double> farLine(static_cast<std::size_t>(width));
    std::vector<double> nearLine(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double u = static_cast<double>(x) / width;
        farLine[x] = height * (0.55 + 0.08 * std::sin(u * waves * 3.1 + phase));
        nearLine[x] = height * (0.72 + 0.1 * std::sin(u * waves * 5.3 - phase));
    }
    RgbImage image(width, height);
    for (int y = 0; y < height; ++y) {
        const Rgb sky = Mix(skyTop, skyLow, static_cast<double>(y) / height);
        const Rgb far = Mix(farHills, skyLow, 0.2);
        for (int x = 0; x < width; ++x) {
            Rgb colour = sky;
            if (y > nearLine[x]) {
                colour = Mix(nearHills, Rgb{0, 0, 0}, (y - nearLine[x]) / height);
            } else if (y > farLine[x]) {
                colour = far;
            } else if ((x - sunX) * (x - sunX) + (y - sunY) * (y - sunY) < sunRadius * sunRadius) {
                colour = sun;
            }
            const double grain = static_cast<double>(sample.Below(17)) - 8;
            image.Set(x, y, Channel(colour.r + grain), Channel(colour.g + grain),
                      Channel(colour.b + grain));
        }
    }
    return image;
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
    std::vector<SamplePicture> pictures;
    std::int64_t taken = kSampleEpochMs;
    for (const Album& album : kAlbums) {
        const std::uint32_t count = album.least + sample.Below(album.spread + 1);
        for (std::uint32_t i = 1; i <= count; ++i) {
            taken += 60'000 * static_cast<std::int64_t>(30 + sample.Below(300));
            // Some pictures of an album are turned the other way.
            const bool turned = album.width != album.height && sample.Below(5) == 0;
            SamplePicture picture;
            picture.width = turned ? album.height : album.width;
            picture.height = turned ? album.width : album.height;
            const std::uint32_t number = album.pattern.starts_with("mmexport")
                                             ? static_cast<std::uint32_t>(taken / 1000)
                                             : i;
            picture.path = std::string(album.folder) + "/" + FileName(album, number, taken);
            picture.jpeg =
                EncodeJpeg(DrawLandscape(picture.width, picture.height, sample), kQuality);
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

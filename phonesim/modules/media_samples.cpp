/*
 * Generates the sample phone's media in memory from three tables of names, colours and
 * frequencies, and hands each result to WriteFileIfMissing. Paths are built by PathIn both when
 * the files are written and when the current choice or a theme's number is asked for, so the two
 * sides agree. A theme package is made of encoded pictures and an XML text that StoredZip packs;
 * ring tones and ZIP records share PutLittleEndian for their binary fields.
 */
#include "phonesim/modules/media_samples.h"

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/file_tree.h"
#include "phonesim/modules/media_files.h"
#include "phonesim/png_writer.h"

namespace vexa::phonesim {

namespace {

// Which preview pictures a sample theme package holds.
enum class ThemePreview { Jpeg, Png, Both, UpperCaseJpeg };

struct SampleTheme {
    const char* root;
    const char* file;
    const char* summary;  // null: the package holds no description
    // Looked up from the file's path by SampleThemeValue; it is not stored in the package.
    int value;
    std::uint8_t red, green, blue;
    ThemePreview preview;
};

// The first row is the theme that SampleCurrentTheme reports, so moving rows changes the sample's
// choice; the first rows of the ring and wallpaper tables work the same way.
constexpr SampleTheme kThemes[] = {
    {kPhoneStorageRoot, "经典.theme", "经典", 3, 200, 40, 40, ThemePreview::Jpeg},
    {kPhoneStorageRoot, "Ocean.theme", "Ocean", 7, 20, 90, 200, ThemePreview::Both},
    {kSdCardRoot, "Night Sky.theme", "Night Sky", 12, 10, 10, 60, ThemePreview::UpperCaseJpeg},
    {kSdCardRoot, "Sunset.theme", "晚霞 Sunset", 15, 230, 120, 40, ThemePreview::Png},
    {kSdCardRoot, "Untitled.theme", nullptr, 18, 90, 160, 90, ThemePreview::Png},
};

struct SampleRing {
    const char* root;
    const char* file;
    double frequency;  // Hz
};

constexpr SampleRing kRings[] = {
    {kPhoneStorageRoot, "Morning.wav", 660},
    {kPhoneStorageRoot, "叮咚.wav", 880},
    {kSdCardRoot, "Classic Bell.wav", 440},
};

struct SampleWallpaper {
    const char* root;
    const char* file;
    std::uint8_t red, green, blue;
};

constexpr SampleWallpaper kWallpapers[] = {
    {kPhoneStorageRoot, "Lake.png", 30, 110, 170},
    {kPhoneStorageRoot, "Autumn.png", 190, 90, 20},
    {kSdCardRoot, "星空.png", 20, 20, 70},
};

std::string PathIn(const char* root, const char* folder, const char* file) {
    return std::string(root) + "/" + folder + "/" + file;
}

// Appends the low `bytes` bytes of the value, least significant first, and drops the rest: 0x0800
// in two bytes becomes 00 08. `bytes` must not exceed 4, as a 32-bit value cannot be shifted by 32
// or more.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A ZIP archive whose entries are stored, not compressed.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Bit 11 of an entry's flags declares its name to be UTF-8.
    constexpr std::uint32_t kUtf8Names = 0x0800;
    // A DOS date packs the years since 1980, the month and the day as year << 9 | month << 5 |
    // day: 0 | 32 | 1 = 0x21.
    constexpr std::uint32_t kFirstDosDate = 0x21;  // 1980-01-01
    std::string archive;
    // Directory records collect here while the entries go to `archive`, because the directory has
    // to follow the last entry.
    std::string directory;
    for (const auto& [name, data] : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // Taken before the local header is appended, so it points at the header's signature; the
        // first entry gets 0.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto nameSize = static_cast<std::uint32_t>(name.size());
        PutLittleEndian(archive, 0x04034b50, 4);
        PutLittleEndian(archive, 20, 2);
        PutLittleEndian(archive, kUtf8Names, 2);
        PutLittleEndian(archive, 0, 2);  // stored
        PutLittleEndian(archive, 0, 2);
        PutLittleEndian(archive, kFirstDosDate, 2);
        PutLittleEndian(archive, crc, 4);
        // Compressed and uncompressed size are equal because the data is stored as it is.
        PutLittleEndian(archive, size, 4);
        PutLittleEndian(archive, size, 4);
        PutLittleEndian(archive, nameSize, 2);
        PutLittleEndian(archive, 0, 2);
        archive += name;
        archive += data;

        PutLittleEndian(directory, 0x02014b50, 4);
        // The directory record has one more version field than the local header: the version that
        // made the entry, then the one needed to extract it.
        PutLittleEndian(directory, 20, 2);
        PutLittleEndian(directory, 20, 2);
        PutLittleEndian(directory, kUtf8Names, 2);
        PutLittleEndian(directory, 0, 2);
        PutLittleEndian(directory, 0, 2);
        PutLittleEndian(directory, kFirstDosDate, 2);
        PutLittleEndian(directory, crc, 4);
        PutLittleEndian(directory, size, 4);
        PutLittleEndian(directory, size, 4);
        PutLittleEndian(directory, nameSize, 2);
        PutLittleEndian(directory, 0, 2);  // extra
        PutLittleEndian(directory, 0, 2);  // comment
        PutLittleEndian(directory, 0, 2);  // disk
        PutLittleEndian(directory, 0, 2);  // internal attributes
        PutLittleEndian(directory, 0, 4);  // external attributes
        PutLittleEndian(directory, offset, 4);
        directory += name;
    }
    // Read before the directory is appended, since the end record must say where the directory
    // begins.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    PutLittleEndian(archive, 0x06054b50, 4);
    // The number of this disk and of the disk where the directory starts, both 0 in a one-piece
    // archive.
    PutLittleEndian(archive, 0, 2);
    PutLittleEndian(archive, 0, 2);
    // The entry count appears twice: on this disk, and in total.
    PutLittleEndian(archive, static_cast<std::uint32_t>(entries.size()), 2);
    PutLittleEndian(archive, static_cast<std::uint32_t>(entries.size()), 2);
    PutLittleEndian(archive, static_cast<std::uint32_t>(directory.size()), 4);
    PutLittleEndian(archive, directoryOffset, 4);
    PutLittleEndian(archive, 0, 2);
    return archive;
}

// A picture of the given size: a vertical gradient from the colour, with a light band.
std::string GradientPicture(int width, int height, std::uint8_t red, std::uint8_t green,
                            std::uint8_t blue) {
    RgbImage image(width, height);
    for (int y = 0; y < height; ++y) {
        // Grows from 0 in the top row to just under 80: with a height of 160, row 80 gives 40 and
        // row 159 gives 79.
        const int shade = y * 80 / height;
        for (int x = 0; x < width; ++x) {
            // Both bounds are exclusive: a height of 160 puts the band on rows 81 to 95, a height
            // of 80 on rows 41 to 47.
            const bool band = y > height / 2 && y < height / 2 + height / 10;
            // The sum is formed as an int and capped before the cast, so a bright channel stops at
            // 255 instead of wrapping round to dark: 230 + 79 gives 255.
            const auto tone = [&](std::uint8_t base) {
                return band ? std::uint8_t{230}
                            : static_cast<std::uint8_t>(std::min(255, base + shade));
            };
            image.Set(x, y, tone(red), tone(green), tone(blue));
        }
    }
    return EncodePng(image);
}

// A theme package: its preview pictures as the sample asks, and its description.
std::string ThemePackage(const SampleTheme& theme) {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto jpeg = [&theme] {
        RgbImage image(48, 80);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Only blue changes, by one per row: a base of 200 reaches 255 at row 55 and stays
                // there.
                image.Set(x, y, theme.red, theme.green,
                          static_cast<std::uint8_t>(std::min(255, theme.blue + y)));
            }
        }
        return EncodeJpeg(image, 85);
    };
    const auto png = [&theme] {
        return GradientPicture(48, 80, theme.red, theme.green, theme.blue);
    };
    switch (theme.preview) {
        case ThemePreview::Jpeg:
            entries.emplace_back("assets/picture/menu.jpg", jpeg());
            break;
        case ThemePreview::Png:
            entries.emplace_back("assets/picture/menu.png", png());
            break;
        case ThemePreview::Both:
            // The PNG picture is a plain grey one: a reader that prefers it shows the wrong one.
            entries.emplace_back("assets/picture/menu.png", GradientPicture(48, 80, 128, 128, 128));
            entries.emplace_back("assets/picture/menu.jpg", jpeg());
            break;
        case ThemePreview::UpperCaseJpeg:
            // Differs from the Jpeg case in letter case alone, so a reader that compares names
            // exactly does not find this picture.
            entries.emplace_back("Assets/Picture/Menu.JPG", jpeg());
            break;
    }
    if (theme.summary != nullptr) {
        // Built piece by piece: g++ 12 at -O2 takes a + on a temporary string for an overflow.
        std::string info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        info += "<VexaSmartPhoneThemeInfo><Summary>";
        // Goes in unescaped, so a summary in the table must not contain XML markup characters such
        // as & or <.
        info += theme.summary;
        info += "</Summary></VexaSmartPhoneThemeInfo>\n";
        entries.emplace_back("assets/xml/ThemeInfo.xml", std::move(info));
    }
    return StoredZip(entries);
}

// A quarter of a second of a tone: 8 kHz, 8-bit mono PCM.
std::string RingTone(double frequency) {
    constexpr std::uint32_t kRate = 8000;
    // 2000 samples of one byte each, so the same number serves as the data chunk's size. It is
    // even, so the chunk needs no padding byte.
    constexpr std::uint32_t kSamples = kRate / 4;
    std::string wave = "RIFF";
    // Counts all that follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of the data
    // chunk's header, and the samples, 2036 in all.
    PutLittleEndian(wave, 36 + kSamples, 4);
    wave += "WAVEfmt ";
    PutLittleEndian(wave, 16, 4);
    PutLittleEndian(wave, 1, 2);  // PCM
    PutLittleEndian(wave, 1, 2);  // mono
    PutLittleEndian(wave, kRate, 4);
    PutLittleEndian(wave, kRate, 4);  // bytes per second
    PutLittleEndian(wave, 1, 2);      // block alignment
    PutLittleEndian(wave, 8, 2);      // bits per sample
    wave += "data";
    PutLittleEndian(wave, kSamples, 4);
    // The phase advance per sample in radians; at 440 Hz one cycle takes about 18 samples.
    const double step = 2 * M_PI * frequency / kRate;
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        // 8-bit PCM is unsigned with silence at 128; an amplitude of 100 keeps the samples within
        // 28 to 228.
        wave.push_back(static_cast<char>(128 + std::lround(100 * std::sin(step * i))));
    }
    return wave;
}

}  // namespace

std::string SampleCurrentTheme() {
    return PathIn(kThemes[0].root, kThemeFolder, kThemes[0].file);
}

std::string SampleCurrentRing() {
    return PathIn(kRings[0].root, kRingFolder, kRings[0].file);
}

std::string SampleCurrentWallpaper() {
    return PathIn(kWallpapers[0].root, kWallpaperFolder, kWallpapers[0].file);
}

// Compares the whole path exactly; 0 means that the path is not a sample theme, and no row of the
// table uses it.
int SampleThemeValue(const std::string& path) {
    for (const SampleTheme& theme : kThemes) {
        if (path == PathIn(theme.root, kThemeFolder, theme.file)) {
            return theme.value;
        }
    }
    return 0;
}

// Each file's bytes are generated before WriteFileIfMissing looks for the file, so a repeated call
// does the encoding work again even when it writes nothing.
void WriteMediaSamples(const PhoneFileTree& tree) {
    for (const SampleTheme& theme : kThemes) {
        WriteFileIfMissing(tree, PathIn(theme.root, kThemeFolder, theme.file), ThemePackage(theme));
    }
    for (const SampleRing& ring : kRings) {
        WriteFileIfMissing(tree, PathIn(ring.root, kRingFolder, ring.file),
                           RingTone(ring.frequency));
    }
    for (const SampleWallpaper& wallpaper : kWallpapers) {
        WriteFileIfMissing(
            tree, PathIn(wallpaper.root, kWallpaperFolder, wallpaper.file),
            GradientPicture(90, 160, wallpaper.red, wallpaper.green, wallpaper.blue));
    }
}

}  // namespace vexa::phonesim

#include "phonesim/modules/wallpaper_module.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/file_tree.h"
#include "phonesim/modules/media_files.h"
#include "phonesim/modules/media_replies.h"
#include "phonesim/modules/media_samples.h"
#include "phonesim/modules/media_section.h"
#include "phonesim/modules/reply_helpers.h"

namespace vexa::phonesim {
namespace {

// Pictures up to this size are measured against the screen.
constexpr std::size_t kMaxSetPicture = 32 * 1024 * 1024;

enum : std::uint8_t {
    kList = 1,
    kDelete = 3,
    kSet = 9,
};

// The path of the request's wallpaper record; false when the record does not read.
bool RequestPath(const Request& request, std::string& path) {
    WireReader in(request.body);
    std::int64_t fileSize = 0;
    std::string picture;
    return request.header.count == 1 && in.Text(path) && in.Int64(fileSize) && in.Block(picture);
}

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    MediaOf(store);
    if (!store.files) {
        return RefusedRequest();
    }
    const std::vector<MediaFile> wallpapers = ListMediaFiles(*store.files, kWallpaperFolder);
    WireWriter body;
    for (const MediaFile& wallpaper : wallpapers) {
        const std::string bytes = ReadSmallFile(*store.files, wallpaper.path, kMaxListedPicture);
        body.Text(wallpaper.path)
            .Int64(static_cast<std::int64_t>(wallpaper.size))
            .Block(IsPicture(bytes) ? bytes : std::string());
    }
    return Reply{1, static_cast<std::uint32_t>(wallpapers.size()), body.Take()};
}

Reply Delete(const Request& request, PhoneStore& store) {
    std::string path;
    if (!RequestPath(request, path)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    return DeleteMediaFile(store, kWallpaperFolder, path, &MediaSection::currentWallpaper);
}

// Width and height of a JPEG or PNG picture.
std::optional<std::pair<int, int>> PictureSize(std::string_view bytes) {
    if (bytes.size() >= 24 && bytes.substr(1, 3) == "PNG") {
        auto be32 = [&](std::size_t at) {
            int value = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
            }
            return value;
        };
        return std::pair{be32(16), be32(20)};
    }
    if (const std::optional<RgbImage> image = DecodeJpeg(bytes)) {
        return std::pair{image->width, image->height};
    }
    return std::nullopt;
}

// The screen as "short:long"; nothing when the text holds no two numbers.
std::optional<std::pair<int, int>> ScreenOf(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const int a = std::atoi(text.substr(0, colon).c_str());
    const int b = std::atoi(text.substr(colon + 1).c_str());
    if (a <= 0 || b <= 0) {
        return std::nullopt;
    }
    return std::pair{std::min(a, b), std::max(a, b)};
}

// The phone's screen; the default one when the profile tells none, since the phone has a
// screen whether or not it tells the PC its size.
std::pair<int, int> ScreenOf(const PhoneStore& store) {
    if (const auto told = ScreenOf(store.device.screenSize)) {
        return *told;
    }
    return *ScreenOf(DeviceProfile{}.screenSize);
}

// Taller than the screen or wider than three screens.
bool TooLargeForScreen(const PhoneStore& store, std::string_view bytes) {
    const auto screen = ScreenOf(store);
    const auto size = PictureSize(bytes);
    return size && (size->second > screen.second || size->first > 3 * screen.first);
}

Reply Set(const Request& request, PhoneStore& store) {
    std::string path;
    if (!RequestPath(request, path)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    MediaSection& media = MediaOf(store);
    // The phone shows only what begins as a picture.
    if (!store.files || !IsPicture(ReadFileHead(*store.files, path, 8))) {
        return MediaNotTaken();
    }
    if (TooLargeForScreen(store, ReadSmallFile(*store.files, path, kMaxSetPicture))) {
        return MediaNotTaken();
    }
    media.currentWallpaper = path;
    return MediaPathReply(path);
}

}  // namespace

void RegisterWallpaperModule(HandlerRegistry& handlers) {
    handlers.Register(module_wallpaper, kList, List);
    handlers.Register(module_wallpaper, kDelete, Delete);
    handlers.Register(module_wallpaper, kSet, Set);
}

}  // namespace vexa::phonesim

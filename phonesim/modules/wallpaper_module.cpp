#include "phonesim/modules/wallpaper_module.h"

#include <string>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/file_tree.h"
#include "phonesim/modules/media_files.h"
#include "phonesim/modules/media_replies.h"
#include "phonesim/modules/media_samples.h"
#include "phonesim/modules/media_section.h"
#include "phonesim/modules/reply_helpers.h"

namespace vexa::phonesim {
namespace {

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

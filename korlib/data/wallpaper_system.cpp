/*
 * Lists, deletes, sets and uploads the phone's wallpapers, with a cache that owns the objects
 * handed out. Deleting and setting share one path: SendRecord checks the wallpaper against the
 * cache and sends its record, then the caller checks that the reply counts one record and names
 * the same path. An upload goes through the shared media upload instead and adds its result to the
 * cache without listing again.
 */
#include "korlib/data/wallpaper_system.h"

#include <memory>
#include <string>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/media_records.h"
#include "korlib/data/media_upload.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"

namespace {

enum WallpaperOperation : std::uint8_t {
    wallpaper_list = 1,
    wallpaper_delete = 3,
    wallpaper_set = 9,
};

// Sends, then waits; a wait that ends without a reply sets err_socket_receive_failed.
bool Exchange(CommandRequest& request, std::uint8_t operation, std::uint32_t count,
              CPackageStream* body = nullptr) {
    if (!request.Send(module_wallpaper, operation, count, body)) {
        return false;
    }
    if (request.Wait(ReplyWaitMs(module_wallpaper, operation)) != kReplyComplete) {
        return RefuseWith(err_socket_receive_failed);
    }
    return true;
}

// The reply names the wallpaper's path with one text.
bool NamesPathOf(CommandRequest& request, const vexa::Wallpaper& wallpaper) {
    RecordReader reader(request.Reply());
    std::wstring answered;
    return reader.Text(answered) && SamePhonePath(answered, wallpaper.GetPathName());
}

// The session makes its system through the data-system factory.
const bool registered = RegisterDataSystem<vexa::TWallPaperSystem>(
    [](const DataSystemContext&) -> vexa::TWallPaperSystem* {
        return new TWallPaperSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TWallPaperSystemImpl::TWallPaperSystemImpl(RequestTarget& target) : target_(target) {}

bool TWallPaperSystemImpl::ListAll() {
    CommandRequest request(target_);
    // Checked before the cache is cleared, so a request that did not open leaves the old list in
    // place. A failure after that point leaves the cache empty.
    if (!request.Opened()) {
        return false;
    }
    cache_.Clear();
    if (!Exchange(request, wallpaper_list, 0)) {
        return false;
    }
    const std::uint32_t count = request.ReplyHeader().count;
    RecordReader reader(request.Reply());
    // Refuses a count that the reply is too short for before reserve uses it.
    if (!reader.CanHold(count, kMinWallpaperRecordBytes)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // Records gather here first, so a reply that breaks off at its last record puts none of them
    // into the cache.
    std::vector<std::unique_ptr<vexa::Wallpaper>> wallpapers;
    wallpapers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<vexa::Wallpaper> wallpaper = ReadWallpaperRecord(reader);
        if (!wallpaper) {
            return RefuseWith(err_protocol_decode_failed);
        }
        wallpapers.push_back(std::move(wallpaper));
    }
    for (auto& wallpaper : wallpapers) {
        cache_.Add(std::move(wallpaper));
    }
    return true;
}

bool TWallPaperSystemImpl::SendRecord(vexa::Wallpaper* wallpaper, std::uint8_t operation,
                                      CommandRequest& request) {
    // The order decides the outcome: a request that did not open fails here, before an unknown
    // wallpaper could be reported as err_item_not_found. The cache check in turn comes before the
    // wallpaper is read into the body.
    if (!request.Opened()) {
        return false;
    }
    if (!cache_.Contains(wallpaper)) {
        return RefuseWith(err_item_not_found);
    }
    CPackageStream body;
    WriteWallpaperRecord(body, *wallpaper);
    // The request belongs to the caller, which still reads the reply header and text after this
    // returns.
    return Exchange(request, operation, 1, &body);
}

bool TWallPaperSystemImpl::DeleteWallpaper(vexa::Wallpaper* wallpaper) {
    CommandRequest request(target_);
    if (!SendRecord(wallpaper, wallpaper_delete, request)) {
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    // The entry stays cached unless the phone confirms this very path. A different path returns
    // false without an error code set here.
    if (!NamesPathOf(request, *wallpaper)) {
        return false;
    }
    // Frees the wallpaper, so the caller's pointer ends here; the path comparison had to come
    // first.
    cache_.Erase(wallpaper);
    return true;
}

bool TWallPaperSystemImpl::SetWallpaper(vexa::Wallpaper* wallpaper) {
    CommandRequest request(target_);
    // A wrong count only returns false here, whereas DeleteWallpaper also sets
    // err_record_count_mismatch.
    return SendRecord(wallpaper, wallpaper_set, request) && request.ReplyHeader().count == 1 &&
           NamesPathOf(request, *wallpaper);
}

bool TWallPaperSystemImpl::UploadWallpaper(const wchar_t* localPath, vexa::Wallpaper** uploaded,
                                           void*) {
    std::wstring phonePath;
    if (!UploadIntoStorage(localPath, L"/wallpaper/", UploadRoom::kNotChecked, phonePath)) {
        return false;
    }
    // Only the path is filled in; the other fields keep their defaults. The pointer handed out
    // stays the cache's property.
    auto wallpaper = std::make_unique<vexa::Wallpaper>();
    wallpaper->SetPathName(phonePath.c_str());
    vexa::Wallpaper* cached = cache_.Add(std::move(wallpaper));
    if (uploaded) {
        *uploaded = cached;
    }
    return true;
}

void TWallPaperSystemImpl::AddToCache(vexa::Wallpaper* wallpaper) {
    // The cache takes ownership. Wrapping an object it already holds would give it two owners and
    // free it twice.
    if (wallpaper && !cache_.Contains(wallpaper)) {
        cache_.Add(std::unique_ptr<vexa::Wallpaper>(wallpaper));
    }
}

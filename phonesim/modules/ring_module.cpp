/*
 * Serves ring tones straight from the store's file tree; only the chosen default is kept in the
 * media section. Delete and SetDefault read the path before they take the store's lock, then hold
 * it until the reply is built. List and Delete work on kRingFolder, while SetDefault accepts a
 * regular file from anywhere in the tree.
 */
#include "phonesim/modules/ring_module.h"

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
    kSetDefault = 9,
};

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    // Called for its effect on the store alone, and before store.files is tested; SetDefault keeps
    // the same order.
    MediaOf(store);
    if (!store.files) {
        return RefusedRequest();
    }
    const std::vector<MediaFile> rings = ListMediaFiles(*store.files, kRingFolder);
    WireWriter body;
    for (const MediaFile& ring : rings) {
        body.Text(ring.path).Int64(static_cast<std::int64_t>(ring.size));
    }
    return Reply{1, static_cast<std::uint32_t>(rings.size()), body.Take()};
}

Reply Delete(const Request& request, PhoneStore& store) {
    std::string path;
    if (!WireReader(request.body).Text(path)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    // The member pointer tells the shared helper which of the media section's defaults belongs to
    // ring tones.
    return DeleteMediaFile(store, kRingFolder, path, &MediaSection::currentRing);
}

Reply SetDefault(const Request& request, PhoneStore& store) {
    std::string path;
    if (!WireReader(request.body).Text(path)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    MediaSection& media = MediaOf(store);
    // A folder or a missing file leaves the earlier default in place.
    if (!store.files || !IsRegularFile(*store.files, path)) {
        return MediaNotTaken();
    }
    media.currentRing = path;
    return MediaPathReply(path);
}

}  // namespace

void RegisterRingModule(HandlerRegistry& handlers) {
    handlers.Register(module_ring, kList, List);
    handlers.Register(module_ring, kDelete, Delete);
    handlers.Register(module_ring, kSetDefault, SetDefault);
}

}  // namespace vexa::phonesim

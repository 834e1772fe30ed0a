/*
 * Builds the replies for a taken and an untaken path, and ties a deletion to the stored choice, so
 * that a removed file does not stay on as the one in use.
 */
#include "phonesim/modules/media_replies.h"

#include "phonesim/modules/file_tree.h"
#include "phonesim/modules/media_files.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {

Reply MediaPathReply(const std::string& path) {
    return Reply{1, 1, WireWriter().Text(path).Take()};
}

Reply MediaNotTaken() {
    return Reply{1, 0, {}};
}

Reply DeleteMediaFile(PhoneStore& store, std::string_view folder, const std::string& path,
                      std::string MediaSection::*current) {
    MediaSection& media = MediaOf(store);
    // The folder test runs before Remove, so a path that fails it is not deleted.
    if (!store.files || !IsMediaFile(*store.files, folder, path) ||
        store.files->Files().Remove(path) != 0) {
        return MediaNotTaken();
    }
    if (media.*current == path) {
        (media.*current).clear();
    }
    return MediaPathReply(path);
}

}  // namespace vexa::phonesim

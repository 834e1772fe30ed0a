// Where the photo library reads a picture file that it is asked to register. The module
// that keeps the phone's files registers a reader when it registers its handlers:
//
//     RegisterPictureFileReader([](PhoneStore& store, const std::string& path) {
//         return store.Section<FilesSection>().Read(path);  // std::optional<std::string>
//     });
//
// Without a reader only pictures that the library holds already can be registered again.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vexa::phonesim {

class PhoneStore;

// Called with the store's lock held; the file's bytes, nothing when there is no such file.
using PictureFileReader =
    std::function<std::optional<std::string>(PhoneStore& store, const std::string& path)>;

// Replaces the reader; an empty function removes it. The reader is shared by every
// simulator of the process, so it must read only the store it is given.
void RegisterPictureFileReader(PictureFileReader reader);
// The reader's bytes of the file; nothing without a reader. Call with the lock held.
std::optional<std::string> ReadPictureFile(PhoneStore& store, const std::string& path);

}  // namespace vexa::phonesim

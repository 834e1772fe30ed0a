// The phone's media files as the theme, ring-tone and wallpaper modules see them: the
// files of one folder name (such as "ringtones") under the root of each mounted storage
// area, the phone storage first, then the SD card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::phonesim {

class PhoneFileTree;

struct MediaFile {
    std::string path;  // the phone path
    std::uint64_t size = 0;
};

// Regular files whose names do not start with "." and end in `suffix` (any case; empty:
// any name), each folder in name order.
std::vector<MediaFile> ListMediaFiles(const PhoneFileTree& tree, std::string_view folder,
                                      std::string_view suffix = {});

// Whether the phone path names one of the files ListMediaFiles gives.
bool IsMediaFile(const PhoneFileTree& tree, std::string_view folder, std::string_view phonePath,
                 std::string_view suffix = {});

// Whether a regular file lies at the phone path.
bool IsRegularFile(const PhoneFileTree& tree, std::string_view phonePath);

// The file's bytes when it holds at most maxBytes; empty otherwise or when it cannot be
// read.
std::string ReadSmallFile(const PhoneFileTree& tree, std::string_view phonePath,
                          std::size_t maxBytes);

// The first `count` bytes of a regular file (all of a shorter one); empty when it cannot
// be read.
std::string ReadFileHead(const PhoneFileTree& tree, std::string_view phonePath, std::size_t count);

// Whether the bytes begin as a PNG or a JPEG picture does.
bool IsPicture(std::string_view bytes);

// Writes a file at the phone path unless something is there already.
void WriteFileIfMissing(const PhoneFileTree& tree, const std::string& phonePath,
                        std::string_view bytes);

}  // namespace vexa::phonesim

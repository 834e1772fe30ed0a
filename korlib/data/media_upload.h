// Uploads of the ring-tone and wallpaper systems: a local file goes into a folder of their
// own under the root of the SD card or of the phone storage, under a name that is free
// there, through the current session's file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {
class TFileSystem;
}

// How the storage area is chosen.
enum class UploadRoom {
    kNeeded,     // the first mounted area whose free bytes exceed the file's size
    kNotChecked  // the first mounted area
};

// The name part of a local path: what follows its last "/", or the whole path without one.
std::wstring LocalFileName(std::wstring_view localPath);

// The root the upload goes to, the SD card before the phone storage, as the file system
// last reported them; empty when no area will do.
std::wstring ChooseUploadRoot(const vexa::TFileSystem& files, std::uint64_t fileSize,
                              UploadRoom room);

// Copies the local file to root + folder + its name (folder as "/ringtones/"), or to a free
// name beside it. True, with the phone path used in `phonePath`, when it arrived. False
// without a session, for a null path, a name that is empty, "." or "..", when no storage
// area will do, or when the transfer failed.
bool UploadIntoStorage(const wchar_t* localPath, std::wstring_view folder, UploadRoom room,
                       std::wstring& phonePath);

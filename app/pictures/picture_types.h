// The types the pictures page shares with its model: pictures and albums as the windows see
// them, the model's events and error kinds, the progress callback and the observer.
//
// Pictures and albums are named across threads and in posted actions by handles: numbers
// given once per object and never reused, looked up under the model's lock. A handle of an
// object that a reload or a removal has dropped finds nothing and is ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {
class Photo;
}

namespace vexa::pictures {

using PhotoHandle = std::uint64_t;
using AlbumHandle = std::uint64_t;

enum PictureEvent : int {
    PIC_EVENT_RELOADED = 1,
    PIC_EVENT_PHOTO_ADDED = 2,
    PIC_EVENT_PHOTO_REMOVED = 3,
    PIC_EVENT_ALBUM_CHANGED = 4,
    PIC_EVENT_SELECTION_CHANGED = 5,
    PIC_EVENT_TOP_ROW_CHANGED = 6,
    PIC_EVENT_THUMBNAIL_READY = 7,
    PIC_EVENT_SEARCH_DONE = 9,
    PIC_EVENT_RENAMED = 16,
    PIC_EVENT_PREVIEW = 17,
    PIC_EVENT_WALLPAPER_DONE = 18,
    PIC_EVENT_SHOW_ONLINE = 20,
    PIC_EVENT_ERROR = 21,
    PIC_EVENT_DEVICE_OFFLINE = 22,
    PIC_EVENT_DEVICE_ONLINE = 23,
};

enum PictureErrorKind : int {
    PIC_ERR_NONE = 0,
    PIC_ERR_NO_DEVICE = 1,
    PIC_ERR_LOAD_FAILED = 2,
    PIC_ERR_NOT_FOUND = 3,
    PIC_ERR_UPLOAD_FAILED = 4,
    PIC_ERR_DOWNLOAD_FAILED = 5,
    PIC_ERR_CANCELLED = 6,
    PIC_ERR_NO_ALBUM = 7,
    PIC_ERR_LOCAL_FILE = 8,
    PIC_ERR_REGISTER_FAILED = 9,
    PIC_ERR_REMOVE_FAILED = 10,
    PIC_ERR_MOVE_FAILED = 11,
    PIC_ERR_CREATE_FOLDER = 13,
    PIC_ERR_NAME_EXISTS = 14,
};

// (done, total): (0, total) at the start, (done, total) per item, (0, -1) on failure or an
// early end. False from a call with total >= 0 means the user cancelled.
using PictureProgressCallback = bool (*)(int done, int total);

// One picture. The photo record belongs to the session's photo system; it reads null once
// the model has dropped the picture (a reload or its removal).
class UiPhoto {
  public:
    virtual ~UiPhoto() = default;
    virtual Photo* GetPhoto() const = 0;
    virtual bool IsSelected() const = 0;
    virtual void SetSelected(bool selected) = 0;
    virtual PhotoHandle GetHandle() const = 0;
    // The phone path as a copy (empty once dropped).
    virtual std::wstring GetPath() const = 0;
    // The file's size in bytes as the photo list told it.
    virtual std::uint64_t GetSize() const = 0;
    // A copy of the thumbnail bytes once the model has them (null before), readable on any
    // thread without touching the photo record.
    virtual std::shared_ptr<const std::string> GetThumbnail() const = 0;
};

// One phone folder with pictures.
class Album {
  public:
    virtual ~Album() = default;
    virtual std::wstring GetName() const = 0;
    virtual std::wstring GetPath() const = 0;
    virtual int GetCount() const = 0;
    virtual int GetSelectedCount() const = 0;
    virtual std::shared_ptr<UiPhoto> GetAt(int index) const = 0;
    virtual std::shared_ptr<UiPhoto> GetNext(const UiPhoto* photo) const = 0;
    virtual AlbumHandle GetHandle() const = 0;
};

class PictureModel;

// Events come on the thread of the operation, with no model lock held. lparam is an album
// handle and lparam2 a picture handle where the event carries one, else 0.
class IPictureObserver {
  public:
    virtual ~IPictureObserver() = default;
    virtual void OnPictureEvent(PictureModel* model, int event, std::uint64_t lparam,
                                std::uint64_t lparam2, const wchar_t* text) = 0;
};

inline constexpr wchar_t kSearchAlbumPath[] = L"search_album";

}  // namespace vexa::pictures

/*
 * Keeps pictures and albums in memory in front of the phone's photo records. A picture copies
 * path, size and thumbnail out of its record when built, so these stay readable after Detach drops
 * the record pointer. Albums hold pictures by shared pointer, so taking one out of an album does
 * not destroy it for other holders. Album methods call picture methods with the lock held, which
 * works because the shared mutex is recursive.
 */
#include "app/pictures/album.h"

#include <algorithm>
#include <cwctype>

#include "app/ui/phone_storage_paths.h"
#include "common/photo.h"

namespace vexa::pictures {
namespace {

// One counter serves pictures and albums, so their handles never coincide; it starts at 1, which
// leaves 0 unused.
std::atomic<std::uint64_t> g_nextHandle{1};

std::uint64_t NewHandle() {
    // Relaxed order is enough, as only the uniqueness of the number matters and no other data is
    // published with it.
    return g_nextHandle.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::wstring LowerText(const std::wstring& text) {
    std::wstring lower = text;
    for (wchar_t& c : lower) {
        // towlower follows the current C locale, so the sort orders built on this do too.
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return lower;
}

// The record must stay alive throughout the constructor. A null record gives an empty path and
// size 0, and a record without a path name also gives an empty path, since a wstring cannot be
// built from null.
UiPhotoImpl::UiPhotoImpl(DataLock lock, Photo* photo)
    : lock_(std::move(lock)),
      photo_(photo),
      path_(photo && photo->GetPathName() ? photo->GetPathName() : L""),
      size_(photo ? photo->GetSize() : 0),
      handle_(NewHandle()) {
    if (photo) {
        TakeThumbnail(*photo);
    }
}

std::uint64_t UiPhotoImpl::GetSize() const {
    std::lock_guard guard(*lock_);
    return size_;
}

// The bytes are const and shared, so a caller can read them without the lock, even after the
// picture is gone. Null means none were copied yet.
std::shared_ptr<const std::string> UiPhotoImpl::GetThumbnail() const {
    std::lock_guard guard(*lock_);
    return thumbnail_;
}

void UiPhotoImpl::TakeThumbnail(const Photo& record) {
    const unsigned char* bytes = record.GetThumbData();
    const std::uint32_t size = record.GetThumbSize();
    std::lock_guard guard(*lock_);
    // The first bytes taken stay for good; a record without any changes nothing, so a later call
    // can still supply them.
    if (thumbnail_ || bytes == nullptr || size == 0) {
        return;
    }
    // The length is passed explicitly because image bytes may contain zeros.
    thumbnail_ = std::make_shared<const std::string>(reinterpret_cast<const char*>(bytes), size);
}

// The lock ends with the return, so the caller must keep the record alive while using the pointer.
// Null after Detach.
Photo* UiPhotoImpl::GetPhoto() const {
    std::lock_guard guard(*lock_);
    return photo_;
}

bool UiPhotoImpl::IsSelected() const {
    std::lock_guard guard(*lock_);
    return selected_;
}

void UiPhotoImpl::SetSelected(bool selected) {
    std::lock_guard guard(*lock_);
    selected_ = selected;
}

std::wstring UiPhotoImpl::GetPath() const {
    std::lock_guard guard(*lock_);
    return path_;
}

void UiPhotoImpl::SetPath(const std::wstring& path) {
    std::lock_guard guard(*lock_);
    path_ = path;
}

void UiPhotoImpl::Detach() {
    std::lock_guard guard(*lock_);
    photo_ = nullptr;
    // Otherwise a picture without a record would still count in GetSelectedCount.
    selected_ = false;
}

AlbumImpl::AlbumImpl(DataLock lock) : lock_(std::move(lock)), handle_(NewHandle()) {}

std::wstring AlbumImpl::GetName() const {
    std::lock_guard guard(*lock_);
    return name_;
}

std::wstring AlbumImpl::GetPath() const {
    std::lock_guard guard(*lock_);
    return path_;
}

int AlbumImpl::GetCount() const {
    std::lock_guard guard(*lock_);
    return static_cast<int>(photos_.size());
}

int AlbumImpl::GetSelectedCount() const {
    std::lock_guard guard(*lock_);
    // IsSelected locks the same mutex again for each picture.
    return static_cast<int>(std::count_if(photos_.begin(), photos_.end(),
                                          [](const auto& p) { return p->IsSelected(); }));
}

std::shared_ptr<UiPhoto> AlbumImpl::GetAt(int index) const {
    std::lock_guard guard(*lock_);
    if (index < 0 || index >= static_cast<int>(photos_.size())) {
        return nullptr;
    }
    return photos_[static_cast<std::size_t>(index)];
}

// Matches by address. Null means either that the picture is the last one or that it is not in this
// album.
std::shared_ptr<UiPhoto> AlbumImpl::GetNext(const UiPhoto* photo) const {
    std::lock_guard guard(*lock_);
    for (std::size_t i = 0; i < photos_.size(); ++i) {
        if (photos_[i].get() == photo) {
            return i + 1 < photos_.size() ? photos_[i + 1] : nullptr;
        }
    }
    return nullptr;
}

void AlbumImpl::SetPath(const std::wstring& folder, const StorageRoots& roots) {
    std::wstring path = folder;
    if (!path.empty() && path.back() == L'/') {
        path.pop_back();
    }
    std::wstring display = path;
    // Only the copy is turned into display form; path_ keeps the phone's own path.
    ToStorageDisplayPath(display, roots);
    const std::size_t slash = display.rfind(L'/');
    std::lock_guard guard(*lock_);
    path_ = path;
    // A display path ending in "/DCIM/Camera" gives the name "Camera"; one without a slash is the
    // name as a whole.
    name_ = slash == std::wstring::npos ? display : display.substr(slash + 1);
}

void AlbumImpl::SetPlainPath(const std::wstring& path) {
    std::lock_guard guard(*lock_);
    path_ = path;
    name_ = path;
}

void AlbumImpl::Append(std::shared_ptr<UiPhotoImpl> photo) {
    std::lock_guard guard(*lock_);
    photos_.push_back(std::move(photo));
}

bool AlbumImpl::Remove(const UiPhoto* photo) {
    std::lock_guard guard(*lock_);
    const auto it = std::find_if(photos_.begin(), photos_.end(),
                                 [photo](const auto& p) { return p.get() == photo; });
    if (it == photos_.end()) {
        return false;
    }
    photos_.erase(it);
    return true;
}

void AlbumImpl::Clear() {
    std::lock_guard guard(*lock_);
    photos_.clear();
}

std::shared_ptr<UiPhotoImpl> AlbumImpl::FindByHandle(PhotoHandle handle) const {
    std::lock_guard guard(*lock_);
    for (const auto& photo : photos_) {
        if (photo->GetHandle() == handle) {
            return photo;
        }
    }
    return nullptr;
}

// Returns a copy of the list, so callers can walk it while the album changes; the pictures
// themselves are shared.
std::vector<std::shared_ptr<UiPhotoImpl>> AlbumImpl::Photos() const {
    std::lock_guard guard(*lock_);
    return photos_;
}

void AlbumImpl::SortByPath() {
    // Held over the whole sort, so that no SetPath can change a key between comparisons, which
    // std::sort does not tolerate.
    std::lock_guard guard(*lock_);
    std::sort(photos_.begin(), photos_.end(), [](const auto& a, const auto& b) {
        return LowerText(a->GetPath()) < LowerText(b->GetPath());
    });
}

// Takes no lock across the sort, only briefly inside each GetName, so the caller must keep the
// list and the names steady. Albums with equal names end up in no particular order.
void SortAlbumsByName(std::vector<std::shared_ptr<AlbumImpl>>& albums) {
    std::sort(albums.begin(), albums.end(), [](const auto& a, const auto& b) {
        return LowerText(a->GetName()) > LowerText(b->GetName());
    });
}

}  // namespace vexa::pictures

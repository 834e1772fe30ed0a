// The model's pictures and albums. Every list and flag is read and changed under the model's
// one data lock, which each object shares; the lock is recursive so that the model can hold
// it across several calls.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/pictures/picture_types.h"
#include "app/ui/phone_storage_paths.h"

namespace vexa::pictures {

using DataLock = std::shared_ptr<std::recursive_mutex>;

class UiPhotoImpl : public UiPhoto {
  public:
    UiPhotoImpl(DataLock lock, Photo* photo);
    Photo* GetPhoto() const override;
    bool IsSelected() const override;
    void SetSelected(bool selected) override;
    PhotoHandle GetHandle() const override { return handle_; }
    // The path as last known to the model; never read from the record, which the photo
    // system may have freed by a new list before the model heard of it.
    std::wstring GetPath() const override;
    void SetPath(const std::wstring& path);
    std::uint64_t GetSize() const override;
    std::shared_ptr<const std::string> GetThumbnail() const override;
    // Copies the record's thumbnail bytes when it has them and none were copied yet; the
    // caller holds the record alive (the operation lock).
    void TakeThumbnail(const Photo& record);
    // Forgets the photo record (the photo system freed it or is about to).
    void Detach();

  private:
    DataLock lock_;
    Photo* photo_;
    std::wstring path_;
    std::uint64_t size_ = 0;
    std::shared_ptr<const std::string> thumbnail_;
    bool selected_ = false;
    const PhotoHandle handle_;
};

class AlbumImpl : public Album {
  public:
    explicit AlbumImpl(DataLock lock);
    std::wstring GetName() const override;
    std::wstring GetPath() const override;
    int GetCount() const override;
    int GetSelectedCount() const override;
    std::shared_ptr<UiPhoto> GetAt(int index) const override;
    std::shared_ptr<UiPhoto> GetNext(const UiPhoto* photo) const override;
    AlbumHandle GetHandle() const override { return handle_; }

    // The folder without one trailing "/"; the name is its last part after the storage
    // root was replaced by the storage's display name.
    void SetPath(const std::wstring& folder, const StorageRoots& roots);
    // The search album keeps its path as its name.
    void SetPlainPath(const std::wstring& path);
    bool IsSearchAlbum() const { return GetPath() == kSearchAlbumPath; }

    void Append(std::shared_ptr<UiPhotoImpl> photo);
    // Takes the first entry equal to the picture out; false when there is none.
    bool Remove(const UiPhoto* photo);
    void Clear();
    std::shared_ptr<UiPhotoImpl> FindByHandle(PhotoHandle handle) const;
    std::vector<std::shared_ptr<UiPhotoImpl>> Photos() const;
    // Pictures ascending by lower-cased path.
    void SortByPath();

  private:
    DataLock lock_;
    std::vector<std::shared_ptr<UiPhotoImpl>> photos_;
    std::wstring name_;
    std::wstring path_;
    const AlbumHandle handle_;
};

// A text lower-cased code unit by code unit (ASCII and the Latin letters of towlower).
std::wstring LowerText(const std::wstring& text);

// Albums descending by lower-cased name.
void SortAlbumsByName(std::vector<std::shared_ptr<AlbumImpl>>& albums);

}  // namespace vexa::pictures

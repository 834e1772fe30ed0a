// A block of bytes owned by a data object (photos, icons, thumbnails, message bodies): the
// getters hand out the block's own pointer, the setters copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

// Pictures (a contact's photo, a group's icon, an application's icon) are kept only when
// their size lies above 0 and below this.
inline constexpr std::uint32_t kPictureSizeLimit = 0x800000;

class ByteBlock {
  public:
    // Null when the block is empty.
    const unsigned char* Data() const { return bytes_.get(); }
    std::uint32_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    void Clear() {
        bytes_.reset();
        size_ = 0;
    }
    // Copies the bytes; null or a size of 0 leave the block empty.
    void Assign(const unsigned char* bytes, std::uint32_t size) {
        Clear();
        if (bytes && size > 0) {
            bytes_ = std::make_unique_for_overwrite<unsigned char[]>(size);
            std::memcpy(bytes_.get(), bytes, size);
            size_ = size;
        }
    }
    // A copy of a picture, or an empty block when its size is out of bounds.
    void AssignPicture(const unsigned char* bytes, std::uint32_t size) {
        Assign(bytes, size < kPictureSizeLimit ? size : 0);
    }

  private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::uint32_t size_ = 0;
};

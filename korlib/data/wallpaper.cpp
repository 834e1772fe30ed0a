/*
 * Holds a wallpaper's fields in a record that lives as long as the object. The picture block and
 * its size are set separately, so a caller must keep the two in step.
 */
#include "common/wallpaper.h"

#include "korlib/data/contact_text_rules.h"
#include "korlib/data/media_records.h"

namespace vexa {

Wallpaper::Wallpaper() : record_(new WallpaperFields) {}

Wallpaper::~Wallpaper() {
    delete record_;
}

const wchar_t* Wallpaper::GetPathName() const {
    return record_->path.c_str();
}
void Wallpaper::SetPathName(const wchar_t* path) {
    record_->path.assign(TextOrEmpty(path));
}
std::uint64_t Wallpaper::GetFileSize() const {
    return record_->fileSize;
}
void Wallpaper::SetFileSize(std::uint64_t size) {
    record_->fileSize = size;
}

const unsigned char* Wallpaper::GetData() const {
    return record_->image.get();
}
void Wallpaper::SetData(unsigned char* bytes) {
    // Resetting to the block already held would free it and leave the record pointing at freed
    // memory.
    if (bytes != record_->image.get()) {
        record_->image.reset(bytes);
    }
}
std::uint32_t Wallpaper::GetDataSize() const {
    return record_->imageSize;
}
void Wallpaper::SetDataSize(std::uint32_t size) {
    record_->imageSize = size;
}

}  // namespace vexa

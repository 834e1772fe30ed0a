/*
 * Keeps a photo's fields in a heap record that the photo owns from construction to destruction.
 * Setters change only this local record; nothing reaches the phone until the photo system writes
 * the record into a request. Text and thumbnail getters lend pointers into the record, so a caller
 * must copy what it needs before the field is set or read again.
 */
#include "common/photo.h"

#include "korlib/data/contact_text_rules.h"
#include "korlib/data/photo_record.h"
#include "korlib/data/record_reader.h"

namespace vexa {

Photo::Photo() : record_(new PhotoFields) {}

Photo::~Photo() {
    delete record_;
}

std::uint64_t Photo::GetId() const {
    return record_->id;
}

const wchar_t* Photo::GetPathName() const {
    return record_->path.c_str();
}
bool Photo::SetPathName(const wchar_t* path) {
    record_->path.assign(TextOrEmpty(path));
    return true;
}
std::uint32_t Photo::GetSize() const {
    return record_->size;
}
bool Photo::SetSize(std::uint32_t size) {
    record_->size = size;
    return true;
}
std::uint32_t Photo::GetWidth() const {
    return record_->width;
}
bool Photo::SetWidth(std::uint32_t width) {
    record_->width = width;
    return true;
}
std::uint32_t Photo::GetHeight() const {
    return record_->height;
}
bool Photo::SetHeight(std::uint32_t height) {
    record_->height = height;
    return true;
}
Photo::Format Photo::GetFormat() const {
    return record_->format;
}
void Photo::SetFormat(Format format) {
    record_->format = format;
}

const unsigned char* Photo::GetThumbData() const {
    return record_->thumbnail.Data();
}
std::uint32_t Photo::GetThumbSize() const {
    return record_->thumbnail.Size();
}
bool Photo::SetThumbData(const unsigned char* data, std::uint32_t size) {
    record_->thumbnail.Assign(data, size);
    return true;
}
const wchar_t* Photo::GetThumbPath() const {
    return record_->thumbPath.c_str();
}
void Photo::SetThumbPath(const wchar_t* path) {
    record_->thumbPath.assign(TextOrEmpty(path));
}

// A null stream writes nothing and gives 0. The thumbnail path is written, the thumbnail bytes are
// not.
std::uint32_t Photo::Serialize(ISerializeStream* stream) {
    return stream ? WritePhotoRecord(*stream, *record_) : 0;
}

// A record that breaks off leaves the photo's fields as they were and gives false.
bool Photo::Deserialize(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    return ReadPhotoRecord(reader, *record_);
}

}  // namespace vexa

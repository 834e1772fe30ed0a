/*
 * Implements the bookmark object over one heap record that it owns for its whole life. Setters
 * copy into the record and return true, while text and icon getters hand back pointers into it
 * that hold only until the field changes or the object goes. Times are kept as milliseconds and
 * turned into SYSTEMTIME on demand. Serialising and deserialising hand the record to the wire
 * functions, which do not carry the folder flag or the two paths.
 */
#include "common/bookmark.h"

#include "korlib/data/bookmark_record.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/local_time.h"
#include "korlib/data/record_reader.h"

namespace vexa {
namespace {

// Shared by the text setters, so that each passes through TextOrEmpty before wstring::assign,
// which must not get a null pointer.
bool Assign(std::wstring& field, const wchar_t* text) {
    field.assign(TextOrEmpty(text));
    return true;
}

}  // namespace

Bookmark::Bookmark() : record_(new BookmarkFields) {}

Bookmark::~Bookmark() {
    delete record_;
}

std::uint64_t Bookmark::GetId() const {
    return record_->id;
}
bool Bookmark::SetId(std::uint64_t id) {
    record_->id = id;
    return true;
}
// An id of 0, and no separate flag, marks a transient bookmark, so SetId with another value ends
// that state and SetId(0) brings it back.
bool Bookmark::IsTransient() const {
    return record_->id == 0;
}

const wchar_t* Bookmark::GetTitle() const {
    return record_->title.c_str();
}
bool Bookmark::SetTitle(const wchar_t* title) {
    return Assign(record_->title, title);
}
const wchar_t* Bookmark::GetUrl() const {
    return record_->url.c_str();
}
bool Bookmark::SetUrl(const wchar_t* url) {
    return Assign(record_->url, url);
}
std::uint32_t Bookmark::GetVisits() const {
    return record_->visits;
}
bool Bookmark::SetVisits(std::uint32_t visits) {
    record_->visits = visits;
    return true;
}

SYSTEMTIME Bookmark::GetLastAccess() const {
    return LocalTimeOf(record_->lastAccess);
}
// The argument is converted once and only the milliseconds are kept, so GetLastAccess rebuilds its
// SYSTEMTIME from them and does not return the stored original.
bool Bookmark::SetLastAccess(SYSTEMTIME localTime) {
    record_->lastAccess = MillisecondsOf(localTime);
    return true;
}
std::int64_t Bookmark::GetLastAccessLong() const {
    return record_->lastAccess;
}
bool Bookmark::SetLastAccessLong(std::int64_t milliseconds) {
    record_->lastAccess = milliseconds;
    return true;
}
SYSTEMTIME Bookmark::GetCreatedTime() const {
    return LocalTimeOf(record_->created);
}
bool Bookmark::SetCreatedTime(SYSTEMTIME localTime) {
    record_->created = MillisecondsOf(localTime);
    return true;
}
std::int64_t Bookmark::GetCreatedTimeLong() const {
    return record_->created;
}
bool Bookmark::SetCreatedTimeLong(std::int64_t milliseconds) {
    record_->created = milliseconds;
    return true;
}

const unsigned char* Bookmark::GetFavIcon() const {
    return record_->favIcon.Data();
}
std::uint32_t Bookmark::GetFavIconSize() const {
    return record_->favIcon.Size();
}
// The three icon setters share the size rule of the record reader: an icon at or over the limit is
// stored as empty, and the call still returns true. Check the size getter to learn whether it was
// kept.
bool Bookmark::SetFavIcon(const unsigned char* bytes, std::uint32_t size) {
    AssignBookmarkIcon(record_->favIcon, bytes, size);
    return true;
}
const unsigned char* Bookmark::GetThumbIcon() const {
    return record_->thumbIcon.Data();
}
std::uint32_t Bookmark::GetThumbIconSize() const {
    return record_->thumbIcon.Size();
}
bool Bookmark::SetThumbIcon(const unsigned char* bytes, std::uint32_t size) {
    AssignBookmarkIcon(record_->thumbIcon, bytes, size);
    return true;
}
const unsigned char* Bookmark::GetTouchIcon() const {
    return record_->touchIcon.Data();
}
std::uint32_t Bookmark::GetTouchIconSize() const {
    return record_->touchIcon.Size();
}
bool Bookmark::SetTouchIcon(const unsigned char* bytes, std::uint32_t size) {
    AssignBookmarkIcon(record_->touchIcon, bytes, size);
    return true;
}

bool Bookmark::IsFolder() const {
    return record_->folder;
}
bool Bookmark::SetFolder(bool folder) {
    record_->folder = folder;
    return true;
}
const wchar_t* Bookmark::GetParentPath() const {
    return record_->parentPath.c_str();
}
bool Bookmark::SetParentPath(const wchar_t* path) {
    return Assign(record_->parentPath, path);
}
const wchar_t* Bookmark::GetFullPath() const {
    return record_->fullPath.c_str();
}
bool Bookmark::SetFullPath(const wchar_t* path) {
    return Assign(record_->fullPath, path);
}

// Returns the sum of what the stream reported for each field, or 0 for a null stream.
std::uint32_t Bookmark::Serialize(ISerializeStream* stream) {
    return stream ? WriteBookmarkRecord(*stream, *record_) : 0;
}

// False means a null stream or a record that could not be read whole, and the bookmark then keeps
// its old fields. After a success the folder flag and both paths are still the earlier ones, as
// the record does not bring them.
bool Bookmark::Deserialize(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    return ReadBookmarkRecord(reader, *record_);
}

}  // namespace vexa

/*
 * Implements the package object as a thin shell over one heap record, which it owns from
 * construction to destruction. Setters copy text into the record and getters hand back pointers
 * into it, so a returned text pointer holds only until that field is set again, the record is
 * deserialised or the object goes. Serialising and deserialising pass the same record to the wire
 * functions, which leave the description out.
 */
#include "common/appakg.h"

#include "korlib/data/appakg_record.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/local_time.h"
#include "korlib/data/record_reader.h"

namespace vexa {

Appakg::Appakg() : record_(new AppakgFields) {}

Appakg::~Appakg() {
    delete record_;
}

const wchar_t* Appakg::GetName() const {
    return record_->name.c_str();
}
void Appakg::SetName(const wchar_t* name) {
    // wstring::assign must not get a null pointer, so the text setters here pass their argument
    // through TextOrEmpty first.
    record_->name.assign(TextOrEmpty(name));
}

const unsigned char* Appakg::GetIcon() const {
    return record_->icon.Data();
}
std::uint32_t Appakg::GetIconSize() const {
    return record_->icon.Size();
}
void Appakg::SetIcon(const unsigned char* bytes, std::uint32_t size) {
    record_->icon.AssignPicture(bytes, size);
}

const wchar_t* Appakg::GetPackage() const {
    return record_->package.c_str();
}
void Appakg::SetPackage(const wchar_t* package) {
    record_->package.assign(TextOrEmpty(package));
}
const wchar_t* Appakg::GetVersion() const {
    return record_->version.c_str();
}
void Appakg::SetVersion(const wchar_t* version) {
    record_->version.assign(TextOrEmpty(version));
}
std::int32_t Appakg::GetVersionCode() const {
    return record_->versionCode;
}
void Appakg::SetVersionCode(std::int32_t code) {
    record_->versionCode = code;
}

Appakg::Type Appakg::GetType() const {
    return static_cast<Type>(record_->type);
}
void Appakg::SetType(Type type) {
    record_->type = type;
}

SYSTEMTIME Appakg::GetDate() const {
    return record_->date;
}
void Appakg::SetDate(SYSTEMTIME localTime) {
    record_->date = localTime;
}
// The record keeps the date as SYSTEMTIME fields, so the millisecond form is worked out on each
// call and SetDateLong converts the other way.
std::int64_t Appakg::GetDateLong() const {
    return MillisecondsOf(record_->date);
}
void Appakg::SetDateLong(std::int64_t milliseconds) {
    record_->date = LocalTimeOf(milliseconds);
}

std::uint32_t Appakg::GetSize() const {
    return record_->size;
}
void Appakg::SetSize(std::uint32_t size) {
    record_->size = size;
}
const wchar_t* Appakg::GetPath() const {
    return record_->path.c_str();
}
void Appakg::SetPath(const wchar_t* path) {
    record_->path.assign(TextOrEmpty(path));
}
const wchar_t* Appakg::GetDescrption() const {
    return record_->description.c_str();
}
void Appakg::SetDescrption(const wchar_t* description) {
    record_->description.assign(TextOrEmpty(description));
}
const wchar_t* Appakg::GetPermissions() const {
    return record_->permissions.c_str();
}
void Appakg::SetPermissions(const wchar_t* permissions) {
    record_->permissions.assign(TextOrEmpty(permissions));
}
std::int32_t Appakg::GetStorage() const {
    return record_->storage;
}
void Appakg::SetStorage(std::int32_t storage) {
    record_->storage = storage;
}

std::uint32_t Appakg::Serialize(ISerializeStream* stream) {
    return stream ? WriteAppakgRecord(*stream, *record_) : 0;
}

// The result is true in each case. A null stream, or a record that cannot be read whole, leaves
// the fields as they were.
bool Appakg::Deserialize(ISerializeStream* stream) {
    if (stream) {
        RecordReader reader(*stream);
        ReadAppakgRecord(reader, *record_);
    }
    return true;
}

}  // namespace vexa

/*
 * Holds settings and their typed values in records owned by the public objects. A value has
 * separate storage for each payload kind, and its type alone decides which one travels when the
 * setting is written. A setting owns copies of the values added to it, so callers keep ownership
 * of what they pass in. Pointers handed out by the getters are borrowed from these records.
 */
#include "common/preference.h"

#include "korlib/data/contact_text_rules.h"
#include "korlib/data/preference_record.h"

namespace vexa {

PreferenceValue::PreferenceValue() : record_(new PreferenceValueFields) {}

PreferenceValue::~PreferenceValue() {
    delete record_;
}

std::uint32_t PreferenceValue::GetId() const {
    return record_->id;
}
void PreferenceValue::SetId(std::uint32_t id) {
    record_->id = id;
}
std::uint32_t PreferenceValue::GetValueType() const {
    return record_->type;
}
// Setting a payload does not change the type, so both must be set. After SetIntValue(5) on a value
// of type value_string, the string is what gets written, not the 5.
void PreferenceValue::SetValueType(std::uint32_t type) {
    record_->type = type;
}
std::uint8_t PreferenceValue::GetByteValue() const {
    return record_->byteValue;
}
void PreferenceValue::SetByteValue(std::uint8_t value) {
    record_->byteValue = value;
}
std::uint32_t PreferenceValue::GetIntValue() const {
    return record_->intValue;
}
void PreferenceValue::SetIntValue(std::uint32_t value) {
    record_->intValue = value;
}
std::uint64_t PreferenceValue::GetLongValue() const {
    return record_->longValue;
}
void PreferenceValue::SetLongValue(std::uint64_t value) {
    record_->longValue = value;
}
bool PreferenceValue::GetBoolValue() const {
    return record_->boolValue;
}
void PreferenceValue::SetBoolValue(bool value) {
    record_->boolValue = value;
}
const wchar_t* PreferenceValue::GetStringValue() const {
    return record_->stringValue.c_str();
}
void PreferenceValue::SetStringValue(const wchar_t* value) {
    record_->stringValue.assign(TextOrEmpty(value));
}
const unsigned char* PreferenceValue::GetBlobValue() const {
    return record_->blobValue.Data();
}
std::uint32_t PreferenceValue::GetBlobValueSize() const {
    return record_->blobValue.Size();
}
void PreferenceValue::SetBlobValue(const unsigned char* bytes, std::uint32_t size) {
    record_->blobValue.Assign(bytes, size);
}

Preference::Preference() : record_(new PreferenceFields) {}

Preference::~Preference() {
    delete record_;
}

std::int32_t Preference::GetType() const {
    return record_->kind;
}
void Preference::SetType(std::int32_t kind) {
    record_->kind = kind;
}
int Preference::GetValueCount() const {
    return static_cast<int>(record_->values.size());
}
// Gives null outside the list: with two values, 0 and 1 work, while 2 and -1 give null. The
// pointer lasts until the list is cleared or the setting is destroyed; adding more values does not
// move it.
PreferenceValue* Preference::GetValueItem(int i) const {
    const auto& values = record_->values;
    return i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[i].get() : nullptr;
}
// Adds a separate copy, so later changes to `value` do not reach the setting. A null value is
// ignored.
void Preference::AddSubValueItem(const PreferenceValue* value) {
    if (!value) {
        return;
    }
    const PreferenceValueFields& from = PreferenceAccess::Fields(*value);
    auto copy = std::make_unique<PreferenceValue>();
    PreferenceValueFields& to = PreferenceAccess::Fields(*copy);
    // The copy is made field by field: a field added to PreferenceValueFields must be added here
    // too, or it is silently lost.
    to.id = from.id;
    to.type = from.type;
    to.boolValue = from.boolValue;
    to.stringValue = from.stringValue;
    to.intValue = from.intValue;
    to.longValue = from.longValue;
    to.byteValue = from.byteValue;
    to.blobValue.Assign(from.blobValue.Data(), from.blobValue.Size());
    record_->values.push_back(std::move(copy));
}
// Destroys the held values, so pointers from GetValueItem become invalid.
void Preference::ClearSetValueList() {
    record_->values.clear();
}

}  // namespace vexa

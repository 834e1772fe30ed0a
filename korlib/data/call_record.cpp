/*
 * Gives callers access to one call of the call log, kept in a CallRecordFields that the object
 * creates and deletes. Most accessors pass the stored value through; the exceptions are the
 * SYSTEMTIME conversions, the missed type and the text setters, which go through TextOrEmpty. The
 * codec and the call record system reach the same fields directly through CallRecordAccess.
 */
#include "common/call_record.h"

#include "korlib/connect/time_convert.h"
#include "korlib/data/call_record_codec.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/local_time.h"

namespace vexa {

CallRecord::CallRecord() : record_(new CallRecordFields) {}

CallRecord::~CallRecord() {
    delete record_;
}

std::uint64_t CallRecord::GetId() const {
    return record_->id;
}
void CallRecord::SetId(std::uint64_t id) {
    record_->id = id;
}
// An id of 0 marks a call the phone has not stored yet; adding requires it and deleting refuses
// it.
bool CallRecord::IsTransient() const {
    return record_->id == 0;
}

const wchar_t* CallRecord::GetNumber() const {
    // The pointer refers to the record's own text, so it ends with the next change of the number
    // or with the record.
    return record_->number.c_str();
}
void CallRecord::SetNumber(const wchar_t* number) {
    record_->number.assign(TextOrEmpty(number));
}

bool CallRecord::GetDate(SYSTEMTIME* localTime) const {
    return MillisecondsToSystemTime(record_->date, localTime);
}
void CallRecord::SetDate(SYSTEMTIME localTime) {
    record_->date = MillisecondsOf(localTime);
}
std::int64_t CallRecord::GetDateLong() const {
    return record_->date;
}
void CallRecord::SetDateLong(std::int64_t milliseconds) {
    record_->date = milliseconds;
}

std::uint32_t CallRecord::GetDuration() const {
    return record_->duration;
}
void CallRecord::SetDuration(std::uint32_t seconds) {
    record_->duration = seconds;
}

CallRecord::CallType CallRecord::GetType() const {
    // Only the returned value is mapped; the field keeps call_missed_other.
    return record_->type == call_missed_other ? call_missed : static_cast<CallType>(record_->type);
}
void CallRecord::SetType(CallType type) {
    record_->type = type;
}

const wchar_t* CallRecord::GetName() const {
    return record_->name.c_str();
}
void CallRecord::SetName(const wchar_t* name) {
    record_->name.assign(TextOrEmpty(name));
}

CallRecord::CallLabel CallRecord::GetNumberType() const {
    return static_cast<CallLabel>(record_->numberType);
}
void CallRecord::SetNumberType(CallLabel type) {
    record_->numberType = type;
}
const wchar_t* CallRecord::GetNumberLabel() const {
    return record_->numberLabel.c_str();
}
void CallRecord::SetNumberLabel(const wchar_t* label) {
    record_->numberLabel.assign(TextOrEmpty(label));
}
const wchar_t* CallRecord::GetNumberFrom() const {
    return record_->numberFrom.c_str();
}
void CallRecord::SetNumberFrom(const wchar_t* location) {
    record_->numberFrom.assign(TextOrEmpty(location));
}

}  // namespace vexa

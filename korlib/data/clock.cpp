/*
 * Keeps the values of one alarm clock in a heap record that the object owns and frees. The getters
 * and setters go straight to that record without range checks, so an hour of 99 is stored as
 * given. Code that reads or writes a whole record at once reaches it through ClockAccess instead
 * of these methods.
 */
#include "common/clock.h"

#include "korlib/data/clock_record.h"
#include "korlib/data/contact_text_rules.h"

namespace vexa {

Clock::Clock() : record_(new ClockFields) {}

Clock::~Clock() {
    delete record_;
}

std::uint64_t Clock::GetId() const {
    return record_->id;
}
void Clock::SetId(std::uint64_t id) {
    record_->id = id;
}
// Id 0 marks a clock without a stored record; TClockSystemImpl::AddClock accepts only such clocks.
bool Clock::IsTransient() const {
    return record_->id == 0;
}

std::uint32_t Clock::GetHour() const {
    return record_->hour;
}
void Clock::SetHour(std::uint32_t hour) {
    record_->hour = hour;
}
std::uint32_t Clock::GetMinite() const {
    return record_->minute;
}
void Clock::SetMinite(std::uint32_t minute) {
    record_->minute = minute;
}
std::uint32_t Clock::GetDaysofWeek() const {
    return record_->daysOfWeek;
}
void Clock::SetDaysofWeek(std::uint32_t days) {
    record_->daysOfWeek = days;
}
bool Clock::IsAlertOpen() const {
    return record_->enabled;
}
void Clock::SetAlertOpen(bool enabled) {
    record_->enabled = enabled;
}
std::uint32_t Clock::GetAlertType() const {
    return record_->alertType;
}
void Clock::SetAlertType(std::uint32_t type) {
    record_->alertType = type;
}
// The pointer leads into the record's own string, so it must not be kept past the next change of
// the title or the end of the clock.
const wchar_t* Clock::GetTitle() const {
    return record_->title.c_str();
}
void Clock::SetTitle(const wchar_t* title) {
    record_->title.assign(TextOrEmpty(title));
}
std::uint32_t Clock::GetSnoose() const {
    return record_->snooze;
}
void Clock::SetSnoose(std::uint32_t snooze) {
    record_->snooze = snooze;
}
const wchar_t* Clock::GetAlertAudioPath() const {
    return record_->alertSoundPath.c_str();
}
void Clock::SetAlertAutioPath(const wchar_t* path) {
    record_->alertSoundPath.assign(TextOrEmpty(path));
}
std::uint32_t Clock::GetVolume() const {
    return record_->volume;
}
void Clock::SetVolume(std::uint32_t volume) {
    record_->volume = volume;
}

}  // namespace vexa

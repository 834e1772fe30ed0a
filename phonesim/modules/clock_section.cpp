/*
 * Stores the alarms in a vector, numbers them from one counter and carries both through JSON. Load
 * puts its result in place only when the whole input has been read, and FillSample rebuilds the
 * list through Add with the counter back at 1.
 */
#include "phonesim/modules/clock_section.h"

#include "phonesim/json_fields.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {

// Takes the alarm by value, so the id is set on the section's copy; a caller that passes a
// variable keeps its own id.
const PhoneAlarm& ClockSection::Add(PhoneAlarm alarm) {
    alarm.id = nextId++;
    alarms.push_back(std::move(alarm));
    return alarms.back();
}

void ClockSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    out["next_id"] = Json::Int64(nextId);
    Json::Value& list = out["alarms"] = Json::Value(Json::arrayValue);
    for (const PhoneAlarm& alarm : alarms) {
        Json::Value item;
        item["id"] = Json::Int64(alarm.id);
        item["hour"] = alarm.hour;
        item["minute"] = alarm.minute;
        item["days_of_week"] = alarm.daysOfWeek;
        item["enabled"] = alarm.enabled;
        item["alert_type"] = alarm.alertType;
        item["title"] = alarm.title;
        item["snooze"] = alarm.snooze;
        item["alert_sound_path"] = alarm.alertSoundPath;
        item["volume"] = alarm.volume;
        list.append(item);
    }
}

bool ClockSection::Load(const Json::Value& in) {
    std::int64_t next = 0;
    if (!ReadMember(in, "next_id", next) || !in["alarms"].isArray()) {
        return false;
    }
    // Returning false from the loop discards this list and leaves alarms and nextId unchanged.
    std::vector<PhoneAlarm> loaded;
    for (const Json::Value& item : in["alarms"]) {
        PhoneAlarm alarm;
        if (!ReadMember(item, "id", alarm.id) || !ReadMember(item, "hour", alarm.hour) ||
            !ReadMember(item, "minute", alarm.minute) ||
            !ReadMember(item, "days_of_week", alarm.daysOfWeek) ||
            !ReadMember(item, "enabled", alarm.enabled) ||
            !ReadMember(item, "alert_type", alarm.alertType) ||
            !ReadMember(item, "title", alarm.title) || !ReadMember(item, "snooze", alarm.snooze) ||
            !ReadMember(item, "alert_sound_path", alarm.alertSoundPath) ||
            !ReadMember(item, "volume", alarm.volume)) {
            return false;
        }
        loaded.push_back(std::move(alarm));
    }
    alarms = std::move(loaded);
    nextId = next;
    return true;
}

void ClockSection::FillSample(std::uint32_t seed) {
    SampleValues sample(seed);
    alarms.clear();
    nextId = 1;
    PhoneAlarm workdays;
    workdays.hour = 7;
    // Picks a quarter hour: a draw of 3 gives minute 45.
    workdays.minute = static_cast<std::int32_t>(sample.Below(4) * 15);
    // Bits 0 to 4, Monday to Friday: 1 + 2 + 4 + 8 + 16 = 0x1F.
    workdays.daysOfWeek = 0x1F;
    workdays.enabled = 1;
    workdays.alertType = 1;
    workdays.title = "起床";
    workdays.snooze = 10;
    workdays.alertSoundPath = "/system/media/audio/alarms/Alarm_Classic.ogg";
    workdays.volume = 7;
    Add(workdays);
    // The copy keeps the first alarm's drawn minute, sound, snooze and volume. Add numbers the two
    // alarms 1 and 2.
    PhoneAlarm weekend = workdays;
    weekend.hour = 9;
    // Bits 5 and 6, Saturday and Sunday: 32 + 64 = 0x60.
    weekend.daysOfWeek = 0x60;
    weekend.enabled = 0;
    weekend.title = "Weekend";
    Add(weekend);
}

}  // namespace vexa::phonesim

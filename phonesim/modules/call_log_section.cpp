/*
 * Holds the calls in the order they were added and gives each added call the next value of one
 * counter, which Erase leaves alone. Save writes the calls with that counter and Load restores
 * both, so numbering goes on after a reload. FillSample replaces the whole log and puts its calls
 * in through Add.
 */
#include "phonesim/modules/call_log_section.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "phonesim/json_fields.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {

// Whatever id the caller sent is overwritten. The returned reference lasts only until calls is
// next changed.
const PhoneCall& CallLogSection::Add(PhoneCall call) {
    call.id = nextId++;
    calls.push_back(std::move(call));
    return calls.back();
}

// Searches from the front and points at the element inside calls, so the pointer must not be kept
// past a change to the list.
const PhoneCall* CallLogSection::Find(std::int64_t id) const {
    const auto found =
        std::find_if(calls.begin(), calls.end(), [id](const PhoneCall& c) { return c.id == id; });
    return found == calls.end() ? nullptr : &*found;
}

bool CallLogSection::Erase(std::int64_t id) {
    return std::erase_if(calls, [id](const PhoneCall& c) { return c.id == id; }) > 0;
}

void CallLogSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    out["next_id"] = Json::Int64(nextId);
    Json::Value& list = out["calls"] = Json::Value(Json::arrayValue);
    for (const PhoneCall& call : calls) {
        Json::Value item;
        item["id"] = Json::Int64(call.id);
        item["number"] = call.number;
        item["date"] = Json::Int64(call.date);
        item["duration"] = call.duration;
        item["type"] = call.type;
        item["name"] = call.name;
        item["number_type"] = call.numberType;
        item["number_label"] = call.numberLabel;
        item["number_from"] = call.numberFrom;
        list.append(item);
    }
}

bool CallLogSection::Load(const Json::Value& in) {
    std::int64_t next = 0;
    if (!ReadMember(in, "next_id", next) || !in["calls"].isArray()) {
        return false;
    }
    // A failed read returns before calls and nextId are touched; an empty array is valid and
    // yields an empty log.
    std::vector<PhoneCall> loaded;
    for (const Json::Value& item : in["calls"]) {
        PhoneCall call;
        if (!ReadMember(item, "id", call.id) || !ReadMember(item, "number", call.number) ||
            !ReadMember(item, "date", call.date) || !ReadMember(item, "duration", call.duration) ||
            !ReadMember(item, "type", call.type) || !ReadMember(item, "name", call.name) ||
            !ReadMember(item, "number_type", call.numberType) ||
            !ReadMember(item, "number_label", call.numberLabel) ||
            !ReadMember(item, "number_from", call.numberFrom)) {
            return false;
        }
        loaded.push_back(std::move(call));
    }
    calls = std::move(loaded);
    nextId = next;
    return true;
}

void CallLogSection::FillSample(std::uint32_t seed) {
    static constexpr std::array<std::string_view, 8> kNames = {
        "张伟", "李娜", "王芳", "刘洋", "陈静", "Alice Smith", "Bob Lee", ""};
    static constexpr std::array<std::string_view, 6> kPlaces = {"北京", "上海", "广州",
                                                                "深圳", "杭州", "成都"};
    static constexpr std::array<std::string_view, 4> kPrefixes = {"", "+86", "12593", "12520"};
    SampleValues sample(seed);
    calls.clear();
    nextId = 1;
    for (int i = 0; i < 16; ++i) {
        PhoneCall call;
        // Types run from 1 to 5 and start over: i = 4 gives 5, i = 5 gives 1.
        call.type = static_cast<std::uint8_t>(i % 5 + 1);
        call.number = std::string(sample.Pick(kPrefixes)) + sample.MobileNumber();
        // Steps are 90 minutes (5,400,000 ms) and the added draw stays under 60 minutes, so dates
        // rise with i.
        call.date =
            kSampleEpochMs + static_cast<std::int64_t>(i) * 5'400'000 + sample.Below(3'600'000);
        // Types 3 and 5 are missed calls, so they have no talk time.
        call.duration = call.type == 3 || call.type == 5 ? 0 : 5 + sample.Below(900);
        call.name = sample.Pick(kNames);
        // The empty entry in kNames yields a call without a name, which gets number type 0.
        call.numberType = call.name.empty() ? 0 : 2;
        call.numberFrom = sample.Pick(kPlaces);
        Add(std::move(call));
    }
}

}  // namespace vexa::phonesim

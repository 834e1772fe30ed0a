/*
 * Turns the four totals into one JSON object and back, or makes them up from a seed for the sample
 * phone.
 */
#include "phonesim/modules/summary_section.h"

#include "phonesim/json_fields.h"
#include "phonesim/sample_values.h"

namespace vexa::phonesim {

void SummarySection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    out["contacts"] = contacts;
    out["short_messages"] = shortMessages;
    out["apps"] = apps;
    out["photos"] = photos;
}

bool SummarySection::Load(const Json::Value& in) {
    // The members are read into a spare section first, so that a failed read leaves the present
    // totals as they were.
    SummarySection read;
    if (!ReadMember(in, "contacts", read.contacts) ||
        !ReadMember(in, "short_messages", read.shortMessages) ||
        !ReadMember(in, "apps", read.apps) || !ReadMember(in, "photos", read.photos)) {
        return false;
    }
    contacts = read.contacts;
    shortMessages = read.shortMessages;
    apps = read.apps;
    photos = read.photos;
    return true;
}

void SummarySection::FillSample(std::uint32_t seed) {
    SampleValues sample(seed);
    // Each total is a fixed floor plus a draw: a draw of 7 gives 47 contacts.
    contacts = 40 + static_cast<std::int32_t>(sample.Below(20));
    shortMessages = 100 + static_cast<std::int32_t>(sample.Below(100));
    apps = 30 + static_cast<std::int32_t>(sample.Below(20));
    photos = 60 + static_cast<std::int32_t>(sample.Below(40));
}

}  // namespace vexa::phonesim

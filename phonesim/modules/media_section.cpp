/*
 * Converts the three choices to and from JSON and puts off writing the sample files until the
 * section is used. FillSample sets the paths and raises a flag; MediaOf writes the files and
 * lowers it, and a successful Load lowers it too, so loaded choices do not bring the samples back.
 */
#include "phonesim/modules/media_section.h"

#include "phonesim/json_fields.h"
#include "phonesim/modules/media_samples.h"

namespace vexa::phonesim {

void MediaSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    out["current_theme"] = currentTheme;
    out["current_ring"] = currentRing;
    out["current_wallpaper"] = currentWallpaper;
}

bool MediaSection::Load(const Json::Value& in) {
    // Read into locals first, so a missing member leaves the section unchanged.
    std::string theme;
    std::string ring;
    std::string wallpaper;
    if (!ReadMember(in, "current_theme", theme) || !ReadMember(in, "current_ring", ring) ||
        !ReadMember(in, "current_wallpaper", wallpaper)) {
        return false;
    }
    currentTheme = std::move(theme);
    currentRing = std::move(ring);
    currentWallpaper = std::move(wallpaper);
    sampleFilesPending = false;
    return true;
}

void MediaSection::FillSample(std::uint32_t) {
    currentTheme = SampleCurrentTheme();
    currentRing = SampleCurrentRing();
    currentWallpaper = SampleCurrentWallpaper();
    sampleFilesPending = true;
}

MediaSection& MediaOf(PhoneStore& store) {
    MediaSection& media = store.Section<MediaSection>();
    // Without a file tree the flag stays up, and a later call can still write.
    if (media.sampleFilesPending && store.files) {
        WriteMediaSamples(*store.files);
        media.sampleFilesPending = false;
    }
    return media;
}

}  // namespace vexa::phonesim

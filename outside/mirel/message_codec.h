// A multimedia message as slides and media, to and from its binary form. Nothing here touches
// files: media arrive and leave as bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

// The standard regions: a slide's region name that is empty stands for these.
inline constexpr std::string_view kPictureRegion = "Image";
inline constexpr std::string_view kTextRegion = "Text";

// A picture or sound of the message.
struct MediaPart {
    std::string name;  // file name, as the sender gave it (not checked)
    std::string contentType;
    std::string bytes;
};

struct SlidePlan {
    std::int32_t duration = 5000;  // milliseconds
    std::wstring text;             // empty: no text
    std::string textRegion;
    int picture = -1;  // index into MessagePlan::media, -1 for none
    std::string pictureRegion;
    int sound = -1;
};

struct MessagePlan {
    std::wstring subject;
    std::wstring from;
    std::wstring to;        // addresses separated by ";"
    std::int64_t date = 0;  // seconds since 1970, 0 for none
    std::vector<MediaPart> media;
    std::vector<SlidePlan> slides;
};

// A send request with a SMIL presentation first, then per slide its picture, text (UTF-8) and
// sound; a medium used by several slides is written once. Null when a duration or the date is
// negative, a media index is out of range, or a header text holds U+0000.
std::optional<std::string> EncodeMessage(const MessagePlan& plan);

// The message in the bytes. Slides follow the SMIL presentation when there is one; without one,
// each picture, text and sound part in order joins the current slide, or starts the next
// one when the slide already has that kind. Parts of other kinds are left out. Null when the
// bytes are damaged or the presentation names a part that is missing.
std::optional<MessagePlan> DecodeMessage(std::string_view bytes);

}  // namespace mirel

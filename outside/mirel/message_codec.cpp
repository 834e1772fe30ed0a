/*
 * Converts between a plan of slides with indexed media and the bytes of an MMS PDU. Encoding
 * checks the plan, adds each medium that a slide uses and each text as a part under a unique name,
 * then writes the SMIL that refers to those names and passes the PDU to EncodePdu. Decoding starts
 * with ParsePdu, looks for a SMIL part, and has a SlideBuilder fill the plan from that
 * presentation or, without one, from the order of the parts. The builder keeps a text budget and a
 * part-to-index map for one message, so each decode makes its own.
 */
#include "outside/mirel/message_codec.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "outside/mirel/clean_text.h"
#include "outside/mirel/media_types.h"
#include "outside/mirel/mms_pdu.h"
#include "outside/mirel/smil_presentation.h"
#include "outside/mirel/text_charset.h"
#include "platform/base/text_convert.h"

namespace mirel {

namespace {

constexpr std::string_view kSmilType = "application/smil";
// Used both as the start parameter of the message and as the Content-ID of the presentation;
// FindPresentation pairs the two when the message is read back.
constexpr std::string_view kSmilContentId = "<smil>";
constexpr std::string_view kSmilLocation = "smil.xml";
constexpr std::string_view kRelatedType = "application/vnd.wap.multipart.related";

// ---- encoding ----

std::string TransactionId(std::int64_t date) {
    // Sixteen hexadecimal digits hold any 64-bit value. to_chars writes no terminator, so the
    // string is cut at result.ptr: a date of 255 gives "Tff" and 0 gives "T0".
    char digits[17] = {};
    const auto result = std::to_chars(digits, digits + sizeof digits - 1,
                                      static_cast<std::uint64_t>(date < 0 ? 0 : date), 16);
    return "T" + std::string(digits, result.ptr);
}

std::vector<std::wstring> SplitAddresses(const std::wstring& to) {
    std::vector<std::wstring> addresses;
    std::size_t start = 0;
    while (start <= to.size()) {
        std::size_t end = to.find(L';', start);
        if (end == std::wstring::npos) {
            end = to.size();
        }
        // Empty pieces are dropped: "a;;b" gives "a" and "b". After the last piece start becomes
        // size() + 1, which ends the loop.
        if (end > start) {
            addresses.push_back(to.substr(start, end - start));
        }
        start = end + 1;
    }
    return addresses;
}

// Part names are unique in a message: a taken name gets "_2", "_3", ... before its extension.
class PartNames {
  public:
    std::string Take(const std::string& wanted) {
        std::string name = wanted;
        const std::size_t point = wanted.rfind('.');
        // The number goes before the last point: a second "photo.jpg" becomes "photo_2.jpg". A
        // point at the very front does not start an extension here, so a second ".jpg" becomes
        // ".jpg_2".
        const std::size_t stemEnd =
            point == std::string::npos || point == 0 ? wanted.size() : point;
        // insert tells whether the name was new, so testing and reserving it are one step. Each
        // try is built from the wanted name and not from the last try, which keeps suffixes from
        // piling up.
        for (int number = 2; !taken_.insert(name).second; ++number) {
            name =
                wanted.substr(0, stemEnd) + "_" + std::to_string(number) + wanted.substr(stemEnd);
        }
        return name;
    }

  private:
    std::set<std::string> taken_;
};

// The file name of the medium, made safe for the presentation and for the file systems of
// whoever receives it.
std::string MediaPartName(const MediaPart& media) {
    return SafeFileName(media.name, ExtensionForMediaType(media.contentType));
}

// An empty region is written under its standard name; RegionName turns that name back into an
// empty one on loading.
std::string RegionOr(const std::string& region, std::string_view standard) {
    return region.empty() ? std::string(standard) : region;
}

// EncodeMessage relies on this check: it later uses the media indexes without testing their upper
// bound. An index of -1 passes because it means that the slide has no such medium.
bool IsEncodable(const MessagePlan& plan) {
    const auto validMedia = [&](int index) {
        return index >= -1 && index < static_cast<int>(plan.media.size());
    };
    return plan.date >= 0 &&
           std::all_of(plan.slides.begin(), plan.slides.end(), [&](const SlidePlan& slide) {
               return slide.duration >= 0 && validMedia(slide.picture) && validMedia(slide.sound);
           });
}

}  // namespace

std::optional<std::string> EncodeMessage(const MessagePlan& plan) {
    if (!IsEncodable(plan)) {
        return std::nullopt;
    }
    MmsPdu pdu;
    pdu.transactionId = TransactionId(plan.date);
    pdu.date = plan.date;
    pdu.from = plan.from;
    pdu.to = SplitAddresses(plan.to);
    pdu.subject = plan.subject;
    pdu.contentType.mediaType = kRelatedType;
    pdu.contentType.type = kSmilType;
    pdu.contentType.start = kSmilContentId;
    // The first place is taken now, although the SMIL text can be written only when all part names
    // are settled.
    pdu.parts.emplace_back();  // the presentation, written last

    PartNames names;
    // Reserved before any other part is named, so that a part that also wants "smil.xml" becomes
    // "smil_2.xml".
    names.Take(std::string(kSmilLocation));
    std::map<int, std::string> mediaNames;  // media index -> part name, once written
    // Gives the part name of a medium and adds its part on first use; later uses of the same index
    // find the name in the map. Pictures and sounds can share one map because both index
    // plan.media. The index must not be negative, which the callers test.
    const auto mediaSource = [&](int index) -> std::string {
        if (const auto written = mediaNames.find(index); written != mediaNames.end()) {
            return written->second;
        }
        const MediaPart& media = plan.media[static_cast<std::size_t>(index)];
        MmsPart part;
        part.contentType.mediaType = media.contentType;
        part.contentLocation = names.Take(MediaPartName(media));
        part.data = media.bytes;
        pdu.parts.push_back(std::move(part));
        return mediaNames[index] = pdu.parts.back().contentLocation;
    };

    std::vector<SmilSlide> presentation;
    for (std::size_t i = 0; i < plan.slides.size(); ++i) {
        const SlidePlan& slide = plan.slides[i];
        // This reference holds only until the next emplace_back, so it is taken anew for each
        // slide.
        SmilSlide& shown = presentation.emplace_back();
        shown.duration = slide.duration;
        if (slide.picture >= 0) {
            shown.media.push_back({SmilMedia::Kind::Image, mediaSource(slide.picture),
                                   RegionOr(slide.pictureRegion, kPictureRegion)});
        }
        if (!slide.text.empty()) {
            MmsPart part;
            part.contentType.mediaType = "text/plain";
            part.contentType.charset = kCharsetUtf8;
            // The number is that of the slide, not a count of texts: if only the third slide has a
            // text, its part is "text_3.txt". Take is still needed, since a medium may already
            // have that name.
            part.contentLocation = names.Take("text_" + std::to_string(i + 1) + ".txt");
            part.data = vexa::text::WideToUtf8(slide.text);
            // Copies the part name before the part is moved into the list below; after the move
            // its strings would hold unspecified values.
            shown.media.push_back({SmilMedia::Kind::Text, part.contentLocation,
                                   RegionOr(slide.textRegion, kTextRegion)});
            pdu.parts.push_back(std::move(part));
        }
        if (slide.sound >= 0) {
            shown.media.push_back({SmilMedia::Kind::Audio, mediaSource(slide.sound), ""});
        }
    }

    // Taken only after all parts are added: growing the vector may move its elements, and an
    // earlier reference would dangle.
    MmsPart& smil = pdu.parts.front();
    smil.contentType.mediaType = kSmilType;
    smil.contentId = kSmilContentId;
    smil.contentLocation = kSmilLocation;
    smil.data = WriteSmil(presentation);
    return EncodePdu(pdu);
}

// ---- decoding ----

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Only a complete pair is removed, so "<a>" becomes "a" while "<a" stays as it is. The result is a
// view into the argument and must not outlive it.
std::string_view WithoutAngleBrackets(std::string_view id) {
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        return id.substr(1, id.size() - 2);
    }
    return id;
}

bool IsSmil(const MmsPart& part) {
    // An exact comparison is enough for parsed messages, because the PDU reader stores textual
    // media types in lower case.
    return part.contentType.mediaType == kSmilType;
}

// The presentation: the part the message names as its start, else the first SMIL part.
const MmsPart* FindPresentation(const MmsPdu& pdu) {
    // A start that matches no SMIL part is not an error; the second loop then decides. The pointer
    // returned leads into pdu.parts, so that list must not change while it is in use.
    const std::string_view start = WithoutAngleBrackets(pdu.contentType.start);
    if (!start.empty()) {
        for (const MmsPart& part : pdu.parts) {
            if (IsSmil(part) && WithoutAngleBrackets(part.contentId) == start) {
                return &part;
            }
        }
    }
    for (const MmsPart& part : pdu.parts) {
        if (IsSmil(part)) {
            return &part;
        }
    }
    return nullptr;
}

// "cid:x" names the part whose Content-ID is x; failing that, x (or any other source) is a
// Content-Location, or else a Content-ID or name.
const MmsPart* FindPart(const MmsPdu& pdu, std::string_view source) {
    // Asks for at least one character after the prefix, so a bare "cid:" is looked up as a plain
    // source.
    if (source.size() > 4 && EqualsIgnoringCase(source.substr(0, 4), "cid:")) {
        const std::string_view id = WithoutAngleBrackets(source.substr(4));
        for (const MmsPart& part : pdu.parts) {
            if (WithoutAngleBrackets(part.contentId) == id) {
                return &part;
            }
        }
        // The remaining passes search without the prefix: "cid:pic1" can still find a part whose
        // Content-Location is "pic1".
        source = id;
    }
    // Each kind of match gets a pass over all parts, so that a weaker match in an early part
    // cannot win over a stronger one in a later part.
    for (const MmsPart& part : pdu.parts) {
        if (part.contentLocation == source) {
            return &part;
        }
    }
    for (const MmsPart& part : pdu.parts) {
        if (!part.contentId.empty() && WithoutAngleBrackets(part.contentId) == source) {
            return &part;
        }
    }
    for (const MmsPart& part : pdu.parts) {
        if (!part.contentType.name.empty() && part.contentType.name == source) {
            return &part;
        }
    }
    return nullptr;
}

// Takes the first of location, name parameter and Content-ID that is set. The result is empty when
// the part has none of them.
std::string PartName(const MmsPart& part) {
    if (!part.contentLocation.empty()) {
        return part.contentLocation;
    }
    if (!part.contentType.name.empty()) {
        return part.contentType.name;
    }
    return std::string(WithoutAngleBrackets(part.contentId));
}

// A part that the presentation does not place by its element is placed by its media type.
SmilMedia::Kind KindOfPart(const MmsPart& part) {
    const std::string& type = part.contentType.mediaType;
    if (type.starts_with("image/")) {
        return SmilMedia::Kind::Image;
    }
    if (type.starts_with("audio/")) {
        return SmilMedia::Kind::Audio;
    }
    if (type == "text/plain") {
        return SmilMedia::Kind::Text;
    }
    return SmilMedia::Kind::Other;
}

// Region names are kept as CleanText, so that they save as they were read.
std::string RegionName(const std::string& region, std::string_view standard) {
    // Cleaned before the comparison, so the name compared is the one that would be kept.
    std::string name = CleanText(region);
    return name == standard ? std::string() : name;
}

// Builds the slides of a plan. Texts are decoded once per use: the bytes decoded in all may not
// exceed the size of the message, so that a presentation that names one large text again and
// again cannot make the decoder's memory grow past a few times the input.
class SlideBuilder {
  public:
    SlideBuilder(MessagePlan& plan, std::size_t textBudget)
        : plan_(plan), textBudget_(textBudget) {}

    // SlidesFromPartOrder uses this to see when a new slide must begin. A text part that decoded
    // to nothing leaves the slide free, so the next text still joins it.
    bool Occupies(const SlidePlan& slide, SmilMedia::Kind kind) const {
        switch (kind) {
            case SmilMedia::Kind::Image:
                return slide.picture >= 0;
            case SmilMedia::Kind::Text:
                return !slide.text.empty();
            case SmilMedia::Kind::Audio:
                return slide.sound >= 0;
            case SmilMedia::Kind::Other:
                break;
        }
        return false;
    }

    // Places the part on the slide; a second picture or sound of a slide is left out, a second
    // text follows the first on a new line. False when the text budget is spent.
    bool Place(SlidePlan& slide, SmilMedia::Kind kind, const MmsPart& part,
               const std::string& region) {
        switch (kind) {
            case SmilMedia::Kind::Image:
                // MediaIndex is called only when the place is free, so a picture that is left out
                // does not enter plan.media on its account.
                if (slide.picture < 0) {
                    slide.picture = MediaIndex(part);
                    slide.pictureRegion = RegionName(region, kPictureRegion);
                }
                break;
            case SmilMedia::Kind::Text: {
                // Tested before the subtraction, since an unsigned budget would wrap around. With
                // a message of 1000 bytes and a text of 400, two uses leave 600 and then 200, and
                // a third use is refused.
                if (part.data.size() > textBudget_) {
                    return false;
                }
                textBudget_ -= part.data.size();
                const std::wstring text = DecodeCharsetText(part.data, part.contentType.charset);
                // A text that decodes to nothing adds no blank line and sets no region, though its
                // bytes have been charged to the budget.
                if (text.empty()) {
                    break;
                }
                // The first text decides the region; a later text is appended and its own region
                // is dropped.
                if (slide.text.empty()) {
                    slide.textRegion = RegionName(region, kTextRegion);
                } else {
                    slide.text += L'\n';
                }
                slide.text += text;
                break;
            }
            case SmilMedia::Kind::Audio:
                if (slide.sound < 0) {
                    slide.sound = MediaIndex(part);
                }
                break;
            case SmilMedia::Kind::Other:
                break;
        }
        return true;
    }

  private:
    // The map is keyed by the address of the part, so a part shown on several slides gets one
    // entry in plan.media. This needs the parts to stay in place while the builder lives.
    int MediaIndex(const MmsPart& part) {
        const auto known = indexes_.find(&part);
        if (known != indexes_.end()) {
            return known->second;
        }
        plan_.media.push_back({PartName(part), part.contentType.mediaType, part.data});
        const int index = static_cast<int>(plan_.media.size() - 1);
        indexes_.emplace(&part, index);
        return index;
    }

    MessagePlan& plan_;
    // Bytes of text that may still be decoded; it only goes down.
    std::size_t textBudget_;
    std::map<const MmsPart*, int> indexes_;
};

// On failure the plan may already hold some slides and media, so the caller has to discard it.
bool SlidesFromPresentation(const MmsPdu& pdu, const MmsPart& presentation, SlideBuilder& builder,
                            MessagePlan& plan) {
    const auto slides = ReadSmil(presentation.data);
    if (!slides) {
        return false;
    }
    for (const SmilSlide& shown : *slides) {
        SlidePlan& slide = plan.slides.emplace_back();
        slide.duration = shown.duration;
        for (const SmilMedia& media : shown.media) {
            const MmsPart* part = FindPart(pdu, media.src);
            if (!part) {
                return false;
            }
            // A kind given by the presentation wins over the media type of the part. If both leave
            // it at Other, Place drops the part without failing.
            const SmilMedia::Kind kind =
                media.kind == SmilMedia::Kind::Other ? KindOfPart(*part) : media.kind;
            if (!builder.Place(slide, kind, *part, media.region)) {
                return false;
            }
        }
    }
    return true;
}

void SlidesFromPartOrder(const MmsPdu& pdu, SlideBuilder& builder, MessagePlan& plan) {
    for (const MmsPart& part : pdu.parts) {
        const SmilMedia::Kind kind = KindOfPart(part);
        if (kind == SmilMedia::Kind::Other) {
            continue;
        }
        // Only the last slide is considered. The parts picture, text, picture, sound give two
        // slides: the second picture finds its place taken and opens a slide, which the sound then
        // joins.
        if (plan.slides.empty() || builder.Occupies(plan.slides.back(), kind)) {
            plan.slides.emplace_back();
        }
        // Each part is placed once, so the budget, the size of the message, always holds.
        builder.Place(plan.slides.back(), kind, part, "");
    }
}

// The reverse of SplitAddresses: "a" and "b" give "a;b". An empty last address leaves a trailing
// ";", which SplitAddresses ignores.
std::wstring JoinAddresses(const std::vector<std::wstring>& addresses) {
    std::wstring joined;
    for (const std::wstring& address : addresses) {
        if (!joined.empty()) {
            joined += L';';
        }
        joined += address;
    }
    return joined;
}

}  // namespace

std::optional<MessagePlan> DecodeMessage(std::string_view bytes) {
    const std::optional<MmsPdu> pdu = ParsePdu(bytes);
    if (!pdu) {
        return std::nullopt;
    }
    MessagePlan plan;
    plan.subject = pdu->subject;
    plan.from = pdu->from;
    plan.to = JoinAddresses(pdu->to);
    plan.date = pdu->date;
    SlideBuilder builder(plan, bytes.size());
    if (const MmsPart* presentation = FindPresentation(*pdu)) {
        // A presentation that cannot be followed fails the whole message; there is no falling back
        // to the order of the parts.
        if (!SlidesFromPresentation(*pdu, *presentation, builder, plan)) {
            return std::nullopt;
        }
    } else {
        SlidesFromPartOrder(*pdu, builder, plan);
    }
    return plan;
}

}  // namespace mirel

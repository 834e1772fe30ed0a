/*
 * Turns a list of slides into a SMIL document and a SMIL document back into slides. Writing
 * appends text directly: the layout is worked out first from the regions the media name, then one
 * "par" follows for each slide, with attribute values escaped on the way. Reading lets libxml2
 * parse the text, refuses documents that declare entities, and walks the body in document order.
 * Values are copied out of the tree, which is freed when reading ends, so the slides do not depend
 * on it. Odd durations and unknown elements do not fail a document; they fall back to a default or
 * are skipped.
 */
#include "outside/mirel/smil_presentation.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "outside/mirel/clean_text.h"

namespace mirel {

namespace {

// ---- writing ----

void AppendEscaped(std::string& out, std::string_view text) {
    // Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above and never match a case.
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
}

// Only the value is escaped, so the name has to be a fixed word that needs none. Escaping comes
// after CleanText, so it applies to the text that is really written.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, CleanText(value));
    out += '"';
}

std::string_view ElementName(SmilMedia::Kind kind) {
    switch (kind) {
        case SmilMedia::Kind::Image:
            return "img";
        case SmilMedia::Kind::Text:
            return "text";
        case SmilMedia::Kind::Audio:
            return "audio";
        case SmilMedia::Kind::Other:
            break;
    }
    return "ref";
}

std::string Layout(const std::vector<SmilSlide>& slides) {
    // Views into the strings of the slides, which outlive this call. They keep a region from being
    // declared twice. The first media to name a region decides its place: if a picture and later a
    // text share "r", it is declared once, without a "top".
    std::vector<std::string_view> declared;
    std::string layout = "<layout><root-layout/>";
    for (const SmilSlide& slide : slides) {
        for (const SmilMedia& media : slide.media) {
            if (media.region.empty() ||
                std::find(declared.begin(), declared.end(), media.region) != declared.end()) {
                continue;
            }
            declared.push_back(media.region);
            layout += "<region";
            AppendAttribute(layout, "id", media.region);
            if (media.kind == SmilMedia::Kind::Text) {
                AppendAttribute(layout, "top", "50%");
            }
            AppendAttribute(layout, "height", "50%");
            layout += "/>";
        }
    }
    return layout + "</layout>";
}

// ---- reading ----

struct DocumentFree {
    // Lets unique_ptr release the parsed tree on each return path of ReadSmil.
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

bool NameIs(const xmlNode* node, const char* name) {
    // libxml2 keeps the case of names as written, so "SMIL" and "smil" are matched here without
    // regard to it.
    return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Null means the attribute is absent; an attribute that is present but empty gives "". If two
// names differ only in case, the first one wins.
std::optional<std::string> Attribute(const xmlNode* element, const char* name) {
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (xmlStrcasecmp(attribute->name, reinterpret_cast<const xmlChar*>(name)) != 0) {
            continue;
        }
        xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
        // An empty attribute has no child nodes and yields a null pointer here. The text is copied
        // before the buffer from libxml2 is released.
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A plain decimal number, with or without a fraction.
std::optional<double> Number(std::string_view text) {
    // Asking for a leading digit refuses what from_chars would accept: "-3", "inf", "nan" and also
    // ".5".
    if (text.empty() || !(text.front() >= '0' && text.front() <= '9')) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The number must fill the whole text. In fixed format "1e3" stops at the "e" and "5 " at the
    // space, so both are refused.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "5000ms", "5s", "5", "0.5min", "1h", "00:05", "0:00:05.5".
std::optional<double> ClockValueSeconds(std::string_view text) {
    text = Trimmed(text);
    if (text.find(':') != std::string_view::npos) {
        double seconds = 0;
        int fields = 0;
        // Each field multiplies the sum so far by 60: "0:01:05.5" gives 0, then 1, then 65.5. The
        // bound is "<=" so that an empty last field is still looked at: in "1:2:" the fourth
        // position equals the size, Number refuses the empty text, and the value is not taken for
        // "1:2". A fourth field is refused.
        for (std::size_t start = 0; start <= text.size(); ++fields) {
            std::size_t colon = text.find(':', start);
            if (colon == std::string_view::npos) {
                colon = text.size();
            }
            const auto value = Number(text.substr(start, colon - start));
            if (!value || fields == 3) {
                return std::nullopt;
            }
            seconds = seconds * 60 + *value;
            start = colon + 1;
        }
        return fields >= 2 ? std::optional<double>(seconds) : std::nullopt;
    }
    // "ms" must come before "s", since "5000ms" ends in both and "s" would leave "5000m".
    static constexpr std::array<std::pair<std::string_view, double>, 4> kUnits = {{
        {"ms", 0.001},
        {"min", 60},
        {"h", 3600},
        {"s", 1},
    }};
    for (const auto& [unit, scale] : kUnits) {
        if (text.ends_with(unit)) {
            const auto value = Number(text.substr(0, text.size() - unit.size()));
            return value ? std::optional<double>(*value * scale) : std::nullopt;
        }
    }
    // A number without a unit counts as seconds.
    return Number(text);
}

std::int32_t DurationOf(const xmlNode* element) {
    const auto text = Attribute(element, "dur");
    const auto seconds = text ? ClockValueSeconds(*text) : std::nullopt;
    // A missing and an unreadable duration are treated alike. "0ms" is readable and stays zero.
    if (!seconds) {
        return kDefaultSlideDuration;
    }
    const double milliseconds = std::round(*seconds * 1000);
    // The limit is checked before the cast, because converting a double that does not fit is
    // undefined. It also catches infinity, which a huge number of hours can produce.
    return milliseconds >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(milliseconds);
}

// Null marks an element that is no media, which callers skip. Kinds mapped to Other lose their
// element name: a "video" that is read and written again becomes a "ref".
std::optional<SmilMedia::Kind> MediaKind(const xmlNode* element) {
    static constexpr std::array<std::pair<const char*, SmilMedia::Kind>, 7> kElements = {{
        {"img", SmilMedia::Kind::Image},
        {"text", SmilMedia::Kind::Text},
        {"audio", SmilMedia::Kind::Audio},
        {"ref", SmilMedia::Kind::Other},
        {"video", SmilMedia::Kind::Other},
        {"animation", SmilMedia::Kind::Other},
        {"textstream", SmilMedia::Kind::Other},
    }};
    for (const auto& [name, kind] : kElements) {
        if (NameIs(element, name)) {
            return kind;
        }
    }
    return std::nullopt;
}

void AddMedia(const xmlNode* element, SmilMedia::Kind kind, SmilSlide& slide) {
    auto src = Attribute(element, "src");
    // Media without a source names no part, so it is dropped; the slide around it remains.
    if (!src) {
        return;
    }
    slide.media.push_back({kind, std::move(*src), Attribute(element, "region").value_or("")});
}

void CollectSlides(const xmlNode* container, std::vector<SmilSlide>& slides) {
    for (const xmlNode* node = container->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (NameIs(node, "par")) {
            SmilSlide slide{DurationOf(node), {}};
            // Only direct children of a "par" are looked at; media nested deeper inside it is not
            // collected.
            for (const xmlNode* child = node->children; child; child = child->next) {
                const auto kind = child->type == XML_ELEMENT_NODE ? MediaKind(child) : std::nullopt;
                if (kind) {
                    AddMedia(child, *kind, slide);
                }
            }
            slides.push_back(std::move(slide));
        } else if (NameIs(node, "seq")) {
            // Slides of a nested sequence join the same list at this point, which keeps document
            // order.
            CollectSlides(node, slides);
        } else if (const auto kind = MediaKind(node)) {
            SmilSlide slide{DurationOf(node), {}};
            AddMedia(node, *kind, slide);
            slides.push_back(std::move(slide));
        }
    }
}

const xmlNode* ChildElement(const xmlNode* parent, const char* name) {
    for (const xmlNode* node = parent->children; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && NameIs(node, name)) {
            return node;
        }
    }
    return nullptr;
}

}  // namespace

std::string WriteSmil(const std::vector<SmilSlide>& slides) {
    std::string smil = "<smil><head>" + Layout(slides) + "</head><body>";
    for (const SmilSlide& slide : slides) {
        // A negative duration would come out as "-1ms", which ReadSmil cannot read and would turn
        // into the default.
        smil += "<par dur=\"" + std::to_string(slide.duration) + "ms\">";
        for (const SmilMedia& media : slide.media) {
            smil += '<';
            smil += ElementName(media.kind);
            AppendAttribute(smil, "src", media.src);
            if (!media.region.empty()) {
                AppendAttribute(smil, "region", media.region);
            }
            smil += "/>";
        }
        smil += "</par>";
    }
    return smil + "</body></smil>";
}

std::optional<std::vector<SmilSlide>> ReadSmil(std::string_view document) {
    // xmlReadMemory takes its length as an int, so a longer text must be refused before the cast.
    if (document.size() > INT_MAX) {
        return std::nullopt;
    }
    // No network access and no messages printed by the parser. Recovery is not asked for, so
    // malformed XML gives a null document.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const std::unique_ptr<xmlDoc, DocumentFree> doc(xmlReadMemory(
        document.data(), static_cast<int>(document.size()), nullptr, nullptr, options));
    if (!doc) {
        return std::nullopt;
    }
    // Messages have no use for entities; refusing them keeps expansion out of reach.
    if (doc->intSubset && doc->intSubset->entities) {
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !NameIs(root, "smil")) {
        return std::nullopt;
    }
    std::vector<SmilSlide> slides;
    // A document without a body is still valid and gives an empty list, not null.
    if (const xmlNode* body = ChildElement(root, "body")) {
        CollectSlides(body, slides);
    }
    return slides;
}

}  // namespace mirel

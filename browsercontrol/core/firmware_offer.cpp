/*
 * Turns the address a browser hands over into a FirmwareOffer and decides whether its download
 * lies on an allowed site. Parsing checks length, scheme and command first, then splits the raw
 * query and decodes each name and value separately. The site check reduces the download address
 * and each listed site to an origin through the same function and compares the two strings, so
 * spelling differences vanish on both sides alike. Parsing accepts an offer that lacks texts;
 * completeness is a separate question for the caller. The functions share no state.
 */
#include "browsercontrol/core/firmware_offer.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/base/text_convert.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char from UTF-8 text can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A plus sign stays a plus sign; only "%" with two hex digits is decoded. The result is raw bytes,
// so the caller still has to check it for UTF-8.
std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2 and fails at 0 + 2 >= 2, while
        // "%41" has size 3 and passes.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "%E4" the digits are 14 and 4, giving the byte 14 * 16 + 4 = 228.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Besides the ASCII blanks this strips U+3000, the ideographic space. Text of blanks alone becomes
// empty, which later makes a required field count as missing.
std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n\u3000");
    if (first == std::wstring::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(L" \t\r\n\u3000") - first + 1);
}

// The pointer leads into the given offer and also serves as the field's identity when repeats are
// looked for. Names are compared exactly, so "phonename" is unknown.
std::wstring* FieldOf(FirmwareOffer& offer, std::string_view name) {
    if (name == "PhoneName")
        return &offer.phoneName;
    if (name == "Firmware")
        return &offer.firmware;
    if (name == "DownloadUrl")
        return &offer.downloadUrl;
    if (name == "Size")
        return &offer.size;
    if (name == "ReleaseDate")
        return &offer.releaseDate;
    if (name == "Descriptions")
        return &offer.descriptions;
    if (name == "DescripName")
        return &offer.descripName;
    if (name == "Md5")
        return &offer.md5;
    return nullptr;
}

}  // namespace

std::optional<FirmwareOffer> ParseOfferAddress(std::string_view address) {
    if (address.size() > kMaxOfferAddress) {
        return std::nullopt;
    }
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || Lower(address.substr(0, colon)) != kOfferScheme) {
        return std::nullopt;
    }
    std::string_view rest = address.substr(colon + 1);
    while (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    }
    const std::size_t question = rest.find('?');
    std::string_view command = rest.substr(0, question);
    if (!command.empty() && command.back() == '/') {
        command.remove_suffix(1);
    }
    if (Lower(command) != "upgrade") {
        return std::nullopt;
    }
    FirmwareOffer offer;
    std::string_view query = question == std::string_view::npos ? "" : rest.substr(question + 1);
    // Only a raw "#" starts a fragment; an encoded "%23" is still undecoded here and stays in its
    // value.
    query = query.substr(0, query.find('#'));
    std::vector<std::wstring*> given;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        // The split comes before decoding, so that "%26" and "%3D" inside a value are not taken
        // for separators.
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? "" : query.substr(amp + 1);
        const std::size_t equals = pair.find('=');
        const std::optional<std::string> name = PercentDecode(pair.substr(0, equals));
        const std::optional<std::string> value =
            PercentDecode(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
        // One bad pair refuses the whole address, even when its parameter is unknown.
        if (!name || !value || !vexa::text::IsWellFormedUtf8(*value)) {
            return std::nullopt;
        }
        std::wstring* field = FieldOf(offer, *name);
        // Repeats are recognised by the field's pointer, not by its text, so an empty first value
        // wins too: "Md5=&Md5=x" leaves md5 empty.
        if (!field || std::find(given.begin(), given.end(), field) != given.end()) {
            continue;
        }
        given.push_back(field);
        *field = Trimmed(vexa::text::Utf8ToWide(*value));
    }
    return offer;
}

bool IsCompleteOffer(const FirmwareOffer& offer) {
    return !offer.phoneName.empty() && !offer.firmware.empty() && !offer.downloadUrl.empty();
}

std::string OriginOf(std::string_view address) {
    const std::size_t separator = address.find("://");
    if (separator == std::string_view::npos) {
        return {};
    }
    const std::string scheme = Lower(address.substr(0, separator));
    if (scheme != "http" && scheme != "https") {
        return {};
    }
    std::string_view authority = address.substr(separator + 3);
    // The authority ends at the first slash, question mark or hash, so an allowed address placed
    // in the path or query has no influence on the origin.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos ||
        authority.find('\\') != std::string_view::npos) {
        return {};  // no user part: "https://site@elsewhere" must not pass for the site
    }
    std::string host = Lower(authority);
    const std::size_t portColon = host.rfind(':');
    if (portColon != std::string::npos && host.find(']') == std::string::npos) {
        const std::string port = host.substr(portColon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
            return {};
        }
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) {
            host.erase(portColon);
        }
    }
    return scheme + "://" + host;
}

bool IsOfferedFromAllowedSite(const FirmwareOffer& offer, std::wstring_view sites) {
    const std::string origin = OriginOf(vexa::text::WideToUtf8(offer.downloadUrl));
    // This must come before the comparison: a list entry that is no web address also has an empty
    // origin and would otherwise match.
    if (origin.empty()) {
        return false;
    }
    const std::string list = vexa::text::WideToUtf8(sites);
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find_first_of(", \t;", at);
        // Neighbouring separators, as in ", ", give an empty piece between them, which the next
        // test skips.
        const std::string site =
            list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!site.empty() && OriginOf(site) == origin) {
            return true;
        }
        at = end == std::string::npos ? list.size() : end + 1;
    }
    return false;
}

/*
 * Parses and builds store addresses as text, without touching windows, sessions or settings. Links
 * are first classified by prefix, and a store link is then split into the items worth downloading.
 * Origin comparison rests on OriginOf, token handling combines HasTokenParameter with the
 * CCommonUtil helpers, and all appended values pass through PercentEncode. The functions share no
 * mutable state, so they can be called in any order.
 */
#include "app/apps/store/store_links.h"

#include <json/json.h>

#include <cctype>

#include "app/ui/common_util.h"
#include "platform/base/text_convert.h"
#include "platform/base/text_trim.h"

namespace vexa::apps::store {

namespace {

constexpr std::size_t kSchemeLength = 12;  // "tivolaapp://"

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The decimal number at the start of the text, as the C library reads it (0 for none).
long long LeadingNumber(const std::wstring& text) {
    return std::wcstoll(text.c_str(), nullptr, 10);
}

bool IsAcceptedItem(const std::wstring& item) {
    if (!StartsWith(item, kStoreLinkScheme)) {
        return false;
    }
    const std::size_t equals = item.rfind(L'=');
    if (equals == std::wstring::npos || LeadingNumber(item.substr(equals + 1)) <= 0) {
        return false;
    }
    const std::size_t slash = item.rfind(L'/');
    return slash != std::wstring::npos && slash > kSchemeLength;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return text;
}

}  // namespace

SpecialLink ClassifySpecialLink(const std::wstring& address) {
    if (StartsWith(address, kIgnoredLink)) {
        return SpecialLink::kIgnored;
    }
    if (StartsWith(address, kStoreLinkScheme)) {
        return SpecialLink::kStoreLinks;
    }
    return SpecialLink::kNone;
}

std::vector<std::wstring> AcceptedStoreLinkItems(const std::wstring& link) {
    std::vector<std::wstring> accepted;
    std::size_t start = 0;
    while (start < link.size()) {
        std::size_t end = link.find(L';', start);
        if (end == std::wstring::npos) {
            end = link.size();
        }
        if (end > start) {  // consecutive ';' give no item
            const std::wstring item = vexa::text::TrimWhitespace(link.substr(start, end - start));
            // An item of blanks only ends the whole list, unlike ";;", which is skipped above. "A;
            // ;B" therefore yields at most A.
            if (item.empty()) {
                break;
            }
            if (IsAcceptedItem(item)) {
                accepted.push_back(item);
            }
        }
        start = end + 1;
    }
    return accepted;
}

// Returns nothing when there is no "://", the scheme or host is empty, or the port is malformed. A
// scheme other than http or https without an explicit port keeps port 0.
std::optional<WebOrigin> OriginOf(const std::wstring& address) {
    const std::size_t colon = address.find(L"://");
    if (colon == std::wstring::npos || colon == 0) {
        return std::nullopt;
    }
    WebOrigin origin;
    origin.scheme = Lower(address.substr(0, colon));
    const std::size_t hostStart = colon + 3;
    const std::size_t hostEnd = address.find_first_of(L"/?#", hostStart);
    std::wstring authority = address.substr(
        hostStart, hostEnd == std::wstring::npos ? std::wstring::npos : hostEnd - hostStart);
    if (const std::size_t at = authority.rfind(L'@'); at != std::wstring::npos) {
        authority.erase(0, at + 1);
    }
    const std::size_t portColon = authority.rfind(L':');
    const bool bracketed = !authority.empty() && authority.front() == L'[';
    // Colons inside a bracketed IPv6 host are not port separators. In "[::1]" the ']' at 4 lies
    // after the last ':' at 2, so there is no port; in "[::1]:8080" it lies before the ':' at 5.
    const bool hasPort =
        portColon != std::wstring::npos && (!bracketed || authority.find(L']') < portColon);
    origin.host = Lower(hasPort ? authority.substr(0, portColon) : authority);
    if (origin.host.empty()) {
        return std::nullopt;
    }
    if (hasPort && portColon + 1 < authority.size()) {
        const std::wstring digits = authority.substr(portColon + 1);
        // With digits only and at most five of them, the value is 99999 or less, so std::stoi
        // below can neither throw nor overflow.
        if (digits.find_first_not_of(L"0123456789") != std::wstring::npos || digits.size() > 5) {
            return std::nullopt;
        }
        origin.port = std::stoi(digits);
    } else if (origin.scheme == L"http") {
        origin.port = 80;
    } else if (origin.scheme == L"https") {
        origin.port = 443;
    }
    return origin;
}

bool IsSameOrigin(const std::wstring& address, const std::wstring& reference) {
    const std::optional<WebOrigin> a = OriginOf(address);
    const std::optional<WebOrigin> b = OriginOf(reference);
    // Two addresses without an origin are not equal: both must parse before the comparison counts.
    return a && b && *a == *b;
}

bool HasTokenParameter(const std::wstring& address) {
    const std::size_t question = address.find(L'?');
    if (question == std::wstring::npos) {
        return false;
    }
    const std::size_t end = address.find(L'#', question);
    const std::wstring query = address.substr(
        question + 1, end == std::wstring::npos ? std::wstring::npos : end - question - 1);
    std::size_t start = 0;
    // The "<=" lets an empty query or a trailing '&' give one empty piece; substr accepts a start
    // equal to the size, and the loop then ends.
    while (start <= query.size()) {
        std::size_t stop = query.find(L'&', start);
        if (stop == std::wstring::npos) {
            stop = query.size();
        }
        const std::wstring piece = query.substr(start, stop - start);
        // Compares the complete name, so "xtivola-token=1" does not match. Without '=', find gives
        // npos and the whole piece is the name.
        if (piece.substr(0, piece.find(L'=')) == L"tivola-token") {
            return true;
        }
        start = stop + 1;
    }
    return false;
}

std::optional<std::wstring> TokenRewrite(const std::wstring& address, const std::wstring& token,
                                         bool storePage) {
    if (address == kBlankPage) {
        return std::nullopt;
    }
    std::wstring wanted = address;
    if (storePage && !token.empty()) {
        // A matching token leaves the address alone, because SetUrlToken may also reorder the
        // other parameters.
        if (CCommonUtil::GetUrlToken(address) != token) {
            wanted = CCommonUtil::SetUrlToken(token, address);
        }
    } else if (storePage) {
        wanted = CCommonUtil::RemoveUrlToken(address);
    } else if (HasTokenParameter(address)) {
        wanted = CCommonUtil::RemoveUrlToken(address);
    }
    if (wanted == address) {
        return std::nullopt;
    }
    return wanted;
}

std::wstring PercentEncode(const std::wstring& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring encoded;
    // The bytes are taken as unsigned char: std::isalnum is undefined for negative values, and the
    // shift must not carry a sign. Byte 0xE7 gives index 14 and then 7, so "%E7".
    for (const unsigned char byte : vexa::text::WideToUtf8(text)) {
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += static_cast<wchar_t>(byte);
        } else {
            encoded += L'%';
            encoded += static_cast<wchar_t>(kHex[byte >> 4]);
            encoded += static_cast<wchar_t>(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

std::wstring WithMobileName(const std::wstring& address, const std::wstring& model) {
    const bool hasQuery = address.size() > 1 && address.find(L'?', 1) != std::wstring::npos;
    return address + (hasQuery ? L"&mobileName=" : L"?mobileName=") + PercentEncode(model);
}

std::wstring WithEncodedValue(const std::wstring& address, const std::wstring& value) {
    return address + PercentEncode(value);
}

std::string HostLoginAnswer(const std::wstring& token, const std::wstring& userName) {
    Json::Value answer(Json::objectValue);
    if (token.empty()) {
        answer["result"] = "failed";
    } else {
        answer["result"] = "succeed";
        answer["token"] = vexa::text::WideToUtf8(token);
        answer["name"] = vexa::text::WideToUtf8(userName);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, answer);
}

}  // namespace vexa::apps::store

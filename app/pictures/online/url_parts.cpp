/*
 * Splits addresses in two separate ways. ParseUrl accepts any text and records positions by a
 * chain of searches, each starting where an earlier one ended, so their order decides the result;
 * GetQuery and GetQueryMap then cut the query out by those positions. HttpHostOf reads the address
 * anew and gives an empty string for whatever it does not take as a plain host, which lets callers
 * treat empty as a refusal.
 */
#include "app/pictures/online/url_parts.h"

#include <cwctype>

namespace vexa::pictures {
namespace {

constexpr std::size_t npos = std::wstring::npos;

int Position(std::size_t at) {
    return at == npos ? -1 : static_cast<int>(at);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return text;
}

}  // namespace

UrlParts ParseUrl(const std::wstring& address) {
    UrlParts parts;
    parts.url = address;
    // A reference, not a copy: the searches after the "/" is appended must see it.
    const std::wstring& url = parts.url;
    const std::size_t colon = url.find(L':');
    const std::size_t firstSlash = url.find(L'/');
    const std::size_t firstDot = url.find(L'.');
    std::size_t hostStart = 0;
    if (colon != npos && colon < firstSlash && colon < firstDot) {
        parts.schemeEnd = Position(colon);
        if (firstSlash == npos) {
            hostStart = colon + 1;
        } else {
            const std::size_t second = url.find(L'/', firstSlash + 1);
            hostStart = second == npos ? firstSlash + 1 : second + 1;
        }
    }
    parts.hostStart = Position(hostStart);

    // The port's ":" belongs to the authority: a ":" further on (in the path or the query)
    // is part of those.
    const std::size_t authorityEnd = url.find(L'/', hostStart);
    const std::size_t portColon = url.find(L':', hostStart);
    std::size_t pathFrom = hostStart;
    if (portColon != npos && portColon < authorityEnd) {
        parts.portStart = Position(portColon + 1);
        pathFrom = portColon + 1;
    }

    std::size_t pathStart = url.find(L'/', pathFrom);
    if (pathStart == npos) {
        // The old length is the index of the "/" about to be appended, so it must be taken first.
        pathStart = parts.url.size();
        parts.url += L'/';
    }
    parts.pathStart = Position(pathStart);

    std::size_t queryFrom = pathStart;
    const std::size_t dot = url.find(L'.', pathStart);
    if (dot != npos) {
        // The path's own "/" lies before the dot, so rfind finds at least that one and the + 1
        // cannot wrap around from npos.
        const std::size_t fileStart = url.rfind(L'/', dot) + 1;
        parts.fileStart = Position(fileStart);
        queryFrom = fileStart;
    }
    const std::size_t question = url.find(L'?', queryFrom);
    if (question != npos) {
        parts.queryStart = Position(question + 1);
    }
    const std::size_t hash = url.rfind(L'#');
    if (hash != npos) {
        parts.fragmentStart = Position(hash + 1);
    }
    return parts;
}

std::wstring UrlParts::GetQuery() const {
    if (queryStart < 0) {
        return {};
    }
    const auto from = static_cast<std::size_t>(queryStart);
    // A "#" before the "?" does not end the query.
    const std::size_t end =
        fragmentStart > queryStart ? static_cast<std::size_t>(fragmentStart - 1) : url.size();
    // The end cannot lie before the start: a fragment counts only when it starts after the query
    // does, and its "#" is then at queryStart or later. A "?" at the very end makes from equal to
    // the length, which substr accepts and answers with an empty string.
    return url.substr(from, end - from);
}

std::optional<QueryMap> UrlParts::GetQueryMap() const {
    const std::wstring query = GetQuery();
    // ParseUrlQuery would turn an empty query into a map with one empty name, so the empty case is
    // settled here.
    if (query.empty()) {
        return std::nullopt;
    }
    return ParseUrlQuery(query);
}

QueryMap ParseUrlQuery(const std::wstring& query) {
    QueryMap map;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = query.find(L'&', start);
        // After a trailing "&" start equals the length; substr then gives an empty piece, which is
        // stored under the empty name.
        const std::wstring piece = query.substr(start, end == npos ? npos : end - start);
        const std::size_t equals = piece.find(L'=');
        if (equals == npos) {
            // emplace leaves an existing entry alone, which is what makes the first of two equal
            // names win.
            map.emplace(piece, std::wstring());
        } else {
            map.emplace(piece.substr(0, equals), piece.substr(equals + 1));
        }
        if (end == npos) {
            break;
        }
        start = end + 1;
    }
    return map;
}

std::wstring GetQueryValue(const QueryMap& query, const std::wstring& name) {
    const auto found = query.find(name);
    return found == query.end() ? std::wstring() : found->second;
}

std::wstring HttpHostOf(const std::wstring& address) {
    // Lowering the whole address first lets the scheme match in any case and gives callers a host
    // they can compare directly.
    const std::wstring lower = Lower(address);
    std::size_t authorityStart = 0;
    if (lower.rfind(L"http://", 0) == 0) {
        authorityStart = 7;
    } else if (lower.rfind(L"https://", 0) == 0) {
        authorityStart = 8;
    } else {
        return {};
    }
    const std::size_t authorityEnd = lower.find_first_of(L"/?#", authorityStart);
    const std::wstring authority =
        lower.substr(authorityStart, authorityEnd == npos ? npos : authorityEnd - authorityStart);
    const std::size_t colon = authority.find(L':');
    const std::wstring host = authority.substr(0, colon);
    if (host.empty()) {
        return {};
    }
    // Only these characters pass, so non-ASCII letters are refused as well as "@" and the
    // back-slash.
    for (const wchar_t c : host) {
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' ||
                           c == L'-' || c == L'_';
        if (!plain) {
            return {};
        }
    }
    // This also refuses a user name with a password: "u:1@h" is cut at its first ":" into the host
    // "u" and the port "1@h", which is not all digits. An empty port, as in "h:", passes.
    if (colon != npos) {
        const std::wstring port = authority.substr(colon + 1);
        for (const wchar_t c : port) {
            if (c < L'0' || c > L'9') {
                return {};
            }
        }
    }
    return host;
}

}  // namespace vexa::pictures

// Addresses of the online wallpaper site taken apart the way the site's links are read: the
// positions of an address's parts, its query as a map of names to values (as written, escapes
// kept) and the host of an http or https address.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vexa::pictures {

using QueryMap = std::map<std::wstring, std::wstring>;

// Positions count from 0 in `url`; -1 where a part was not found.
struct UrlParts {
    std::wstring url;  // the address, with "/" appended when it had no path
    int schemeEnd = -1;
    int hostStart = -1;
    int portStart = -1;
    int pathStart = -1;
    int fileStart = -1;
    int queryStart = -1;
    int fragmentStart = -1;

    // The text after "?" up to "#" (or the end); empty without "?".
    std::wstring GetQuery() const;
    // ParseUrlQuery of the query; nothing for an empty query.
    std::optional<QueryMap> GetQueryMap() const;
};

// 1. A ":" before the first "/" and the first "." ends the scheme; the host then starts after
//    "//". Otherwise the host starts at 0.
// 2. A ":" between the host start and the path marks the port (it starts after the ":").
// 3. The path starts at the first "/" after the host (or the port); an address without one
//    gets a "/" appended.
// 4. A "." after the path start puts the file name after the last "/" before it; the query
//    is looked for from there, else from the path start: it starts after the first "?".
// 5. The fragment starts after the last "#".
UrlParts ParseUrl(const std::wstring& address);

// "a=1&b=2": pieces cut at "&", the name before the first "=", the rest the value (empty
// without "="); the first of two equal names keeps its value; no unescaping.
QueryMap ParseUrlQuery(const std::wstring& query);

// The value of the name, empty when the map lacks it.
std::wstring GetQueryValue(const QueryMap& query, const std::wstring& name);

// The host of an "http://" or "https://" address (scheme in any case), in lower case; empty
// for another scheme or an authority that is not a plain host with an optional port (user
// names, back-slashes and the like are not taken apart).
std::wstring HttpHostOf(const std::wstring& address);

}  // namespace vexa::pictures

// The rules of the store's web pages as plain text work: the download links the pages hand
// to the program ("tivolaapp://" items), which addresses belong to the store, the login
// token in a store address, the phone's model in a store address and the answer of the
// pages' login call.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa::apps::store {

inline constexpr wchar_t kStoreLinkScheme[] = L"tivolaapp://";
inline constexpr wchar_t kIgnoredLink[] = L"javascript:void(0)";
inline constexpr wchar_t kBlankPage[] = L"about:blank";

// What the view does with a navigation before anything else looks at it.
enum class SpecialLink {
    kNone,        // an ordinary address
    kIgnored,     // "javascript:void(0)...": dropped
    kStoreLinks,  // "tivolaapp://...": download items for the task centre
};
// Both are case-sensitive prefix tests.
SpecialLink ClassifySpecialLink(const std::wstring& address);

// The items of a "tivolaapp://" link that name a download: the ';'-separated items, trimmed,
// up to the first empty one; an item counts when it starts with the scheme, the number after
// its last '=' is above 0 and there is something between the scheme and its last '/'.
std::vector<std::wstring> AcceptedStoreLinkItems(const std::wstring& link);

// Scheme, host and port of an address (scheme and host in lower case, the scheme's default
// port filled in); nothing for an address without a host.
struct WebOrigin {
    std::wstring scheme;
    std::wstring host;
    int port = 0;
    bool operator==(const WebOrigin&) const = default;
};
std::optional<WebOrigin> OriginOf(const std::wstring& address);
// True when both addresses have a host and the same origin.
bool IsSameOrigin(const std::wstring& address, const std::wstring& reference);

// True when the address's query holds a "tivola-token" parameter (with a value or not).
bool HasTokenParameter(const std::wstring& address);

// The address the view loads in place of `address` so that the login token is where it
// belongs: on pages of the store (`storePage`) the current token while logged in (empty
// `token`: logged out, the parameter goes); on every other page no token at all. Nothing
// when the address stays as it is; "about:blank" always stays.
std::optional<std::wstring> TokenRewrite(const std::wstring& address, const std::wstring& token,
                                         bool storePage);

// The address with the phone's model as "mobileName" ("?" when the address has no '?' after
// its first character, "&" otherwise), the model percent-encoded as UTF-8.
std::wstring WithMobileName(const std::wstring& address, const std::wstring& model);
// The address with a text appended percent-encoded as UTF-8 (the store's package parameter).
std::wstring WithEncodedValue(const std::wstring& address, const std::wstring& value);
// UTF-8 percent-encoding; letters, digits and "-._~" stay.
std::wstring PercentEncode(const std::wstring& text);

// The answer of the pages' login call: {"result":"failed"}, or with a token
// {"result":"succeed","token":...,"name":...}, escaped as JSON.
std::string HostLoginAnswer(const std::wstring& token, const std::wstring& userName);

}  // namespace vexa::apps::store

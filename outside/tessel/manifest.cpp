/*
 * Turns manifest text into a Manifest in two passes. The first takes the text line by line into a
 * map, where a line without "=", a bad escape or a repeated key ends the parse, even for a key
 * that is not used later. The second picks the known keys and checks size and address only when an
 * offer is present.
 */
#include "outside/tessel/manifest.h"

#include <cstdint>
#include <map>

namespace vexa::tessel {
namespace {

constexpr std::string_view kMagic = "tessel-manifest 1";

// The value with its escapes resolved; nothing for an unknown or cut-off escape.
std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size()) {
            return std::nullopt;
        }
        if (value[i] == 'n') {
            out += '\n';
        } else if (value[i] == '\\') {
            out += '\\';
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The next line of `text` without its "\n" or "\r\n"; `text` keeps the rest.
std::string_view NextLine(std::string_view& text) {
    // Without a line feed the rest is the last line; adding 1 to npos would wrap to 0, remove
    // nothing and keep ParseManifest looping.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

std::optional<std::int32_t> ParseSize(const std::string& text) {
    // Ten digits stay far below the 64-bit limit, so the sum cannot overflow before the range
    // check; 2147483648 passes here and fails there.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool IsWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

std::optional<Manifest> ParseManifest(std::string_view text) {
    if (text.size() > kMaxManifestBytes || NextLine(text) != kMagic) {
        return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> values;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        if (line.empty()) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        auto value = Unescape(line.substr(equals + 1));
        // emplace refuses an existing key and reports false, which is how a duplicate is caught.
        if (!value || !values.emplace(std::string(line.substr(0, equals)), *value).second) {
            return std::nullopt;
        }
    }
    Manifest manifest;
    // Indexing the map gives empty text for a missing key, so a missing size fails in ParseSize
    // and a missing url fails in IsWebAddress.
    manifest.project = values["project"];
    manifest.version = values["offer"];
    if (manifest.version.empty()) {
        return manifest;
    }
    const auto size = ParseSize(values["size"]);
    manifest.url = values["url"];
    if (!size || !IsWebAddress(manifest.url)) {
        return std::nullopt;
    }
    manifest.offers = true;
    manifest.sizeBytes = *size;
    manifest.date = values["date"];
    manifest.notes = values["notes"];
    return manifest;
}

}  // namespace vexa::tessel

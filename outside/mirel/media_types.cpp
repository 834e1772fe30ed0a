/*
 * Finds a media type by comparing the leading bytes with a table of signatures and, when none
 * fits, the end of the file name with a table of extensions. Both tables are scanned from the top
 * and the first match wins, so the order of entries matters. The extension table serves both
 * directions: name to type when sniffing, type to extension when a file name has to be made.
 */
#include "outside/mirel/media_types.h"

#include <strings.h>

#include <array>

namespace mirel {

namespace {

struct Signature {
    std::string_view magic;
    std::size_t offset;
    std::string_view mediaType;
};

// WAV files start with "RIFF", a length and "WAVE"; the form name is what tells them apart.
constexpr std::array<Signature, 9> kSignatures = {{
    {"\xFF\xD8\xFF", 0, "image/jpeg"},
    {"\x89PNG\r\n\x1A\n", 0, "image/png"},
    {"GIF8", 0, "image/gif"},
    {"BM", 0, "image/bmp"},
    {"MThd", 0, "audio/midi"},
    {"#!AMR\n", 0, "audio/amr"},
    {"ID3", 0, "audio/mpeg"},
    {"WAVE", 8, "audio/wav"},
    {"OggS", 0, "audio/ogg"},
}};

struct Extension {
    std::string_view extension;
    std::string_view mediaType;
};

// The first entry of a media type gives its extension.
constexpr std::array<Extension, 15> kExtensions = {{
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".bmp", "image/bmp"},
    {".wbmp", "image/vnd.wap.wbmp"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".amr", "audio/amr"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".ogg", "audio/ogg"},
    {".aac", "audio/aac"},
    {".m4a", "audio/mp4"},
    {".txt", "text/plain"},
}};

// Compares only the tail, so "PHOTO.JPG" ends with ".jpg", and so does a name that is nothing but
// ".jpg".
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           strncasecmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

}  // namespace

std::string SniffMediaType(std::string_view bytes, std::string_view fileName) {
    for (const Signature& signature : kSignatures) {
        // The size test must come first, because substr throws when its position lies past the
        // end. A WAV file needs at least 8 + 4 = 12 bytes to match.
        if (bytes.size() >= signature.offset + signature.magic.size() &&
            bytes.substr(signature.offset, signature.magic.size()) == signature.magic) {
            return std::string(signature.mediaType);
        }
    }
    for (const Extension& known : kExtensions) {
        if (EndsWithIgnoringCase(fileName, known.extension)) {
            return std::string(known.mediaType);
        }
    }
    return "application/octet-stream";
}

std::string_view ExtensionForMediaType(std::string_view mediaType) {
    for (const Extension& known : kExtensions) {
        // The comparison is exact: "image/jpeg" gives ".jpg", while "Image/JPEG" finds nothing.
        if (known.mediaType == mediaType) {
            return known.extension;
        }
    }
    return {};
}

}  // namespace mirel

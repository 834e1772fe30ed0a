/*
 * Turns an offer into an XML document and stores it under a fresh name in the runtime folder. Each
 * text passes through the escaping step, so a value cannot add elements of its own. Once a path is
 * returned the file is the caller's to hand on or remove.
 */
#include "browsercontrol/core/offer_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <utility>

#include "platform/base/atomic_replace.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace {

// These are the characters XML 1.0 permits: tab, line feed and carriage return below 0x20, no
// surrogates, and neither U+FFFE nor U+FFFF. The last range needs a wchar_t that holds a whole
// code point.
bool AllowedInXml(wchar_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

std::string Escaped(const std::wstring& text) {
    std::wstring out;
    for (const wchar_t c : text) {
        switch (c) {
            case L'&':
                out += L"&amp;";
                break;
            case L'<':
                out += L"&lt;";
                break;
            case L'>':
                out += L"&gt;";
                break;
            case L'"':
                out += L"&quot;";
                break;
            case L'\'':
                out += L"&apos;";
                break;
            // An XML parser turns a raw carriage return into a line feed; the character reference
            // keeps it.
            case L'\r':
                out += L"&#13;";
                break;
            default:
                if (AllowedInXml(c)) {
                    out += c;
                }
        }
    }
    return vexa::text::WideToUtf8(out);
}

}  // namespace

std::string OfferXml(const FirmwareOffer& offer) {
    // The order here is the order in the document. Some element names differ from the fields:
    // phoneName becomes Model, firmware Version and downloadUrl Url.
    const std::pair<const char*, const std::wstring*> elements[] = {
        {"DescripName", &offer.descripName},
        {"Descriptions", &offer.descriptions},
        {"Md5", &offer.md5},
        {"Model", &offer.phoneName},
        {"Size", &offer.size},
        {"Url", &offer.downloadUrl},
        {"Version", &offer.firmware},
        {"ReleaseDate", &offer.releaseDate},
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>";
    for (const auto& [name, text] : elements) {
        xml += std::string("<") + name + ">" + Escaped(*text) + "</" + name + ">";
    }
    return xml + "</root>\n";
}

std::optional<std::string> WriteOfferFile(const FirmwareOffer& offer) {
    const std::string folder = vexa::platform::RuntimeFolder();
    if (folder.empty()) {
        return std::nullopt;
    }
    // mkstemps replaces the six X in this string itself, so path holds the real name afterwards.
    // Its argument 4 is the length of ".xml", which must stay last.
    std::string path = folder + "/TempFirmareInfo-XXXXXX.xml";
    // mkstemps creates the file exclusively with mode 0600.
    vexa::platform::UniqueFd file(mkstemps(path.data(), 4));
    if (!file.valid()) {
        return std::nullopt;
    }
    // The path is returned only after the bytes are written and flushed, so whoever receives it
    // finds a whole document.
    if (!vexa::platform::WriteAllBytes(file.get(), OfferXml(offer)) || fsync(file.get()) != 0) {
        unlink(path.c_str());
        return std::nullopt;
    }
    return path;
}

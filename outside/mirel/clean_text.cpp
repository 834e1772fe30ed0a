#include "outside/mirel/clean_text.h"

#include <algorithm>

#include "platform/base/text_convert.h"

namespace mirel {

namespace {

constexpr std::size_t kMaxNameBytes = 120;
// What the file systems of phones and other computers refuse in a name, and what would make a
// name read as a reference of another kind ("cid:...").
constexpr std::string_view kUnsafeNameCharacters = ":*?\"<>|";

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

std::string CleanText(std::string_view utf8) {
    std::wstring wide = vexa::text::Utf8ToWide(utf8);
    std::erase_if(wide,
                  [](wchar_t c) { return c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF; });
    return vexa::text::WideToUtf8(wide);
}

std::string SafeFileName(std::string_view wantedName, std::string_view extension) {
    const std::size_t slash = wantedName.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        wantedName.remove_prefix(slash + 1);
    }
    std::string name = std::string(CutUtf8(CleanText(wantedName), kMaxNameBytes));
    std::replace_if(
        name.begin(), name.end(),
        [](char c) {
            return std::string_view(kUnsafeNameCharacters).find(c) != std::string_view::npos;
        },
        '_');
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) {
        return "part" + std::string(extension);
    }
    if (name.find('.', 1) == std::string::npos) {
        name += extension;
    }
    return name;
}

}  // namespace mirel

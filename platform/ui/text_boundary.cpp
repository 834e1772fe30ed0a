/*
 * Cuts a wide string at the last grapheme boundary within a length limit, using Qt's boundary
 * finder on a UTF-16 copy.
 */
#include "platform/ui/text_boundary.h"

#include <QTextBoundaryFinder>

#include "platform/ui/qt_text.h"

namespace vexa::ui {

std::wstring_view CutAtCharacterBoundary(std::wstring_view text, std::size_t maxLength) {
    if (text.size() <= maxLength) {
        return text;
    }
    // Qt counts UTF-16 units: map each wide character's start to its UTF-16 offset.
    const QString whole = ToQString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    qsizetype utf16 = 0;
    std::size_t best = 0;
    // For an e with a combining accent and a limit of 1, offset 1 is no boundary, so best stays 0
    // and the result is empty.
    for (std::size_t i = 0; i <= maxLength; ++i) {
        finder.setPosition(utf16);
        if (finder.isAtBoundary()) {
            best = i;
        }
        if (i < text.size()) {
            utf16 += static_cast<std::uint32_t>(text[i]) > 0xFFFF ? 2 : 1;
        }
    }
    // The view points into the caller's text, which must outlive it.
    return text.substr(0, best);
}

}  // namespace vexa::ui

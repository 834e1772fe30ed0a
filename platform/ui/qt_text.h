// Where wide text crosses into Qt and back. Only the window layer and the skin engine use it;
// the rest of the program keeps std::wstring.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vexa::ui {

inline QString ToQString(std::wstring_view text) {
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString ToQString(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}

inline std::wstring ToWide(const QString& text) {
    return text.toStdWString();
}

}  // namespace vexa::ui

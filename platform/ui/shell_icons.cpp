/*
 * Turns file names into small icon numbers and numbers back into icons. A name is reduced to a
 * kind string, the kind is looked up in one list that lives until the process ends, and only a
 * kind met for the first time costs an icon lookup. The numbers are positions in a vector that
 * only grows, so a number once given out keeps its icon.
 */
#include "platform/ui/shell_icons.h"

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <cwctype>
#include <map>
#include <vector>

#include "platform/ui/qt_text.h"

namespace vexa::ui {

namespace {

struct IconList {
    std::map<std::wstring, int> byKind;
    std::vector<QIcon> icons;
};

IconList& List() {
    static IconList list;
    return list;
}

QIcon IconOfKind(const std::wstring& kind, bool folder) {
    QFileIconProvider provider;
    if (folder)
        return provider.icon(QAbstractFileIconProvider::Folder);
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(ToQString(L"file" + kind), QMimeDatabase::MatchExtension);
    const QIcon fallback = provider.icon(QAbstractFileIconProvider::File);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

}  // namespace

int ShellIconIndex(const std::wstring& name, bool folder) {
    // Cannot clash with a file's kind, since those begin with a dot.
    std::wstring kind = L"<folder>";
    if (!folder) {
        // "A.TXT" becomes ".txt" and "a.tar.gz" becomes ".gz"; "Makefile" has no dot and becomes
        // ".makefile".
        const std::size_t dot = name.rfind(L'.');
        kind = dot == std::wstring::npos ? L"." + name : name.substr(dot);
        for (wchar_t& c : kind)
            c = static_cast<wchar_t>(std::towlower(c));
    }
    IconList& list = List();
    const auto found = list.byKind.find(kind);
    if (found != list.byKind.end())
        return found->second;
    list.icons.push_back(IconOfKind(kind, folder));
    const int index = static_cast<int>(list.icons.size()) - 1;
    list.byKind.emplace(kind, index);
    return index;
}

QIcon ShellIcon(int index) {
    const IconList& list = List();
    return index >= 0 && index < static_cast<int>(list.icons.size())
               ? list.icons[static_cast<std::size_t>(index)]
               : QIcon();
}

int ShellIconCount() {
    return static_cast<int>(List().icons.size());
}

}  // namespace vexa::ui

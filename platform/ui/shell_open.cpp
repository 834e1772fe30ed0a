/*
 * Hands web addresses, files and folders to the desktop through QDesktopServices, each only after
 * its own check of what it was given. The functions share no state, and a refused argument never
 * reaches the desktop.
 */
#include "platform/ui/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/ui/qt_text.h"

bool ShellOpenAddress(const std::wstring& address) {
    const QUrl url(vexa::ui::ToQString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto"))) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool ShellOpenFile(const std::wstring& path) {
    const QFileInfo file(vexa::ui::ToQString(path));
    if (path.empty() || !file.isFile()) {
        return false;
    }
    // The path is made absolute first, because a file URL built from a relative path would not
    // name the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool ShellOpenFolder(const std::wstring& path) {
    const QFileInfo folder(vexa::ui::ToQString(path));
    if (path.empty() || !folder.isDir()) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
}

#include "platform/ui/file_dialog.h"

#include <QFileDialog>

#include "platform/ui/qt_text.h"
#include "platform/ui/window_bridge.h"

bool ChooseFileToOpen(HWND owner, const std::wstring& filterName, const std::wstring& patterns,
                      const std::wstring& initialFolder, std::wstring& path) {
    QString filter = vexa::ui::ToQString(patterns);
    filter.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString chosen = QFileDialog::getOpenFileName(
        vexa::ui::bridge::FindWindowWidget(owner), QString(), vexa::ui::ToQString(initialFolder),
        vexa::ui::ToQString(filterName) + QStringLiteral(" (") + filter + QStringLiteral(")"));
    if (chosen.isEmpty()) {
        return false;
    }
    path = vexa::ui::ToWide(chosen);
    return true;
}

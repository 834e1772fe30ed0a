/*
 * Turns wide strings and filter lists into Qt file dialogs, runs them modally and hands the chosen
 * paths back as wide strings. The functions without an owner build a QFileDialog and check the
 * result of exec(); those with an owner use Qt's static pickers, where an empty result means the
 * user cancelled. Output arguments are written only on success, so a caller's earlier values
 * survive a cancel.
 */
#include "platform/ui/file_dialog.h"

#include <QFileDialog>

#include "platform/ui/qt_text.h"
#include "platform/ui/window_bridge.h"

namespace {

// Gives one string per filter in the same order, which GetSaveFileName relies on for its index. No
// space is added: "Images" and "*.png" give "Images(*.png)".
QStringList NameFilters(const std::vector<FileDialogFilter>& filters) {
    QStringList names;
    for (const FileDialogFilter& filter : filters) {
        names << vexa::ui::ToQString(filter.description + L"(" + filter.pattern + L")");
    }
    return names;
}

}  // namespace

bool GetSaveFileName(const std::wstring& title, const std::wstring& proposedName,
                     const std::vector<FileDialogFilter>& filters, std::wstring& path,
                     int& filterIndex) {
    QFileDialog dialog(nullptr, vexa::ui::ToQString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList names = NameFilters(filters);
    dialog.setNameFilters(names);
    dialog.selectFile(vexa::ui::ToQString(proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    path = vexa::ui::ToWide(dialog.selectedFiles().first());
    // Finds the chosen filter by its text, so of two identical entries the first is reported, and
    // a text that is not in the list gives -1.
    filterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter()));
    return true;
}

bool ChooseFileToOpen(HWND owner, const std::wstring& filterName, const std::wstring& patterns,
                      const std::wstring& initialFolder, std::wstring& path) {
    QString filter = vexa::ui::ToQString(patterns);
    // Qt separates patterns within the parentheses by spaces: "*.pkg;*.zip" named "Packages"
    // becomes "Packages (*.pkg *.zip)".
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

bool GetOpenFileNames(const std::wstring& title, const std::vector<FileDialogFilter>& filters,
                      bool multiple, std::vector<std::wstring>& paths,
                      const std::wstring& initialFolder) {
    QFileDialog dialog(nullptr, vexa::ui::ToQString(title));
    if (!initialFolder.empty()) {
        dialog.setDirectory(vexa::ui::ToQString(initialFolder));
    }
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(filters));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    // Cleared only after acceptance; the new paths replace the old ones rather than joining them.
    paths.clear();
    for (const QString& file : dialog.selectedFiles()) {
        paths.push_back(vexa::ui::ToWide(file));
    }
    return true;
}

bool ChooseFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder,
                  std::wstring& path) {
    const QString chosen = QFileDialog::getExistingDirectory(
        vexa::ui::bridge::FindWindowWidget(owner), vexa::ui::ToQString(title),
        vexa::ui::ToQString(initialFolder));
    if (chosen.isEmpty()) {
        return false;
    }
    path = vexa::ui::ToWide(chosen);
    return true;
}

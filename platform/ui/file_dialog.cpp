#include "platform/ui/file_dialog.h"

#include <QFileDialog>

#include "platform/ui/qt_text.h"

bool GetSaveFileName(const std::wstring& title, const std::wstring& proposedName,
                     const std::vector<FileDialogFilter>& filters, std::wstring& path,
                     int& filterIndex) {
    QFileDialog dialog(nullptr, vexa::ui::ToQString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList names;
    for (const FileDialogFilter& filter : filters) {
        names << vexa::ui::ToQString(filter.description + L"(" + filter.pattern + L")");
    }
    dialog.setNameFilters(names);
    dialog.selectFile(vexa::ui::ToQString(proposedName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    path = vexa::ui::ToWide(dialog.selectedFiles().first());
    filterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter()));
    return true;
}

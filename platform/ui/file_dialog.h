// The platform's save-as file dialog (GetSaveFileName): modal, without an owner window,
// asking before an existing file is replaced.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One type of the dialog's filter list: its description and its pattern ("*.png").
struct FileDialogFilter {
    std::wstring description;
    std::wstring pattern;
};

// Runs the dialog with the title, the proposed file name and the filters. True, with the
// path as typed (no extension added) and the chosen filter's index, when the user accepted.
bool GetSaveFileName(const std::wstring& title, const std::wstring& proposedName,
                     const std::vector<FileDialogFilter>& filters, std::wstring& path,
                     int& filterIndex);

// Runs the platform's open dialog for files that exist: one, or several when `multiple` is
// set. True, with the chosen paths in the dialog's order, when the user accepted.
bool GetOpenFileNames(const std::wstring& title, const std::vector<FileDialogFilter>& filters,
                      bool multiple, std::vector<std::wstring>& paths);

// The desktop's file dialogs: save-as (GetSaveFileName), modal without an owner window and
// asking before an existing file is replaced, and choosing one existing file to open. UI thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/window_types.h"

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

// Shows the dialog modally over `owner` (may be null), starting in `initialFolder` (when not
// empty), offering the files that match `patterns` ("*.pkg;*.zip") under the name
// `filterName`. True with the chosen file's path; false when the user cancelled.
bool ChooseFileToOpen(HWND owner, const std::wstring& filterName, const std::wstring& patterns,
                      const std::wstring& initialFolder, std::wstring& path);

// Runs the platform's open dialog for files that exist: one, or several when `multiple` is
// set, starting in `initialFolder` (when not empty). True, with the chosen paths in the
// dialog's order, when the user accepted.
bool GetOpenFileNames(const std::wstring& title, const std::vector<FileDialogFilter>& filters,
                      bool multiple, std::vector<std::wstring>& paths,
                      const std::wstring& initialFolder = {});

// Runs the desktop's folder dialog modally over `owner` (may be null) with the title,
// starting in `initialFolder` (when not empty); the user may type a folder's path. True with
// the chosen folder's path; false when the user cancelled.
bool ChooseFolder(HWND owner, const std::wstring& title, const std::wstring& initialFolder,
                  std::wstring& path);

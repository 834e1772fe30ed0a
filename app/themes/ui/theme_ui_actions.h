// What the themes page's windows share: the user's choices (theme files, an export folder, a
// confirmation) behind hooks that tests replace, the install of local theme files as tasks of
// the task centre, and the uninstall and export requests posted to the theme model.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window_types.h"

class CWnd;

namespace vexa::themes {

struct ThemeUiHooks {
    // The ".theme" files to install; false when the user cancelled.
    std::function<bool(std::vector<std::wstring>& paths)> chooseThemeFiles;
    // The export folder; false when the user cancelled.
    std::function<bool(HWND owner, std::wstring& folder)> chooseExportFolder;
    // A question with OK and Cancel under "温馨提示"; true for OK.
    std::function<bool(const std::wstring& text)> confirm;
    // A notice with an OK button under "温馨提示".
    std::function<void(const std::wstring& text)> tell;
};

// The hooks in use; an empty function falls back to the real dialog.
ThemeUiHooks& TheThemeUiHooks();

// The task name of a theme file: its name after the last "/", cut before its first ".".
std::wstring ThemeTaskName(const std::wstring& path);

// Installs theme files of the PC: refused with a notice when the phone has no storage;
// otherwise the chosen files are posted as "add_task" theme tasks. `usageEvent` (0: none) is
// recorded once the storage check passed.
void InstallLocalThemeFiles(int usageEvent);

// Asks to uninstall `count` themes (one, or several with the count in the text); true for OK.
bool ConfirmUninstall(int count);
// Asks for the export folder and posts "export_theme" with it.
void ExportSelectedThemes(HWND owner);
// The selection's removable themes, confirmed and posted as "Delete_Theme"; nothing for none.
void UninstallSelectedThemes();

}  // namespace vexa::themes

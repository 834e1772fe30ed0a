/*
 * Carries out the user's theme commands: install files from the PC, uninstall or export the
 * selected themes. Each function first asks what it must, through a dialog or through the hook set
 * in its place, and then posts an action to the bus, where the work itself is done. A cancelled
 * question ends the command before anything is posted.
 */
#include "app/themes/ui/theme_ui_actions.h"

#include <cstdio>

#include "app/themes/theme_model.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "outside/tallyo/tallyo.h"
#include "platform/ui/file_dialog.h"

namespace vexa::themes {
namespace {

constexpr UINT kTipTitle = 1122;
constexpr UINT kNoStorageText = 1172;
constexpr UINT kChooseThemeFilesTitle = 1146;
constexpr UINT kUninstallOneText = 1160;
constexpr UINT kUninstallManyText = 1161;
constexpr wchar_t kExportFolderTitle[] = L"选择导出位置";

}  // namespace

// One shared set, made on first use. A hook that is set replaces its dialog; an empty one leaves
// the dialog in place.
ThemeUiHooks& TheThemeUiHooks() {
    static ThemeUiHooks hooks;
    return hooks;
}

// Cuts the folder at the last slash of either kind, then everything from the first dot:
// "a\Ink.theme" gives "Ink". A name that starts with a dot comes out empty.
std::wstring ThemeTaskName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find(L'.');
    if (dot != std::wstring::npos) {
        name.resize(dot);
    }
    return name;
}

void InstallLocalThemeFiles(int usageEvent) {
    bool phoneStorage = false;
    bool sdCard = false;
    GetStorageMountState(phoneStorage, sdCard);
    // One mounted storage is enough. This is checked before the chooser opens, so nobody picks
    // files that have nowhere to go.
    if (!phoneStorage && !sdCard) {
        const std::wstring text = LoadResString(kNoStorageText);
        if (TheThemeUiHooks().tell) {
            TheThemeUiHooks().tell(text);
        } else {
            ShowMessageBox(LoadResString(kTipTitle).c_str(), text.c_str(), MB_OK);
        }
        return;
    }
    // An event of 0 means nothing is recorded. The record comes before the chooser, so a cancelled
    // choice counts too.
    if (usageEvent != 0) {
        tlyo_record(usageEvent);
    }
    std::vector<std::wstring> paths;
    const bool chosen = TheThemeUiHooks().chooseThemeFiles
                            ? TheThemeUiHooks().chooseThemeFiles(paths)
                            : GetOpenFileNames(LoadResString(kChooseThemeFilesTitle),
                                               {{L"theme(*.theme)", L"*.theme"}}, true, paths);
    if (!chosen) {
        return;
    }
    // Each file becomes a task of its own, with an empty internet address because the source is
    // local.
    for (const std::wstring& path : paths) {
        ActionParams params;
        params.SetString("internet_uri", L"");
        params.SetString("task_name", ThemeTaskName(path));
        params.SetString("local_file", path);
        params.SetString("task_type", L"theme");
        g_pActionManager.Post("add_task", &params);
    }
}

bool ConfirmUninstall(int count) {
    std::wstring text;
    if (count == 1) {
        text = LoadResString(kUninstallOneText);
    } else {
        wchar_t buffer[128];
        std::swprintf(buffer, 128, LoadResString(kUninstallManyText).c_str(), count);
        text = buffer;
    }
    if (TheThemeUiHooks().confirm) {
        return TheThemeUiHooks().confirm(text);
    }
    return ShowMessageBox(LoadResString(kTipTitle).c_str(), text.c_str(), MB_OKCANCEL) == IDOK;
}

void ExportSelectedThemes(HWND owner) {
    std::wstring folder;
    const bool chosen = TheThemeUiHooks().chooseExportFolder
                            ? TheThemeUiHooks().chooseExportFolder(owner, folder)
                            : ChooseFolder(owner, kExportFolderTitle, L"", folder);
    // An empty folder is treated like a cancel.
    if (!chosen || folder.empty()) {
        return;
    }
    ActionParams params;
    params.SetString("export_folder", folder);
    g_pActionManager.Post("export_theme", &params);
}

void UninstallSelectedThemes() {
    const auto model = ThemeModel::Existing();
    // Counts just the removable themes of the selection, so if there are none the command ends
    // without a question.
    const int count = model ? model->CurrentGenreState().selectedRemovable : 0;
    if (count == 0 || !ConfirmUninstall(count)) {
        return;
    }
    g_pActionManager.Post("Delete_Theme", nullptr);
}

}  // namespace vexa::themes

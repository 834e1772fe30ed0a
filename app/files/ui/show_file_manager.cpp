/*
 * Builds the model and the window as locals and keeps the caller inside until the window has
 * closed. The choosers and the file opener reach the window as callbacks, set before it opens. The
 * registrar gets the handle on opening and null at the end, even when the guard refused and no
 * window was shown.
 */
#include "app/files/ui/show_file_manager.h"

#include "app/files/ui/file_texts.h"
#include "app/files/ui/file_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/string_table.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/shell_open.h"

namespace {

constexpr wchar_t kGuardSource[] = L".\\File\\FileWnd";

CFileWnd::Desktop DesktopDialogs() {
    CFileWnd::Desktop desktop;
    desktop.chooseExportFolder = [](CWnd*, std::wstring& folder) {
        return ChooseFolder(nullptr, LoadResString(files_text::kChooseFolder), L"", folder);
    };
    desktop.chooseImportFiles = [](CWnd*, std::vector<std::wstring>& paths) {
        return GetOpenFileNames(L"", {}, true, paths);
    };
    desktop.chooseImportFolder = [](CWnd*, std::wstring& folder) {
        return ChooseFolder(nullptr, L"", L"", folder);
    };
    desktop.openFile = [](const std::wstring& path) { return ShellOpenFile(path); };
    return desktop;
}

}  // namespace

void ShowFileManager(vexa::TSession* session, const FileManagerRegistrar& registrar) {
    FsModel model;
    model.SetSession(session);
    if (session) {
        model.LoadRoots();
    }
    CFileWnd window(&model);
    window.m_desktop = DesktopDialogs();
    int token = 0;
    if (BeginDeviceOperation(kGuardSource, __LINE__, token)) {
        // Capturing the registrar by reference works because the window does not outlive this
        // call.
        window.m_onOpen = [&registrar](HWND handle) {
            if (registrar) {
                registrar(handle);
            }
        };
        window.DoModal();
        EndDeviceOperation(token);
    }
    if (registrar) {
        registrar(nullptr);
    }
}

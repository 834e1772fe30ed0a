/*
 * Asks for a folder or file through a replaceable chooser, or through the desktop's dialog while
 * that chooser is empty. A chooser stays set for the whole process until replaced.
 */
#include "app/messages/mms_file_choosers.h"

#include "platform/ui/file_dialog.h"

namespace vexa::messages {
namespace {

// Being local to the function, the static is built on first use, whatever the order of static
// initialisation elsewhere.
MmsFolderChooser& FolderChooser() {
    static MmsFolderChooser chooser;
    return chooser;
}
MmsFileChooser& FileChooser() {
    static MmsFileChooser chooser;
    return chooser;
}

}  // namespace

bool ChooseMmsFolder(HWND owner, const std::wstring& title, std::wstring& folder) {
    if (FolderChooser()) {
        return FolderChooser()(owner, title, folder);
    }
    return ChooseFolder(owner, title, L"", folder);
}

bool ChooseMmsFile(HWND owner, const std::wstring& filterName, const std::wstring& patterns,
                   std::wstring& path) {
    if (FileChooser()) {
        return FileChooser()(owner, filterName, patterns, path);
    }
    return ChooseFileToOpen(owner, filterName, patterns, L"", path);
}

void SetMmsFolderChooser(MmsFolderChooser chooser) {
    FolderChooser() = std::move(chooser);
}
void SetMmsFileChooser(MmsFileChooser chooser) {
    FileChooser() = std::move(chooser);
}

}  // namespace vexa::messages

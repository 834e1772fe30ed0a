// The file and folder dialogs of the MMS windows: the desktop's dialogs, which tests replace
// with choosers of their own.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/window_types.h"

namespace vexa::messages {

// (owner, title, folder out) → true when a folder was chosen.
using MmsFolderChooser = std::function<bool(HWND, const std::wstring&, std::wstring&)>;
// (owner, filter name, patterns "*.a;*.b", path out) → true when a file was chosen.
using MmsFileChooser =
    std::function<bool(HWND, const std::wstring&, const std::wstring&, std::wstring&)>;

bool ChooseMmsFolder(HWND owner, const std::wstring& title, std::wstring& folder);
bool ChooseMmsFile(HWND owner, const std::wstring& filterName, const std::wstring& patterns,
                   std::wstring& path);

// Empty choosers restore the desktop's dialogs.
void SetMmsFolderChooser(MmsFolderChooser chooser);
void SetMmsFileChooser(MmsFileChooser chooser);

}  // namespace vexa::messages

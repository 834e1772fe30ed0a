// The desktop's dialog for choosing one existing file to open. UI thread.
#pragma once

#include <string>

#include "platform/ui/window_types.h"

// Shows the dialog modally over `owner` (may be null), starting in `initialFolder` (when not
// empty), offering the files that match `patterns` ("*.pkg;*.zip") under the name
// `filterName`. True with the chosen file's path; false when the user cancelled.
bool ChooseFileToOpen(HWND owner, const std::wstring& filterName, const std::wstring& patterns,
                      const std::wstring& initialFolder, std::wstring& path);

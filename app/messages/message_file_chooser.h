// Where the message import and export get their files from: the platform's open and save
// dialogs by default, or a chooser a test puts in their place.
#pragma once

#include <string>

#include "platform/ui/file_dialog.h"

class IMessageFileChooser {
  public:
    virtual ~IMessageFileChooser() = default;
    // One existing file; empty when cancelled.
    virtual std::wstring ChooseOpenFile(const std::wstring& title,
                                        const FileDialogFilter& filter) = 0;
    // The path as the user typed it; empty when cancelled.
    virtual std::wstring ChooseSaveFile(const std::wstring& title,
                                        const FileDialogFilter& filter) = 0;
};

// The platform's dialogs.
IMessageFileChooser& PlatformMessageFileChooser();

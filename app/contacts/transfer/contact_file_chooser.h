// Where the contact export and import get their files from: the platform's save and open
// dialogs by default, or a chooser a test puts in their place.
#pragma once

#include <string>
#include <vector>

class CWnd;

// One type of a dialog's filter: "CSV File(*.csv)" is description "CSV File", pattern "*.csv".
struct ContactFileFilter {
    std::wstring description;
    std::wstring pattern;
};

class IContactFileChooser {
  public:
    virtual ~IContactFileChooser() = default;
    // A save dialog asking before an existing file is replaced; the path as the user typed it,
    // empty when cancelled.
    virtual std::wstring ChooseSaveFile(CWnd* owner, const std::wstring& title,
                                        const ContactFileFilter& filter) = 0;
    // An open dialog for existing files (several when `multiple`); none when cancelled.
    virtual std::vector<std::wstring> ChooseOpenFiles(CWnd* owner, const std::wstring& title,
                                                      const ContactFileFilter& filter,
                                                      bool multiple) = 0;
};

// The platform's dialogs.
IContactFileChooser& PlatformContactFileChooser();

/*
 * Implements the file chooser with the platform's save and open dialogs, offering the one filter
 * it is given, ignoring the owner window and returning an empty result when the dialog call
 * reports false.
 */
#include "app/contacts/transfer/contact_file_chooser.h"

#include "platform/ui/file_dialog.h"

namespace {

class PlatformChooser final : public IContactFileChooser {
  public:
    std::wstring ChooseSaveFile(CWnd*, const std::wstring& title,
                                const ContactFileFilter& filter) override {
        std::wstring path;
        // Only one filter is offered, so the index is not read afterwards.
        int index = 0;
        if (!GetSaveFileName(title, L"", {{filter.description, filter.pattern}}, path, index)) {
            return {};
        }
        return path;
    }

    std::vector<std::wstring> ChooseOpenFiles(CWnd*, const std::wstring& title,
                                              const ContactFileFilter& filter,
                                              bool multiple) override {
        std::vector<std::wstring> paths;
        if (!GetOpenFileNames(title, {{filter.description, filter.pattern}}, multiple, paths)) {
            return {};
        }
        return paths;
    }
};

}  // namespace

IContactFileChooser& PlatformContactFileChooser() {
    // Created on the first call and shared by all callers, who do not own it.
    static PlatformChooser chooser;
    return chooser;
}

/*
 * Answers both file questions with the platform's dialogs and turns a cancelled dialog into an
 * empty path.
 */
#include "app/messages/message_file_chooser.h"

#include <vector>

namespace {

class PlatformChooser final : public IMessageFileChooser {
  public:
    std::wstring ChooseOpenFile(const std::wstring& title,
                                const FileDialogFilter& filter) override {
        std::vector<std::wstring> paths;
        // The false asks for a single file, but the result is still a list; the empty check guards
        // front().
        if (!GetOpenFileNames(title, {filter}, false, paths) || paths.empty()) {
            return {};
        }
        return paths.front();
    }
    std::wstring ChooseSaveFile(const std::wstring& title,
                                const FileDialogFilter& filter) override {
        std::wstring path;
        int index = 0;
        if (!GetSaveFileName(title, L"", {filter}, path, index)) {
            return {};
        }
        return path;
    }
};

}  // namespace

// Built on the first call and shared by all callers, who must not delete it.
IMessageFileChooser& PlatformMessageFileChooser() {
    static PlatformChooser chooser;
    return chooser;
}

/*
 * Copies the pictures and sounds of a multimedia message from the local disk into a chosen folder.
 * SaveMmsAttachments lets MmsHasNoAttachments decide whether there is anything to save, asks for
 * the folder and passes the paths that name regular files to CopyAttachmentToFolder. That function
 * cuts a path down to a plain name, puts a number in front and raises it until the name is free,
 * and removes a copy it could not finish.
 */
#include "app/messages/mms_attachments.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "app/messages/mms_file_choosers.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/mirel/mirel.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "platform/ui/wnd.h"

namespace vexa::messages {
namespace {

constexpr UINT kTipTitle = 330;
constexpr UINT kNothingToSave = 1025;
constexpr UINT kChooseFolderTitle = 1026;
constexpr UINT kSaved = 1027;

using vexa::platform::UniqueFd;

bool IsExistingFile(const std::wstring& path) {
    // With an error code the check answers false on a file system error instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(vexa::text::WideToUtf8(path), error);
}

}  // namespace

// The flag goes in and out: it is cleared at the first path found but is not set here, so the
// caller has to start it at 1. A null message counts as having no slides and leaves it unchanged.
int MmsHasNoAttachments(int& flag, MediaMsg* message) {
    const int count = message ? message->GetSlideCount() : 0;
    for (int i = 0; i < count; ++i) {
        const MmsSlide* slide = message->GetSlide(i);
        if (slide && (!slide->picturePath.empty() || !slide->soundPath.empty())) {
            flag = 0;
            break;
        }
    }
    return flag;
}

std::wstring FileNameOfPath(const std::wstring& path) {
    // Both kinds of slash are looked for, so "a\b/c.jpg" gives "c.jpg". A path that ends in a
    // slash gives the empty name.
    const std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

bool CopyAttachmentToFolder(const std::wstring& source, const std::wstring& folder) {
    if (source.empty()) {
        return false;
    }
    const std::optional<std::string> name =
        vexa::platform::LocalNameFromOutside(vexa::text::WideToUtf8(FileNameOfPath(source)));
    if (!name) {
        return true;
    }
    UniqueFd from(::open(vexa::text::WideToUtf8(source).c_str(), O_RDONLY | O_CLOEXEC));
    // The folder stays open for the whole copy, so each new name and the removal of a failed copy
    // refer to this same folder even if its path is renamed meanwhile.
    UniqueFd target(
        ::open(vexa::text::WideToUtf8(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!from.valid() || !target.valid()) {
        return false;
    }
    // For "photo.jpg" the names tried are "0photo.jpg", "1photo.jpg" and so on.
    for (int n = 0; n <= kMaxAttachmentNumber; ++n) {
        const std::string copyName = std::to_string(n) + *name;
        UniqueFd to = vexa::platform::OpenNewFileNoFollow(target.get(), copyName);
        if (!to.valid()) {
            // A taken name is the one failure that a higher number can cure; anything else ends
            // the copy.
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        // A half-written file is removed again, so the folder does not keep a broken attachment.
        if (!vexa::platform::CopyAllBytes(from.get(), to.get())) {
            ::unlinkat(target.get(), copyName.c_str(), 0);
            return false;
        }
        return true;
    }
    return false;
}

bool SaveMmsAttachments(CWnd* owner, MediaMsg* message, int& flag) {
    // The flag must be nonzero on entry. A null message or one without paths then ends here, and
    // the loop below can use the message without a check.
    if (MmsHasNoAttachments(flag, message)) {
        ShowMessageBox(LoadResString(kTipTitle).c_str(), LoadResString(kNothingToSave).c_str(),
                       MB_OK, owner, -1);
        return false;
    }
    std::wstring folder;
    if (!ChooseMmsFolder(owner ? owner->GetSafeHwnd() : nullptr, LoadResString(kChooseFolderTitle),
                         folder) ||
        folder.empty()) {
        return false;
    }
    for (int i = 0; i < message->GetSlideCount(); ++i) {
        const MmsSlide* slide = message->GetSlide(i);
        if (!slide) {
            continue;
        }
        for (const std::wstring* path : {&slide->picturePath, &slide->soundPath}) {
            // A path that is empty or names no regular file is passed over, and the remaining ones
            // are still copied.
            if (IsExistingFile(*path)) {
                CopyAttachmentToFolder(*path, folder);
            }
        }
    }
    ShowMessageBox(LoadResString(kTipTitle).c_str(), LoadResString(kSaved).c_str(), MB_OK, owner,
                   -1);
    return true;
}

}  // namespace vexa::messages
